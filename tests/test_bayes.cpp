// The Bayesian uncertainty: the error model's likelihood and the band
// figures against hand computations, the sampler's chains the same on one
// thread and two, a record made by the model plus known noise whose
// parameters the posterior must hold, and a record with gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "model/bandstats.h"
#include "model/bayes.h"
#include "model/workpool.h"
#include "support/test_support.h"

namespace {


struct TLikelihoodCase {
  const char* Name;
  std::vector<double> Measured;
  double Lambda, Sigma, Phi;
  int WarmUp;
  double Expected;  // worked out by hand, term by term
  double Mean = 0;
};

TEST(ErrorModel, LikelihoodOfTinyRecords) {
  const std::vector<double> calculated{1.5, 1.5, 3, 3};
  const TLikelihoodCase cases[] = {
      {"lambda 0.5, phi 0.5", {1, 2, 4, 3}, 0.5, 0.2, 0.5, 0, -7.4465858537171785},
      {"a gap: two steps to the next", {1, 2, NaN, 4}, 0.5, 0.2, 0.5, 0, -7.233433820742766},
      {"the log, no correlation", {1, 2, NaN, 4}, 0, 0.3, 0, 0, -3.018191806286556},
      {"a warm-up of two", {1, 2, 4, 3}, 0.5, 0.2, 0.5, 2, -3.5231674208499606},
      {"a mean of 0.1", {1, 2, 4, 3}, 0.5, 0.2, 0.5, 0, -7.613853146563491, 0.1},
  };
  for (const auto& c : cases) {
    const TErrorModel model(c.Measured, TBoxCox{c.Lambda, 0.1}, c.WarmUp);
    EXPECT_NEAR(model.LogLikelihood(calculated, {c.Sigma, c.Phi, c.Mean}), c.Expected, 1e-12) << c.Name;
  }
  const TErrorModel model(std::vector<double>{1, 2}, TBoxCox{0.2, 0.1}, 0);
  EXPECT_EQ(model.LogLikelihood(std::vector<double>{1, NaN}, {0.2, 0}), -INFINITY);
  EXPECT_EQ(model.LogLikelihood(std::vector<double>{1, 2}, {0.2, 1}), -INFINITY);
}

TEST(ErrorModel, TransformAndBack) {
  EXPECT_EQ(TBoxCox({-0.5, 0.05}).Flow(2.5), INFINITY);  // beyond the ceiling of a negative lambda
  for (const double lambda : {-0.5, 0.0, 0.2, 0.5}) {
    const TBoxCox bc{lambda, 0.05};
    for (const double q : {0.0, 0.01, 1.0, 37.5}) EXPECT_NEAR(bc.Flow(bc.Z(q)), q, 1e-12 * (1 + q));
    EXPECT_EQ(bc.Flow(bc.Z(0) - 0.5), 0);  // cut at 0
  }
  EXPECT_DOUBLE_EQ(BoxCoxOffset(std::vector<double>{1, NaN, 3}), 0.02);
}

TEST(BandFigures, EnsembleScoresByHand) {
  const std::vector<float> e{0, 0, 1, 2, 4};
  EXPECT_NEAR(EnsembleCrps(e, 1.5), 1.3 - 0.8, 1e-12);
  EXPECT_DOUBLE_EQ(EnsemblePit(e, 0), 0.2);  // the two equal members count half
  EXPECT_DOUBLE_EQ(EnsemblePit(e, 1.5), 0.6);
  EXPECT_DOUBLE_EQ(EnsemblePit(e, 5), 1);
  EXPECT_EQ(EnsembleQuantile(e, 0.05), 0);
  EXPECT_EQ(EnsembleQuantile(e, 0.5), 1);
  EXPECT_EQ(EnsembleQuantile(e, 0.95), 4);
  EXPECT_DOUBLE_EQ(ReliabilityIndex({0.5, 0.25, 0.75}), 1);
  EXPECT_DOUBLE_EQ(ReliabilityIndex({0, 0, 0}), 0);
  EXPECT_NEAR(ReliabilityIndex({0.1, 0.5, 0.8}), 1 - 0.4 / 3, 1e-12);
}

TEST(BandFigures, CoverageWidthAndHighFlowsByHand) {
  const std::vector<double> measured{NaN, 1, 2, 3, 10, NaN}, q05{0, 0.5, 2.5, 1, 1, 1},
      q25{0, 0.8, 2.6, 2, 2, 1}, q75{0, 1.2, 2.9, 2.5, 12, 1}, q95{5, 1.5, 3, 4, 9, 2},
      pit{0.5, 0.25, 0.5, 0.75, 1, NaN}, crps{9, 0.1, 0.2, 0.3, 0.4, 9};
  const TBandJudgement j = JudgePredictive(measured, q05, q25, q75, q95, pit, crps, 1);
  EXPECT_EQ(j.All.Points, 4);
  EXPECT_DOUBLE_EQ(j.All.Inside90, 0.5);
  EXPECT_DOUBLE_EQ(j.All.Inside50, 0.5);
  EXPECT_DOUBLE_EQ(j.All.RelativeWidth, 12.5 / 16);
  EXPECT_DOUBLE_EQ(j.All.Crps, 0.25);
  EXPECT_DOUBLE_EQ(j.All.Reliability, 0.75);
  EXPECT_EQ(j.HighFlows.Points, 1);
  EXPECT_DOUBLE_EQ(j.HighFlows.Inside90, 0);
  EXPECT_DOUBLE_EQ(j.HighFlows.Inside50, 1);
  EXPECT_DOUBLE_EQ(j.HighFlows.RelativeWidth, 0.8);
  EXPECT_DOUBLE_EQ(j.HighFlows.Reliability, 0);
}

// A band open upwards (draws beyond a negative lambda's ceiling) is judged,
// not left out: it holds the point, its width and CRPS are infinite.
TEST(BandFigures, UnboundedMembersJudged) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(EnsembleCrps(std::vector<float>{0, 1, inf}, 1), std::numeric_limits<double>::infinity());
  const std::vector<double> measured{1, 2}, q05{0.5, 0.5}, q95{1.5, inf}, pit{0.5, 0.5}, crps{0.1, inf};
  const TBandJudgement j = JudgePredictive(measured, q05, q05, q95, q95, pit, crps, 0);
  EXPECT_EQ(j.All.Points, 2);
  EXPECT_DOUBLE_EQ(j.All.Inside90, 1);
  EXPECT_TRUE(std::isinf(j.All.RelativeWidth) && std::isinf(j.All.Crps));
}

