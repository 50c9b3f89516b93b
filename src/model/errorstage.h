// The second stage of a staged inference: the posterior of the error
// model's mean, sigma and lag-one correlation given one run of the model
// (Evin et al. 2014 call this the sequential inference). Each evaluation
// is the likelihood of fixed residuals, no model run, so it is cheap.
#pragma once

#include <span>

#include "model/dreamzs.h"
#include "model/errormodel.h"

class TWorkPool;

// The range of the residuals' mean, in transformed flows: a uniform prior
// wide beside any bias a run can have.
inline constexpr double ResidualMeanLow = -3, ResidualMeanHigh = 3;
// The evaluations of the second stage: three coordinates settle quickly.
inline constexpr int ErrorStageEvaluations = 8000;
inline constexpr std::size_t ErrorStageDims = 3;

// The error parameters at a point of the unit box: the mean (linear), sigma
// (log scale) and the correlation (linear).
TErrorParameters ErrorParametersAt(std::span<const double> x);

// The chains of the error parameters given the calculated runoff; the
// sampler's seed and chains as given, its own number of evaluations.
TDreamChains SampleErrorParameters(const TErrorModel& model, std::span<const double> calculated,
                                   const TDreamSettings& sampler, TWorkPool* pool);
