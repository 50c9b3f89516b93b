// Posterior sampling by differential evolution Markov chains that draw
// their jumps from an archive of past states (DREAM(ZS), ter Braak and
// Vrugt 2008): several chains over the unit box [0, 1]^d (a uniform prior
// there; the caller maps coordinates to parameters), each jump the
// difference of archive members (or, now and then, a snooker jump along
// the line to one member), accepted by the Metropolis rule. The chains
// run apart between two additions to the archive, each with a random
// stream of its own, so that the same seed gives the same chains on one
// thread or many.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TWorkPool;

struct TDreamSettings {
  int Chains = 4;
  // Evaluations of the density in all, those of the first archive included.
  int MaxEvaluations = 20000;
  // The first archive: points spread over the box by Latin hypercube; 0:
  // ten a dimension. The chains start at its best.
  int InitialArchive = 0;
  // Each chain's state joins the archive every ArchiveEvery steps.
  int ArchiveEvery = 10;
  // The share of snooker jumps (0: none) and of jumps of full length, which
  // let a chain pass between modes.
  double SnookerShare = 0.1;
  double FullJumpShare = 0.2;
  // Stop once the Gelman-Rubin statistic of every coordinate over the
  // chains' second halves is below RhatLimit, looked at only after each
  // chain has made MinSteps steps.
  double RhatLimit = 1.2;
  int MinSteps = 500;
  std::uint64_t Seed = 1;
};

struct TDreamChains {
  std::size_t Dims = 0;
  // Per chain: Steps states of Dims coordinates one after the other, and
  // the log density of each.
  std::vector<std::vector<double>> States, LogDensity;
  int Steps = 0;
  int Evaluations = 0;
  int Proposals = 0, Accepted = 0;
  std::vector<double> Rhat;  // of each coordinate, over the second halves
  bool Converged = false;
  double AcceptanceRate() const {
    return Proposals > 0 ? static_cast<double>(Accepted) / Proposals : 0;
  }
  // The largest R-hat as the batch tool and the window show it: three
  // decimals, or "above 1000" where a chain has not moved (its own
  // variance near 0 makes the statistic astronomical).
  std::string WorstRhatText() const;
  std::span<const double> State(std::size_t chain, std::size_t step) const {
    return std::span<const double>(States[chain]).subspan(step * Dims, Dims);
  }
};

struct TDreamProgress {
  int Evaluations = 0, Planned = 0;
};

// logDensity(x) of a point of the box, -infinity where it is impossible;
// called from the pool's threads at once. progress is called between
// blocks of steps on the caller's thread and may throw to end it.
using TLogDensity = std::function<double(std::span<const double>)>;
TDreamChains SampleDreamZs(std::size_t dims, const TLogDensity& logDensity,
                           const TDreamSettings& settings, TWorkPool* pool,
                           const std::function<void(const TDreamProgress&)>& progress = {});

// The Gelman-Rubin statistic of each coordinate over the second halves of
// the chains' first steps steps (infinity when a chain does not move).
std::vector<double> GelmanRubin(const TDreamChains& chains, int steps);
