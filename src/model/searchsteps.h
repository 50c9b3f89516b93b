// The steps of a search over coordinates in [0, 1], whatever they stand
// for: a spread of first points, differential evolution, a compass search
// and Nelder and Mead's simplex. Each asks a judge for the objectives of a
// list of points (higher is better) and keeps to the list's order, so a
// judge that shares the list out over threads changes nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "model/calibrationproblem.h"

// The objectives of points, in their order.
using TJudge = std::function<std::vector<double>(const std::vector<TCoordinates>&)>;

// The coordinates a search moves; the others keep their value in Base.
struct TSearchSpace {
  std::vector<std::size_t> Moving;
  TCoordinates Base{};
};

struct TFound {
  TCoordinates At{};
  double Objective = 0;
};

// count points spread evenly over the moving coordinates (Halton's
// sequence), the same on every run.
std::vector<TCoordinates> SpreadPoints(const TSearchSpace& space, int count);

struct TEvolution {
  int MinGenerations = 20, MaxGenerations = 90;
  // It ends once the best has not risen by Settled for Patience generations,
  // or by WindowGain over the last Window generations: on long records the
  // best creeps along a ridge by a millionth now and then, never settling,
  // and the search after the evolution climbs such a ridge anyway.
  int Patience = 12;
  double Settled = 1e-7;
  int Window = 20;
  double WindowGain = 1e-5;
  unsigned Seed = 20121;
};

// Differential evolution (rand/1/bin) from the members given; members and
// values are left as the last generation has them. Returns its best.
TFound Evolve(const TSearchSpace& space, std::vector<TCoordinates>& members,
              std::vector<double>& values, const TEvolution& settings, const TJudge& judge);

struct TCompass {
  double FirstStep = 1.0 / 32, LastStep = 1.0 / 4096;
  // A move must gain more than Settled, and a step size makes at most
  // Moves of them (coordinates not rounded to stored values would
  // otherwise creep on for ever).
  double Settled = 0;
  int Moves = 1 << 30;
  // Diagonals of two axes among the first Diagonals moving coordinates.
  std::size_t Diagonals = 3;
};

// The compass search from start: the neighbours along every axis and the
// diagonals, the best taken while it is better, the step halved when none is.
TFound Compass(const TSearchSpace& space, TFound start, const TCompass& settings,
               const TJudge& judge);

// Nelder and Mead's simplex from start, for a ridge that bends.
TFound Simplex(const TSearchSpace& space, TFound start, const TJudge& judge,
               double firstStep = 1.0 / 16, double end = 1e-5, int rounds = 400);
