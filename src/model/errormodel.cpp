#include "model/errormodel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double MinusInfinity = -std::numeric_limits<double>::infinity();

}  // namespace

double TBoxCox::Z(double q) const {
  const double x = q + Offset;
  if (!(x > 0)) return std::numeric_limits<double>::quiet_NaN();
  return Lambda == 0 ? std::log(x) : (std::pow(x, Lambda) - 1) / Lambda;
}

double TBoxCox::Flow(double z) const {
  double x;
  if (Lambda == 0) {
    x = std::exp(z);
  } else {
    const double base = Lambda * z + 1;
    // Beyond the transform's range: below its floor (lambda above 0) the
    // flow is no more than -A, cut at 0; above its ceiling (below 0) the
    // flow has no bound.
    if (!(base > 0)) return Lambda > 0 ? 0 : std::numeric_limits<double>::infinity();
    x = std::pow(base, 1 / Lambda);
  }
  return std::max(x - Offset, 0.0);
}

double TBoxCox::LogSlope(double q) const { return (Lambda - 1) * std::log(q + Offset); }

double BoxCoxOffset(std::span<const double> measured) {
  double sum = 0;
  std::size_t count = 0;
  for (double q : measured)
    if (std::isfinite(q)) {
      sum += q;
      ++count;
    }
  return count > 0 && sum > 0 ? BoxCoxOffsetShare * sum / static_cast<double>(count) : 0;
}

TErrorModel::TErrorModel(std::span<const double> measured, const TBoxCox& transform, int warmUp)
    : BoxCox(transform) {
  const auto skip = std::min(static_cast<std::size_t>(std::max(warmUp, 0)), measured.size());
  for (std::size_t t = skip; t < measured.size(); ++t) {
    const double q = measured[t];
    if (!std::isfinite(q) || !(q + BoxCox.Offset > 0)) continue;
    Points.push_back(static_cast<std::uint32_t>(t));
    ZMeasured.push_back(BoxCox.Z(q));
    LogJacobian += BoxCox.LogSlope(q);
  }
}

double TErrorModel::LogLikelihood(std::span<const double> calculated,
                                  const TErrorParameters& error) const {
  const double sigma = error.Sigma, phi = error.Phi;
  if (!(sigma > 0) || !std::isfinite(sigma) || !(std::fabs(phi) < 1)) return MinusInfinity;
  const double var1 = sigma * sigma, stationary = var1 / (1 - phi * phi);
  const double log2pi = std::log(2 * std::numbers::pi);
  const double logVar1 = std::log(var1);
  double sum = 0, previous = 0;
  std::uint32_t last = 0;
  for (std::size_t k = 0; k < Points.size(); ++k) {
    const std::uint32_t t = Points[k];
    if (t >= calculated.size()) return MinusInfinity;
    const double e = ZMeasured[k] - BoxCox.Z(calculated[t]) - error.Mean;
    if (!std::isfinite(e)) return MinusInfinity;
    double mean = 0, var = stationary, logVar;
    if (k > 0) {
      const std::uint32_t lag = t - last;
      const double carry = lag == 1 ? phi : std::pow(phi, lag);
      mean = carry * previous;
      var = lag == 1 ? var1 : stationary * (1 - carry * carry);
    }
    logVar = var == var1 ? logVar1 : std::log(var);
    const double d = e - mean;
    sum -= 0.5 * (log2pi + logVar + d * d / var);
    previous = e;
    last = t;
  }
  return sum + LogJacobian;
}

double UnitUniform(std::mt19937_64& random) {
  return (static_cast<double>(random() >> 11) + 0.5) * 0x1.0p-53;
}

double StandardNormal(std::mt19937_64& random) {
  const double u = UnitUniform(random), v = UnitUniform(random);
  return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
}

void SimulateResiduals(const TErrorParameters& error, std::mt19937_64& random,
                       std::span<double> residuals) {
  if (residuals.empty()) return;
  const double phi = error.Phi;
  residuals[0] = error.Sigma / std::sqrt(1 - phi * phi) * StandardNormal(random);
  for (std::size_t t = 1; t < residuals.size(); ++t)
    residuals[t] = phi * residuals[t - 1] + error.Sigma * StandardNormal(random);
  if (error.Mean != 0)
    for (double& e : residuals) e += error.Mean;
}
