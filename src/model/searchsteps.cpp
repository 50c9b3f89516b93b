#include "model/searchsteps.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Halton's sequence: points that fill the unit cube evenly.
double Halton(int index, int base) {
  double f = 1, r = 0;
  for (int i = index; i > 0; i /= base) {
    f /= base;
    r += f * (i % base);
  }
  return r;
}

constexpr int Primes[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
static_assert(std::size(Primes) >= MaxParameters);

// Weight of a difference and crossover rate of the evolution.
constexpr double Weight = 0.7;
constexpr double Crossover = 0.9;

std::size_t BestOf(const std::vector<double>& values) {
  return static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

// One challenger for member i: a mix of three others, crossed with it.
TCoordinates Trial(const TSearchSpace& space, const std::vector<TCoordinates>& members,
                   std::size_t i, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  const std::size_t size = members.size(), dims = space.Moving.size();
  std::size_t pick[3];
  for (int k = 0; k < 3; ++k) {
    do {
      pick[k] = static_cast<std::size_t>(unit(random) * static_cast<double>(size)) % size;
    } while (pick[k] == i || (k > 0 && pick[k] == pick[0]) || (k > 1 && pick[k] == pick[1]));
  }
  const auto forced = static_cast<std::size_t>(unit(random) * static_cast<double>(dims)) % dims;
  TCoordinates trial = members[i];
  for (std::size_t j = 0; j < dims; ++j) {
    const std::size_t d = space.Moving[j];
    const double mixed = members[pick[0]][d] + Weight * (members[pick[1]][d] - members[pick[2]][d]);
    const bool cross = j == forced || unit(random) < Crossover;
    double v = cross ? mixed : members[i][d];
    // Out of the bounds: halfway back from where the member stood.
    if (v < 0) v = members[i][d] / 2;
    if (v > 1) v = (members[i][d] + 1) / 2;
    trial[d] = v;
  }
  return trial;
}

TCoordinates Clamped(TCoordinates y) {
  for (double& c : y) c = std::clamp(c, 0.0, 1.0);
  return y;
}

}  // namespace

std::vector<TCoordinates> SpreadPoints(const TSearchSpace& space, int count) {
  std::vector<TCoordinates> points(static_cast<std::size_t>(std::max(count, 0)), space.Base);
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = 0; j < space.Moving.size(); ++j)
      points[i][space.Moving[j]] = Halton(static_cast<int>(i) + 1, Primes[j]);
  return points;
}

TFound Evolve(const TSearchSpace& space, std::vector<TCoordinates>& members,
              std::vector<double>& values, const TEvolution& settings, const TJudge& judge) {
  // One random stream, drawn in the order of the members, makes every run
  // the same.
  std::mt19937 random(settings.Seed);
  if (members.size() < 4 || space.Moving.empty()) {
    const std::size_t b = BestOf(values);
    return {members[b], values[b]};
  }
  int quiet = 0;
  // The best after each generation, the first entry before any.
  std::vector<double> bests{values[BestOf(values)]};
  for (int generation = 0; generation < settings.MaxGenerations; ++generation) {
    std::vector<TCoordinates> trials;
    for (std::size_t i = 0; i < members.size(); ++i) trials.push_back(Trial(space, members, i, random));
    const std::vector<double> tried = judge(trials);
    for (std::size_t i = 0; i < members.size(); ++i)
      if (tried[i] >= values[i]) {
        members[i] = trials[i];
        values[i] = tried[i];
      }
    const double now = values[BestOf(values)];
    quiet = now > bests.back() + settings.Settled ? 0 : quiet + 1;
    bests.push_back(std::max(bests.back(), now));
    if (generation + 1 < settings.MinGenerations) continue;
    if (quiet >= settings.Patience) break;
    // The rise over the window; no valid member yet (-inf then and now)
    // counts as none.
    const int window = settings.Window, done = generation + 1;
    if (window > 0 && done > window &&
        !(bests.back() - bests[static_cast<std::size_t>(done - window)] >= settings.WindowGain))
      break;
  }
  const std::size_t b = BestOf(values);
  return {members[b], values[b]};
}

