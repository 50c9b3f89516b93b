// How sure a fit is, the Bayesian way: the model's parameters and those of
// the error model (errormodel.h) sampled together from their posterior by
// DREAM(ZS) (dreamzs.h), and the predictive band of the flow: for draws of
// the posterior, the model's runoff plus a realisation of the error model's
// noise, transformed back and cut at 0.
//
// Every parameter is a coordinate of the unit box with a uniform prior:
// the maximum storage on a log scale over the bounds, the initial storage
// as a share of it, the escape rate as a share of its tenth, with the slow
// path its share and its reaction factor (log), the reservoirs as a whole
// number (1 to 5, each a fifth of its coordinate), alpha on a log scale
// over the determination's range, the innovation's standard deviation on a
// log scale and the correlation. Reservoirs and alpha are sampled, not
// fitted per sample by the determination: its least squares of untreated
// flows is not the likelihood, and one model run per proposal is what
// makes tens of thousands of proposals affordable.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "files/storeparameters.h"
#include "model/calibration.h"
#include "model/dreamzs.h"
#include "model/engine.h"
#include "model/errormodel.h"

class TWorkPool;

// The ranges of the sampled values beyond the store's.
inline constexpr double PosteriorAlphaLow = 0.002, PosteriorAlphaHigh = 20;
inline constexpr double SigmaLow = 1e-3, SigmaHigh = 10;
inline constexpr double PhiLow = 0, PhiHigh = 0.99;

// How the error model's parameters are inferred.
// - Staged: first the model's parameters with independent residuals (and
//   their sigma); then, given the run of highest density, the mean, sigma
//   and lag-one correlation of the residuals; then the model's parameters
//   again with the first likelihood tempered by EffectiveShare of that
//   correlation, so that correlated days do not count as independent ones.
//   Inferred together with the model's, a correlation near 1 lets the
//   posterior trade the model's dynamics for a persistent noise where the
//   model fits poorly; staged, the model's parameters answer for the flow
//   and the noise for what they leave. Each stage of the model's
//   parameters has the sampler's evaluations (at least its first archive
//   and two blocks of steps).
// - Joint: the correlation and sigma sampled with the model's parameters.
// - Independent: no correlation, no mean; one stage.
enum class TErrorInference { Staged, Joint, Independent };

struct TBayesSettings {
  TCalibrationBounds Bounds;
  double Lambda = 0.2;
  int WarmUp = 0;
  bool SlowPath = false;
  std::span<const double> Pet{};  // empty: the designed escape
  double PetMean = 0;             // 0: the mean of Pet
  TErrorInference Errors = TErrorInference::Staged;
  // Its MaxEvaluations 0: DefaultBayesRuns for the model sampled.
  TDreamSettings Sampler{.MaxEvaluations = 0};
  // Posterior draws the band is made of, taken evenly from the chains'
  // second halves.
  int Draws = 1000;
  // The snow pack's degree-day factor, memory weight and threshold sampled
  // too (three coordinates after the slow path's, over the calibration's
  // ranges), driven by Temperature, the record run's. Each sample's
  // snowfall is measured on SnowRain and SnowTemperature, the record
  // sampled, which stay when another record is run with the draws.
  bool Snow = false;
  std::span<const double> Temperature{}, SnowRain{}, SnowTemperature{};
  double PointsPerYear = 365.25;
  double SnowFactorTop = SnowFactorHigh;
  TExtensions SnowDefaults{};
};

struct TPosteriorSample {
  TStoreParameters Store;
  double BaseShare = 0, BaseAlpha = 0;
  TExtensions SnowPack{};  // with Snow: its parameters and snowfall
  int NrOfRes = 1;
  double Alpha = 0;
  TErrorParameters Error;
  double LogDensity = 0;
  int Chain = 0, Step = 0;
};

// The parameters at a point of the unit box; the number of coordinates
// (of the first stage when staged).
TPosteriorSample PosteriorAt(std::span<const double> x, const TBayesSettings& settings);
std::size_t PosteriorDims(const TBayesSettings& settings);
// The model's extensions of a sample.
TExtensions ExtensionsOf(const TPosteriorSample& s, const TBayesSettings& settings,
                         std::size_t points);

// The calculated runoff of a sample on a record (its measured runoff as
// the runs take it; a point without one starts the cascade from the
// first that has one); false when the run cannot be made.
bool PosteriorRun(const TRecordView& record, const TPosteriorSample& s,
                  const TBayesSettings& settings, std::vector<double>& calculated);

struct TPosterior {
  // The chains the draws are taken from.
  TDreamChains Chains;
  // Staged: the first stage's chains (independent residuals, whose best
  // run the error model is inferred on) and the chains of the error
  // model's mean, sigma and correlation given that run; empty otherwise.
  TDreamChains FirstChains, ErrorChains;
  TBoxCox Transform;
  std::vector<TPosteriorSample> Draws;  // from the second halves, in chain order
  TPosteriorSample Best;                // the highest density met
};

// The most model runs a stage takes when none are asked for: the snow
// pack's three more coordinates take the chains about twice as long to
// settle (the first stage on L0123001 with the pack settled only after
// 32000).
constexpr int BayesRuns = 20000, SnowBayesRuns = 40000;
inline int DefaultBayesRuns(bool snow) { return snow ? SnowBayesRuns : BayesRuns; }

// The share of a record's points whose information a series of lag-one
// correlation phi holds: (1 - phi) / (1 + phi), the variance of a mean of
// independent points over that of correlated ones.
double EffectiveShare(double phi);

// Refuses (error set, nothing sampled) a record with no measured point
// after the warm-up or a lambda outside -1..2.
bool SamplePosterior(const TRecordView& record, const TBayesSettings& settings, TWorkPool* pool,
                     TPosterior& posterior, std::string& error,
                     const std::function<void(const TDreamProgress&)>& progress = {});

// The predictive band of a record: per point the 5, 25, 50, 75 and 95 % of
// the draws' runoff with noise, the 5 and 95 % of their runoff alone, the
// best sample's runoff, and how the measured value sits in the ensemble
// (its probability integral transform and its CRPS; not a number where
// nothing was measured).
struct TPredictiveBands {
  std::vector<double> Best, Q05, Q25, Q50, Q75, Q95, P05, P95, Pit, Crps;
};
// The draws' runs are held a span of points at a time (spanPoints, 0 for as
// many as about 256 MB holds), so a long hourly record's band fits in
// memory; every draw is run again for each span, the band the same.
TPredictiveBands PredictiveBands(const TRecordView& record, const TPosterior& posterior,
                                 const TBayesSettings& settings, TWorkPool* pool,
                                 std::size_t spanPoints = 0);
std::size_t BandSpanPoints(std::size_t draws);

// The marginal posterior of one parameter from its draws' values: bins of
// equal width on the scale it was sampled on (a whole number one bin each)
// from the least value to the greatest, the share of the draws in each,
// and the 5, 50 and 95 % of the draws. Values that are no number (or not
// above 0 on the log scale) are left out; none left: no bins, the
// quantiles no number.
enum class TMarginalScale { Linear, Log, Whole };
struct TMarginal {
  std::vector<double> Edges;   // ascending, one more than the bins
  std::vector<double> Shares;  // of the draws counted, per bin
  double Q05 = 0, Q50 = 0, Q95 = 0;
  std::size_t Draws = 0;  // counted
};
TMarginal PosteriorMarginal(std::span<const double> values, TMarginalScale scale, int bins);
