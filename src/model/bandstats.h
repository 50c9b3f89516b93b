// How well a predictive band holds the measured flow: the share of the
// measured points inside it, its width, the continuous ranked probability
// score of the ensemble, and the reliability of the probability integral
// transform (Renard et al. 2010); of every point and of the highest tenth
// of the flows.
#pragma once

#include <span>
#include <vector>

// The CRPS of an ensemble (ascending) for one value: the mean distance of
// the members to it less half the mean distance between members.
double EnsembleCrps(std::span<const float> sorted, double measured);

// The probability integral transform of a value in an ensemble
// (ascending): the share of members below it, members equal to it counted
// half (so a dry day among members cut at 0 sits in the middle of them).
double EnsemblePit(std::span<const float> sorted, double measured);

// The member at cumulative share p (the smallest whose share reaches p).
double EnsembleQuantile(std::span<const float> sorted, double p);
double EnsembleQuantile(std::span<const double> sorted, double p);

// 1 - 2/n sum |p(i) - i/(n+1)| of the transforms in ascending order: 1
// when they spread evenly, 0 when all sit at one end. Not a number for
// none.
double ReliabilityIndex(std::vector<double> pits);

struct TBandFigures {
  int Points = 0;
  double Inside90 = 0, Inside50 = 0;  // shares of the measured points
  double RelativeWidth = 0;            // mean width of the 90 % band over the mean flow
  double Crps = 0;                     // mean
  double Reliability = 0;              // of the transforms
};

struct TBandJudgement {
  TBandFigures All, HighFlows;  // HighFlows: measured at or above the 90 % of the measured
};

// Of the points after the warm-up with a measured value and a band.
TBandJudgement JudgePredictive(std::span<const double> measured, std::span<const double> q05,
                               std::span<const double> q25, std::span<const double> q75,
                               std::span<const double> q95, std::span<const double> pit,
                               std::span<const double> crps, int warmUp);