TFound Compass(const TSearchSpace& space, TFound at, const TCompass& settings,
               const TJudge& judge) {
  // Along every axis, and along the diagonals of two axes at once (a ridge
  // where the maximum and the initial storage move together is common).
  std::vector<TCoordinates> directions;
  const std::size_t dims = space.Moving.size();
  for (std::size_t j = 0; j < dims; ++j)
    for (double sign : {-1.0, 1.0}) {
      TCoordinates e{};
      e[space.Moving[j]] = sign;
      directions.push_back(e);
      for (std::size_t other = j + 1; other < std::min(dims, settings.Diagonals); ++other)
        for (double second : {-1.0, 1.0}) {
          TCoordinates diagonal = e;
          diagonal[space.Moving[other]] = second;
          directions.push_back(diagonal);
        }
    }
  int moves = 0;
  for (double step = settings.FirstStep; step >= settings.LastStep && dims > 0;) {
    std::vector<TCoordinates> neighbours;
    for (const TCoordinates& e : directions) {
      TCoordinates y = at.At;
      for (std::size_t d : space.Moving) y[d] = std::clamp(y[d] + e[d] * step, 0.0, 1.0);
      neighbours.push_back(y);
    }
    const std::vector<double> values = judge(neighbours);
    std::size_t chosen = values.size();
    for (std::size_t i = 0; i < values.size(); ++i)
      if (values[i] > (chosen < values.size() ? values[chosen] : at.Objective)) chosen = i;
    if (chosen < values.size() &&
        (values[chosen] <= at.Objective + settings.Settled || moves >= settings.Moves))
      chosen = values.size();
    if (chosen < values.size()) {
      at = {neighbours[chosen], values[chosen]};
      ++moves;
    } else {
      step /= 2;
      moves = 0;
    }
  }
  return at;
}

namespace {

struct TSimplex {
  const TSearchSpace& Space;
  std::vector<TCoordinates> Points;
  std::vector<double> Values;

  TCoordinates Along(const TCoordinates& from, const TCoordinates& to, double t) const {
    TCoordinates y = from;
    for (std::size_t d : Space.Moving) y[d] = from[d] + t * (to[d] - from[d]);
    return Clamped(y);
  }
  // Best first (higher objective), worst last; ties keep their order.
  void Sort() {
    std::vector<std::size_t> order(Points.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return Values[a] > Values[b]; });
    std::vector<TCoordinates> points;
    std::vector<double> values;
    for (std::size_t i : order) {
      points.push_back(Points[i]);
      values.push_back(Values[i]);
    }
    Points = points;
    Values = values;
  }
  double Size() const {
    double size = 0;
    for (std::size_t i = 1; i < Points.size(); ++i)
      for (std::size_t d : Space.Moving) size = std::max(size, std::abs(Points[i][d] - Points[0][d]));
    return size;
  }
  TCoordinates Centre() const {
    TCoordinates centre = Points[0];
    const auto dims = static_cast<double>(Space.Moving.size());
    for (std::size_t d : Space.Moving) centre[d] = 0;
    for (std::size_t i = 0; i + 1 < Points.size(); ++i)
      for (std::size_t d : Space.Moving) centre[d] += Points[i][d] / dims;
    return centre;
  }
};

// One round: reflect the worst through the centre of the others, expand,
// contract or shrink towards the best.
void SimplexRound(TSimplex& s, const TJudge& judge) {
  auto one = [&](const TCoordinates& y) { return judge({y}).front(); };
  const TCoordinates centre = s.Centre();
  const TCoordinates worst = s.Points.back();
  const TCoordinates reflected = s.Along(worst, centre, 2);
  const double fr = one(reflected);
  std::vector<double>& f = s.Values;
  if (fr > f.front()) {
    const TCoordinates expanded = s.Along(worst, centre, 3);
    const double fe = one(expanded);
    s.Points.back() = fe > fr ? expanded : reflected;
    f.back() = std::max(fe, fr);
  } else if (fr > f[f.size() - 2]) {
    s.Points.back() = reflected;
    f.back() = fr;
  } else {
    const TCoordinates contracted = fr > f.back() ? s.Along(worst, centre, 1.5) : s.Along(worst, centre, 0.5);
    const double fc = one(contracted);
    if (fc > std::max(fr, f.back())) {
      s.Points.back() = contracted;
      f.back() = fc;
      return;
    }
    std::vector<TCoordinates> shrunk;
    for (std::size_t i = 1; i < s.Points.size(); ++i) shrunk.push_back(s.Along(s.Points[0], s.Points[i], 0.5));
    const std::vector<double> values = judge(shrunk);
    for (std::size_t i = 1; i < s.Points.size(); ++i) {
      s.Points[i] = shrunk[i - 1];
      f[i] = values[i - 1];
    }
  }
}

}  // namespace

TFound Simplex(const TSearchSpace& space, TFound start, const TJudge& judge, double firstStep,
               double end, int rounds) {
  if (space.Moving.empty()) return start;
  TSimplex s{space, {start.At}, {start.Objective}};
  for (std::size_t d : space.Moving) {
    TCoordinates y = start.At;
    y[d] = y[d] + firstStep <= 1 ? y[d] + firstStep : y[d] - firstStep;
    s.Points.push_back(y);
    s.Values.push_back(judge({y}).front());
  }
  for (int round = 0; round < rounds; ++round) {
    s.Sort();
    if (s.Size() < end) break;
    SimplexRound(s, judge);
  }
  s.Sort();
  return {s.Points[0], s.Values[0]};
}
