/*
 * Runs DREAM(ZS) sampling over the unit box: TSampler seeds a Latin hypercube archive, starts each
 * chain at one of its best members, then in blocks moves every chain by parallel-direction or
 * snooker jumps drawn from the archive and appends the chains' states to it. SampleDreamZs repeats
 * blocks while the evaluation budget allows, checking the Gelman-Rubin statistic over the second
 * halves once enough steps are made. During a block the archive is only read and each chain
 * touches only its own state and stream, so a work pool changes nothing in the result. Start must
 * come before any Block.
 */
#include "model/dreamzs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "base/numformat.h"
#include <random>

#include "model/errormodel.h"
#include "model/workpool.h"

namespace {

// The jump's random scale and the small jitter that keeps the chains
// ergodic (DREAM's usual b and b*).
constexpr double ScaleJitter = 0.05, Jitter = 1e-6;
// Crossover probabilities 1/3, 2/3, 1, and up to two pairs of members.
constexpr int CrossoverLevels = 3, MostPairs = 2;

// The first archive takes stream 0 and chain c stream c + 1, so no chain shares the archive's
// draws.
std::uint64_t StreamSeed(std::uint64_t seed, std::uint64_t stream) {
  // splitmix64 of the pair: streams of one seed far apart.
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (stream + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::size_t Below(std::mt19937_64& random, std::size_t n) {
  // The % n maps a product that rounds up to n back into range.
  return static_cast<std::size_t>(UnitUniform(random) * static_cast<double>(n)) % n;
}

// k distinct archive members.
void Distinct(std::mt19937_64& random, std::size_t members, std::size_t k,
              std::vector<std::size_t>& out) {
  out.clear();
  // Draws until k distinct indices are found; k must not exceed members or this never ends.
  while (out.size() < k) {
    const std::size_t i = Below(random, members);
    if (std::find(out.begin(), out.end(), i) == out.end()) out.push_back(i);
  }
}

struct TChainState {
  std::mt19937_64 Random;
  std::vector<double> X, Proposal;
  // Overwritten by Start with the density of the chain's first member.
  double Density = -std::numeric_limits<double>::infinity();
  int Proposed = 0, Accepted = 0;
  // Reused buffer of archive indices, so a step does not allocate one.
  std::vector<std::size_t> Picked;
};

class TSampler {
public:
  TSampler(std::size_t dims, const TLogDensity& density, const TDreamSettings& settings)
      : Dims(dims), Density(density), Settings(settings) {}

  // The first archive and the chains' starts; returns the evaluations made.
  int Start(TDreamChains& out, TWorkPool* pool);
  // ArchiveEvery steps of every chain, then their states join the archive.
  void Block(TDreamChains& out, TWorkPool* pool);

private:
  bool Parallel(TChainState& c) const;
  bool Snooker(TChainState& c, double& logJacobian) const;
  void Step(TChainState& c) const;

  std::size_t Dims;
  // Held by reference: the density and settings must outlive the sampler.
  const TLogDensity& Density;
  const TDreamSettings& Settings;
  std::vector<double> Archive;  // members one after the other
  std::vector<TChainState> Chains;
  std::size_t Members() const { return Archive.size() / Dims; }
  const double* Member(std::size_t i) const { return Archive.data() + i * Dims; }
};

int TSampler::Start(TDreamChains& out, TWorkPool* pool) {
  const auto chains = static_cast<std::size_t>(std::max(Settings.Chains, 3));
  std::size_t first = Settings.InitialArchive > 0 ? static_cast<std::size_t>(Settings.InitialArchive)
                                                  : 10 * Dims;
  // At least one member per chain, so each chain gets its own start.
  first = std::max(first, chains);
  std::mt19937_64 random(StreamSeed(Settings.Seed, 0));
  Archive.assign(first * Dims, 0);
  std::vector<std::size_t> order(first);
  for (std::size_t d = 0; d < Dims; ++d) {
    std::iota(order.begin(), order.end(), 0);
    // Shuffle per dimension, then member i lies in stratum order[i]: with 10 members a member of
    // stratum 3 lands in [0.3, 0.4).
    for (std::size_t i = first; i > 1; --i) std::swap(order[i - 1], order[Below(random, i)]);
    for (std::size_t i = 0; i < first; ++i)
      Archive[i * Dims + d] = (static_cast<double>(order[i]) + UnitUniform(random)) / static_cast<double>(first);
  }
  std::vector<double> density(first);
  // Each index writes only its own slot of density.
  ForEachOn(pool, first, [&](std::size_t i) {
    density[i] = Density(std::span<const double>(Member(i), Dims));
  });
  std::vector<std::size_t> best(first);
  std::iota(best.begin(), best.end(), 0);
  // Best first; the stable sort keeps ties in index order so the starts do not depend on the
  // sort's ties.
  std::stable_sort(best.begin(), best.end(), [&](std::size_t a, std::size_t b) {
    return density[a] > density[b];
  });
  Chains.resize(chains);
  out.States.assign(chains, {});
  out.LogDensity.assign(chains, {});
  for (std::size_t c = 0; c < chains; ++c) {
    Chains[c].Random.seed(StreamSeed(Settings.Seed, c + 1));
    Chains[c].X.assign(Member(best[c]), Member(best[c]) + Dims);
    Chains[c].Density = density[best[c]];
  }
  return static_cast<int>(first);
}

bool TSampler::Parallel(TChainState& c) const {
  const std::size_t pairs = 1 + Below(c.Random, MostPairs);
  Distinct(c.Random, Members(), 2 * pairs, c.Picked);
  // One of 1/3, 2/3 or 1, the chance that a coordinate moves.
  const double cr = static_cast<double>(1 + Below(c.Random, CrossoverLevels)) / CrossoverLevels;
  std::vector<char> chosen(Dims, 0);
  std::size_t count = 0;
  for (std::size_t d = 0; d < Dims; ++d)
    if (UnitUniform(c.Random) < cr) chosen[d] = 1, ++count;
  // At least one coordinate must move or the proposal would repeat the state.
  if (count == 0) chosen[Below(c.Random, Dims)] = 1, count = 1;
  // One pair and four moving coordinates give 2.38 / sqrt(8), about 0.84.
  double gamma = 2.38 / std::sqrt(2.0 * static_cast<double>(pairs * count));
  if (UnitUniform(c.Random) < Settings.FullJumpShare) gamma = 1;
  c.Proposal = c.X;
  for (std::size_t d = 0; d < Dims; ++d) {
    if (!chosen[d]) continue;
    double difference = 0;
    for (std::size_t k = 0; k < pairs; ++k)
      difference += Member(c.Picked[2 * k])[d] - Member(c.Picked[2 * k + 1])[d];
    const double scale = 1 + ScaleJitter * (2 * UnitUniform(c.Random) - 1);
    double x = c.X[d] + scale * gamma * difference + Jitter * StandardNormal(c.Random);
    // Folded back into the box: the jump stays symmetric.
    while (x < 0 || x > 1) x = x < 0 ? -x : 2 - x;
    c.Proposal[d] = x;
  }
  return true;
}

// Along the line from an archive member through the chain's state, by the
// difference of two more members projected on it. Outside the box the
// density is nought: such a jump is refused.
bool TSampler::Snooker(TChainState& c, double& logJacobian) const {
  Distinct(c.Random, Members(), 3, c.Picked);
  const double* z = Member(c.Picked[0]);
  std::vector<double> line(Dims);
  double norm = 0;
  for (std::size_t d = 0; d < Dims; ++d) {
    line[d] = c.X[d] - z[d];
    norm += line[d] * line[d];
  }
  // A state equal to the member z has no line to jump along.
  if (!(norm > 0)) return false;
  double along = 0;
  for (std::size_t d = 0; d < Dims; ++d) along += (Member(c.Picked[1])[d] - Member(c.Picked[2])[d]) * line[d];
  const double gamma = 1.2 + UnitUniform(c.Random);
  double after = 0;
  c.Proposal.resize(Dims);
  for (std::size_t d = 0; d < Dims; ++d) {
    // Moves by the projection of the difference on the line, scaled by gamma between 1.2 and 2.2.
    c.Proposal[d] = c.X[d] + gamma * along / norm * line[d];
    if (c.Proposal[d] < 0 || c.Proposal[d] > 1) return false;
    after += (c.Proposal[d] - z[d]) * (c.Proposal[d] - z[d]);
  }
  // The distance to z changes by the ratio sqrt(after / norm), and the d - 1 directions across the
  // line add (d - 1) times its log to the acceptance ratio.
  logJacobian = 0.5 * static_cast<double>(Dims - 1) * std::log(after / norm);
  return after > 0;
}

void TSampler::Step(TChainState& c) const {
  double logJacobian = 0;
  // Snooker needs three distinct members.
  const bool snooker = Settings.SnookerShare > 0 && Members() >= 3 &&
                       UnitUniform(c.Random) < Settings.SnookerShare;
  const bool made = snooker ? Snooker(c, logJacobian) : Parallel(c);
  // The uniform is drawn whatever happens, so that the stream stays in step.
  const double u = UnitUniform(c.Random);
  ++c.Proposed;
  // A refused jump still counts as proposed and leaves the chain where it was.
  if (!made) return;
  const double density = Density(c.Proposal);
  if (!std::isfinite(density)) return;
  const double ratio = density - c.Density + logJacobian;
  // A chain whose current density is not finite takes any finite proposal.
  if (!std::isfinite(c.Density) || std::log(u) < ratio) {
    // Swap instead of copy; Proposal is rewritten before its next use.
    c.X.swap(c.Proposal);
    c.Density = density;
    ++c.Accepted;
  }
}

void TSampler::Block(TDreamChains& out, TWorkPool* pool) {
  const auto steps = static_cast<std::size_t>(std::max(Settings.ArchiveEvery, 1));
  // Chains run apart and read an archive that only grows after all of them finish.
  ForEachOn(pool, Chains.size(), [&](std::size_t k) {
    TChainState& c = Chains[k];
    for (std::size_t s = 0; s < steps; ++s) {
      Step(c);
      // A state is recorded at every step, a refused one repeating the last.
      out.States[k].insert(out.States[k].end(), c.X.begin(), c.X.end());
      out.LogDensity[k].push_back(c.Density);
    }
  });
  // Joined in chain order after the block, so thread timing does not change the archive.
  for (const TChainState& c : Chains) Archive.insert(Archive.end(), c.X.begin(), c.X.end());
  out.Steps += static_cast<int>(steps);
  // Counts one evaluation per step of each chain, refused jumps included.
  out.Evaluations += static_cast<int>(steps * Chains.size());
  // The chains' counters are totals since the start, so the output is recomputed from them.
  out.Proposals = out.Accepted = 0;
  for (const TChainState& c : Chains) {
    out.Proposals += c.Proposed;
    out.Accepted += c.Accepted;
  }
}

}  // namespace

std::vector<double> GelmanRubin(const TDreamChains& chains, int steps) {
  const std::size_t m = chains.States.size(), dims = chains.Dims;
  const auto half = static_cast<std::size_t>(std::max(steps, 0)) / 2;
  // For steps = 101, half = 50 and from = 51: states 51..100 are used.
  const auto from = static_cast<std::size_t>(std::max(steps, 0)) - half;
  std::vector<double> rhat(dims, std::numeric_limits<double>::infinity());
  // Two chains and two states each are the least the variances need.
  if (m < 2 || half < 2) return rhat;
  const auto n = static_cast<double>(half);
  for (std::size_t d = 0; d < dims; ++d) {
    std::vector<double> means(m, 0);
    double within = 0;
    for (std::size_t c = 0; c < m; ++c) {
      for (std::size_t s = from; s < from + half; ++s) means[c] += chains.State(c, s)[d];
      means[c] /= n;
      double ss = 0;
      for (std::size_t s = from; s < from + half; ++s) {
        const double e = chains.State(c, s)[d] - means[c];
        ss += e * e;
      }
      within += ss / (n - 1);
    }
    within /= static_cast<double>(m);
    const double grand = std::accumulate(means.begin(), means.end(), 0.0) / static_cast<double>(m);
    double between = 0;  // B / n
    for (double mean : means) between += (mean - grand) * (mean - grand);
    between /= static_cast<double>(m - 1);
    // With n states per chain, R-hat = sqrt(((n - 1) / n W + B / n) / W); a chain without spread
    // leaves W 0 and the coordinate at infinity.
    if (within > 0) rhat[d] = std::sqrt(((n - 1) / n * within + between) / within);
  }
  return rhat;
}

TDreamChains SampleDreamZs(std::size_t dims, const TLogDensity& logDensity,
                           const TDreamSettings& settings, TWorkPool* pool,
                           const std::function<void(const TDreamProgress&)>& progress) {
  TDreamChains out;
  out.Dims = dims;
  // No dimension gives no chains and Converged false.
  if (dims == 0) return out;
  TSampler sampler(dims, logDensity, settings);
  out.Evaluations = sampler.Start(out, pool);
  const int perBlock = std::max(settings.ArchiveEvery, 1) * static_cast<int>(out.States.size());
  // The statistic is looked at about every tenth of the least steps.
  const int every = std::max(1, settings.MinSteps / 10 / std::max(settings.ArchiveEvery, 1));
  // A block runs only if all its evaluations fit in the budget: 4 chains of 10 steps need 40 more.
  for (int block = 1; out.Evaluations + perBlock <= settings.MaxEvaluations; ++block) {
    sampler.Block(out, pool);
    // An exception thrown here leaves this function and its chains behind.
    if (progress) progress({out.Evaluations, settings.MaxEvaluations});
    if (out.Steps >= settings.MinSteps && block % every == 0) {
      out.Rhat = GelmanRubin(out, out.Steps);
      if (std::all_of(out.Rhat.begin(), out.Rhat.end(),
                      [&](double r) { return r < settings.RhatLimit; })) {
        out.Converged = true;
        return out;
      }
    }
  }
  out.Rhat = GelmanRubin(out, out.Steps);
  out.Converged = std::all_of(out.Rhat.begin(), out.Rhat.end(),
                              [&](double r) { return r < settings.RhatLimit; });
  return out;
}

std::string TDreamChains::WorstRhatText() const {
  double worst = 0;
  for (double r : Rhat) worst = std::max(worst, r);
  // Infinite R-hat, as from a chain that never moves, reads "above 1000".
  return worst < 1000 ? FormatFixed(worst, 0, 3) : "above 1000";
}