// A chain that never moved makes R-hat astronomical: said as such.
TEST(PosteriorChains, WorstRhatAsShown) {
  const std::pair<std::vector<double>, const char*> cases[] = {
      {{}, "0.000"}, {{1.05, 1.1849}, "1.185"}, {{1.1, 999.9}, "999.900"}, {{1.1, 3.006e15}, "above 1000"}};
  for (const auto& [rhat, shown] : cases) {
    TDreamChains c;
    c.Rhat = rhat;
    EXPECT_EQ(c.WorstRhatText(), shown);
  }
}

// The posterior figure's histogram: bins on the scale sampled, a whole
// number a bin each, draws that are no number left out, by hand.
TEST(PosteriorMarginal, BinsAndQuantilesByHand) {
  const struct {
    const char* Name;
    std::vector<double> Values;
    TMarginalScale Scale;
    int Bins;
    std::vector<double> Edges, Shares;
    double Q05, Q50, Q95;
  } cases[] = {
      {"linear", {0, 1, 1.5, 4, NaN}, TMarginalScale::Linear, 4, {0, 1, 2, 3, 4}, {0.25, 0.5, 0, 0.25}, 0, 1, 4},
      {"log", {1, 10, 100, 1000, 0, -1}, TMarginalScale::Log, 3, {1, 10, 100, 1000}, {0.25, 0.25, 0.5}, 1, 10, 1000},
      {"whole", {3, 1, 3, 2.6}, TMarginalScale::Whole, 25, {0.5, 1.5, 2.5, 3.5}, {0.25, 0, 0.75}, 1, 3, 3},
      {"all alike", {2, 2}, TMarginalScale::Linear, 25, {1.9, 2.1}, {1}, 2, 2, 2},
  };
  for (const auto& c : cases) {
    const TMarginal m = PosteriorMarginal(c.Values, c.Scale, c.Bins);
    ASSERT_EQ(m.Edges.size(), c.Edges.size()) << c.Name;
    for (std::size_t b = 0; b < c.Edges.size(); ++b) EXPECT_NEAR(m.Edges[b], c.Edges[b], 1e-9 * c.Edges[b]) << c.Name;
    EXPECT_EQ(m.Shares, c.Shares) << c.Name;
    EXPECT_EQ(m.Q05, c.Q05) << c.Name;
    EXPECT_EQ(m.Q50, c.Q50) << c.Name;
    EXPECT_EQ(m.Q95, c.Q95) << c.Name;
  }
  const TMarginal none = PosteriorMarginal(std::vector<double>{NaN}, TMarginalScale::Log, 5);
  EXPECT_TRUE(none.Shares.empty());
  EXPECT_TRUE(std::isnan(none.Q50));
}

