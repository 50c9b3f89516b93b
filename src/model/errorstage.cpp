#include "model/errorstage.h"

#include <cmath>

#include "model/bayes.h"

TErrorParameters ErrorParametersAt(std::span<const double> x) {
  TErrorParameters e;
  e.Mean = ResidualMeanLow + (ResidualMeanHigh - ResidualMeanLow) * x[0];
  e.Sigma = SigmaLow * std::pow(SigmaHigh / SigmaLow, x[1]);
  e.Phi = PhiLow + (PhiHigh - PhiLow) * x[2];
  return e;
}

TDreamChains SampleErrorParameters(const TErrorModel& model, std::span<const double> calculated,
                                   const TDreamSettings& sampler, TWorkPool* pool) {
  TDreamSettings s = sampler;
  s.MaxEvaluations = ErrorStageEvaluations;
  s.InitialArchive = 0;
  // Its own streams: not those of the first stage's chains.
  s.Seed = sampler.Seed ^ 0x5bd1e9955bd1e995ULL;
  const TLogDensity density = [&](std::span<const double> x) {
    return model.LogLikelihood(calculated, ErrorParametersAt(x));
  };
  return SampleDreamZs(ErrorStageDims, density, s, pool);
}
