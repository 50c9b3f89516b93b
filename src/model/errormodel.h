// The error model of the runoff: residuals of Box-Cox transformed flows
// that follow a first-order autoregression with a Gaussian innovation.
// z(Q) = ((Q + A)^lambda - 1) / lambda (log(Q + A) for lambda 0); the
// residual e = z(measured) - z(calculated); e[t] = phi e[t-1] + innovation,
// the innovation of standard deviation sigma. Points without a measured
// value are left out: the next point is taken on the previous measured one
// across the gap (phi^k and the variance the k steps gather).
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

// The offset A as a share of the mean measured runoff: small beside the
// flows that matter, large enough that a day of almost no flow does not
// weigh without end in the log.
inline constexpr double BoxCoxOffsetShare = 0.01;

struct TBoxCox {
  double Lambda = 0.2;
  double Offset = 0;  // A, above 0
  double Z(double q) const;
  // The flow of a transformed value, cut at 0.
  double Flow(double z) const;
  // log dz/dQ at q: the Jacobian of the transform.
  double LogSlope(double q) const;
};

// A of the measured runoff: BoxCoxOffsetShare of the mean of its finite
// values (points without a value left out); 0 when none is above 0.
double BoxCoxOffset(std::span<const double> measured);

struct TErrorParameters {
  double Sigma = 0.1;  // of the innovation, in transformed flows
  double Phi = 0;      // the lag-one correlation, -1 < Phi < 1
  // The residuals' mean: a bias of the model in transformed flows that the
  // prediction takes off again.
  double Mean = 0;
};

// The measured side of the likelihood, made once a record: the transformed
// measured flows, which points count (finite and after the warm-up), and
// the sum of the log Jacobian over them.
class TErrorModel {
public:
  TErrorModel(std::span<const double> measured, const TBoxCox& transform, int warmUp);
  // The log likelihood of the measured runoff given the calculated one:
  // -infinity for a calculated value that is no number or parameters out
  // of range.
  double LogLikelihood(std::span<const double> calculated, const TErrorParameters& error) const;
  const TBoxCox& Transform() const { return BoxCox; }
  std::size_t Counted() const { return Points.size(); }

private:
  TBoxCox BoxCox;
  std::vector<std::uint32_t> Points;  // the points that count, ascending
  std::vector<double> ZMeasured;      // of every point that counts
  double LogJacobian = 0;
};

// One realisation of the residuals over n points, from the stationary
// distribution at the first (each point's spread is the marginal
// sigma^2 / (1 - phi^2)), about the mean: what the predictive band adds to
// a run.
void SimulateResiduals(const TErrorParameters& error, std::mt19937_64& random,
                       std::span<double> residuals);

// A standard normal number from two uniforms (Box-Muller), the same on
// every library (std's normal distribution is not).
double StandardNormal(std::mt19937_64& random);
// A uniform number strictly inside (0, 1) from 53 random bits.
double UnitUniform(std::mt19937_64& random);