// A daily-like record made by the model with a known store, reservoirs and
// alpha, plus noise of a known error model in transformed flows.
const TStoreParameters Known{60, 30, 2.5};
constexpr int KnownReservoirs = 3;
constexpr double KnownAlpha = 0.35;
const TErrorParameters KnownError{0.15, 0.7};

TRecord MadeRecord(int n, double gapShare = 0, const TErrorParameters& error = KnownError) {
  std::mt19937_64 random(7);
  TRecord r;
  for (int t = 1; t <= n; ++t) {
    r.Time.push_back(t);
    const double u = UnitUniform(random), v = UnitUniform(random);
    r.Rain.push_back(u < 0.35 ? 40 * v * v : 0);
    r.Runoff.push_back(1);
  }
  TBayesSettings plain;
  TPosteriorSample truth;
  truth.Store = Known;
  truth.NrOfRes = KnownReservoirs;
  truth.Alpha = KnownAlpha;
  std::vector<double> run, noise(r.Runoff.size());
  EXPECT_TRUE(PosteriorRun(r.View(), truth, plain, run));
  const TBoxCox bc{0.2, BoxCoxOffset(run)};
  SimulateResiduals(error, random, noise);
  for (std::size_t t = 1; t < run.size(); ++t) {
    r.Runoff[t] = bc.Flow(bc.Z(run[t]) + noise[t]);
    if (UnitUniform(random) < gapShare) r.Runoff[t] = NaN;
  }
  return r;
}

TBayesSettings Settings(int evaluations) {
  TBayesSettings s;
  s.Bounds = {5, 300};
  s.WarmUp = 100;
  s.Sampler.MaxEvaluations = evaluations;
  s.Sampler.Seed = 3;
  s.Draws = 300;
  return s;
}

TEST(Posterior, SameSeedSameChainsOnOneThreadAndTwo) {
  const TRecord r = MadeRecord(300);
  const TBayesSettings s = Settings(1200);
  TWorkPool one(1), two(2);
  TPosterior a, b;
  std::string error;
  ASSERT_TRUE(SamplePosterior(r.View(), s, &one, a, error)) << error;
  ASSERT_TRUE(SamplePosterior(r.View(), s, &two, b, error)) << error;
  EXPECT_EQ(a.Chains.States, b.Chains.States);
  EXPECT_EQ(a.Chains.Accepted, b.Chains.Accepted);
  EXPECT_EQ(a.ErrorChains.States, b.ErrorChains.States);
  EXPECT_GT(a.Chains.Accepted, 0);
  const TPredictiveBands x = PredictiveBands(r.View(), a, s, &one), y = PredictiveBands(r.View(), b, s, &two);
  EXPECT_EQ(x.Q05, y.Q05);
  EXPECT_EQ(x.Pit, y.Pit);
  // A long record's band is made a span of points at a time: the same band.
  for (const std::size_t span : {std::size_t{1}, std::size_t{7}, std::size_t{299}}) {
    const TPredictiveBands z = PredictiveBands(r.View(), a, s, &two, span);
    for (const auto series : {&TPredictiveBands::Best, &TPredictiveBands::Q05, &TPredictiveBands::Q25,
                              &TPredictiveBands::Q50, &TPredictiveBands::Q75, &TPredictiveBands::Q95,
                              &TPredictiveBands::P05, &TPredictiveBands::P95, &TPredictiveBands::Pit,
                              &TPredictiveBands::Crps})
      EXPECT_EQ(x.*series, z.*series) << span;
  }
}

// The 5 and 95 % of a value over the draws.
std::pair<double, double> Interval(const TPosterior& p, double (*of)(const TPosteriorSample&)) {
  std::vector<float> values;
  for (const auto& s : p.Draws) values.push_back(static_cast<float>(of(s)));
  std::sort(values.begin(), values.end());
  return {EnsembleQuantile(values, 0.05), EnsembleQuantile(values, 0.95)};
}

TEST(Posterior, RecordOfKnownModelAndNoiseInsideTheIntervals) {
  const TRecord r = MadeRecord(900);
  TWorkPool pool(2);
  TPosterior p;
  std::string error;
  TBayesSettings settings = Settings(24000);
  settings.Errors = TErrorInference::Joint;  // every parameter sampled together
  settings.Sampler.MinSteps = 3000;  // a long posterior, not the first that passes R-hat
  ASSERT_TRUE(SamplePosterior(r.View(), settings, &pool, p, error)) << error;
  EXPECT_TRUE(p.Chains.Converged);
  struct TValue {
    const char* Name;
    double Truth;
    double (*Of)(const TPosteriorSample&);
  };
  const TValue values[] = {
      {"sigma", KnownError.Sigma, [](const TPosteriorSample& s) { return s.Error.Sigma; }},
      {"phi", KnownError.Phi, [](const TPosteriorSample& s) { return s.Error.Phi; }},
      {"reservoirs", KnownReservoirs, [](const TPosteriorSample& s) { return double(s.NrOfRes); }},
      {"alpha", KnownAlpha, [](const TPosteriorSample& s) { return s.Alpha; }},
      {"maximum storage", Known.MaxSto, [](const TPosteriorSample& s) { return s.Store.MaxSto; }},
      {"escape", Known.MaxEsc, [](const TPosteriorSample& s) { return s.Store.MaxEsc; }},
  };
  for (const auto& v : values) {
    const auto [low, high] = Interval(p, v.Of);
    EXPECT_LE(low, v.Truth * (1 + 1e-6)) << v.Name;
    EXPECT_GE(high, v.Truth * (1 - 1e-6)) << v.Name;
  }
}

// Staged: the model's parameters first with independent residuals, then
// the residuals' mean, sigma and correlation given the best run, then the
// model's parameters with the likelihood tempered to the correlation.
// The error model's and (tempered: not before) the model's intervals must
// hold the truth, the stages must have settled, and the band of the
// record must hold about nine days in ten. (A bias of the truth the first
// stage partly takes into the model's parameters: none here.)
TEST(Posterior, StagedInferenceRecoversTheErrorModel) {
  const TErrorParameters truth{0.15, 0.8, 0};
  const TRecord r = MadeRecord(900, 0, truth);
  TWorkPool pool(2);
  TPosterior p;
  std::string error;
  const TBayesSettings s = Settings(24000);
  ASSERT_TRUE(SamplePosterior(r.View(), s, &pool, p, error)) << error;
  EXPECT_TRUE(p.ErrorChains.Converged);
  EXPECT_TRUE(p.Chains.Converged);
  struct TValue {
    const char* Name;
    double Truth, Slack;
    double (*Of)(const TPosteriorSample&);
  };
  const TValue values[] = {
      {"mean", truth.Mean, 0.02, [](const TPosteriorSample& d) { return d.Error.Mean; }},
      {"sigma", truth.Sigma, 0.01, [](const TPosteriorSample& d) { return d.Error.Sigma; }},
      // The residuals of a fitted run keep a little less persistence than
      // the noise was made with: the fit takes some of it.
      {"phi", truth.Phi, 0.05, [](const TPosteriorSample& d) { return d.Error.Phi; }},
  };
  for (const auto& v : values) {
    const auto [low, high] = Interval(p, v.Of);
    EXPECT_LE(low, v.Truth + v.Slack) << v.Name;
    EXPECT_GE(high, v.Truth - v.Slack) << v.Name;
    EXPECT_LT(high - low, 0.15) << v.Name;  // and say something
  }
  const TValue model[] = {
      {"reservoirs", KnownReservoirs, 0, [](const TPosteriorSample& d) { return double(d.NrOfRes); }},
      {"alpha", KnownAlpha, 0, [](const TPosteriorSample& d) { return d.Alpha; }},
      {"maximum storage", Known.MaxSto, 0, [](const TPosteriorSample& d) { return d.Store.MaxSto; }},
      {"escape", Known.MaxEsc, 0, [](const TPosteriorSample& d) { return d.Store.MaxEsc; }},
  };
  for (const auto& v : model) {
    const auto [low, high] = Interval(p, v.Of);
    EXPECT_LE(low, v.Truth * (1 + 1e-6)) << v.Name;
    EXPECT_GE(high, v.Truth * (1 - 1e-6)) << v.Name;
  }
  const TPredictiveBands b = PredictiveBands(r.View(), p, s, &pool);
  const TBandJudgement j = JudgePredictive(r.Runoff, b.Q05, b.Q25, b.Q75, b.Q95, b.Pit, b.Crps, 100);
  EXPECT_NEAR(j.All.Inside90, 0.9, 0.04);
  EXPECT_GT(j.All.Reliability, 0.9);
}

// The fewest runs the command takes, split over the stages, still give
// every stage draws.
TEST(Posterior, FewestRunsStillGiveDraws) {
  const TRecord r = MadeRecord(300);
  TWorkPool pool(2);
  for (const auto errors : {TErrorInference::Staged, TErrorInference::Joint}) {
    TBayesSettings s = Settings(200);
    s.Errors = errors;
    TPosterior p;
    std::string error;
    EXPECT_TRUE(SamplePosterior(r.View(), s, &pool, p, error)) << error;
    EXPECT_FALSE(p.Draws.empty());
  }
}

// A stage asked for no number of runs plans the default of the model
// sampled: more with the snow pack's three coordinates.
TEST(Posterior, NoRunsAskedForTakesTheDefaultOfTheModelSampled) {
  const TRecord r = MadeRecord(300);
  std::vector<double> temperature;
  for (int t = 0; t < 300; ++t) temperature.push_back(12 * std::sin(t / 30.0));
  struct TStop {};
  for (const bool snow : {false, true}) {
    TBayesSettings s = Settings(0);
    s.Snow = snow;
    s.Temperature = s.SnowTemperature = temperature;
    s.SnowRain = r.Rain;
    int planned = 0;
    TPosterior p;
    std::string error;
    try {
      SamplePosterior(r.View(), s, nullptr, p, error, [&](const TDreamProgress& g) {
        planned = g.Planned;
        throw TStop{};
      });
    } catch (const TStop&) {
    }
    EXPECT_EQ(planned, 2 * (snow ? SnowBayesRuns : BayesRuns));
  }
}

TEST(Posterior, RecordWithGapsLeavesThemOut) {
  TRecord r = MadeRecord(400, 0.2);
  r.Runoff[0] = NaN;  // the cascade starts from the first value measured
  TWorkPool pool(2);
  TPosterior p;
  std::string error;
  const TBayesSettings s = Settings(2000);
  ASSERT_TRUE(SamplePosterior(r.View(), s, &pool, p, error)) << error;
  const TPredictiveBands b = PredictiveBands(r.View(), p, s, &pool);
  std::size_t gaps = 0;
  for (std::size_t t = 0; t < r.Runoff.size(); ++t) {
    EXPECT_TRUE(std::isfinite(b.Q95[t])) << t;
    EXPECT_EQ(std::isnan(r.Runoff[t]), std::isnan(b.Pit[t])) << t;
    gaps += std::isnan(r.Runoff[t]) && t >= 100;
  }
  const TBandJudgement j = JudgePredictive(r.Runoff, b.Q05, b.Q25, b.Q75, b.Q95, b.Pit, b.Crps, 100);
  EXPECT_GT(gaps, 40u);
  EXPECT_EQ(static_cast<std::size_t>(j.All.Points), 300 - gaps);
  TRecord empty = r;
  std::fill(empty.Runoff.begin(), empty.Runoff.end(), NaN);
  EXPECT_FALSE(SamplePosterior(empty.View(), s, &pool, p, error));
}

}  // namespace
