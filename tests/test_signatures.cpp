// The signatures against values worked out by hand on small series.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "files/tabledates.h"
#include "model/signatures.h"

namespace {

double Of(const TSignatureValues& v, TSignature s) { return v[static_cast<std::size_t>(s)]; }

// q = 1 3 2 0 10 4 a day, rain 2 a day: sorted 0 1 2 3 4 10, so the
// quantiles lie at p (n - 1) = 5 p between them.
TEST(Signatures, WorkedByHand) {
  const std::vector<double> q{1, 3, 2, 0, 10, 4}, rain(6, 2);
  const TSignatureValues v = SignaturesOf({q, rain});
  const struct {
    TSignature Id;
    double Expected;
  } cases[] = {
      {TSignature::MeanFlow, 20.0 / 6},
      {TSignature::RunoffRatio, 20.0 / 12},
      {TSignature::Q5, 0.25},                                // 0 + 0.25 (1 - 0)
      {TSignature::Q95, 8.5},                                // 4 + 0.75 (10 - 4)
      {TSignature::FdcSlope, std::log(3.3 / 1.65) / 0.33},   // Q66 3.3, Q33 1.65
      {TSignature::HighFlowFrequency, 0},                    // none above 9 x 2.5
      {TSignature::HighFlowDuration, 0},
      {TSignature::LowFlowFrequency, 365.25 / 6},            // one below 0.2 x 3.33
      {TSignature::LowFlowDuration, 1},
      {TSignature::ZeroFlowShare, 1.0 / 6},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Of(v, c.Id), c.Expected, 1e-12) << Signatures[static_cast<std::size_t>(c.Id)].Key;
  EXPECT_TRUE(std::isnan(Of(v, TSignature::HalfFlowDate)));  // no dates
  EXPECT_NE(SignatureLines(v).find("mean half-flow date: none\n"), std::string::npos) << SignatureLines(v);

  // Two days above 9 x the median 1, in one spell, over 10 days.
  const std::vector<double> flood{1, 1, 1, 1, 20, 30, 1, 1, 1, 1};
  const TSignatureValues f = SignaturesOf({flood, flood});
  EXPECT_NEAR(Of(f, TSignature::HighFlowFrequency), 2 / (10 / 365.25), 1e-9);
  EXPECT_EQ(Of(f, TSignature::HighFlowDuration), 2);
  EXPECT_EQ(Of(f, TSignature::RunoffRatio), 1);
}

// One pass by hand: quick = 0.925 quick + 0.9625 (q - q before), held in
// 0..q, the baseflow the rest; a steady flow is baseflow whole.
TEST(Signatures, LyneHollickByHand) {
  const std::vector<double> q{1, 3, 2, 0, 10, 4};
  const std::vector<double> expected{1, 1.075, 1.181875, 0, 0.375, 0.871875};
  const std::vector<double> base = LyneHollickBaseflow(q, 0.925, 1);
  for (std::size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(base[i], expected[i], 1e-12) << i;
  const std::vector<double> steady(50, 2.5);
  EXPECT_EQ(Of(SignaturesOf({steady, steady}), TSignature::BaseflowIndex), 1);
  // Each pass keeps at most what the one before left: three passes leave
  // less than the one pass's 4.50375 of 20.
  const double bfi = Of(SignaturesOf({q, q}), TSignature::BaseflowIndex);
  EXPECT_LT(bfi, 4.50375 / 20);
  EXPECT_GT(bfi, 0);
  // The same flows by the hour, each day's value 24 times: the baseflow
  // index of the days (with a day's 0.925 it was twice as high).
  std::vector<double> days, hours;
  for (int d = 0; d < 300; ++d) days.push_back(1 + (d % 37 == 5 ? 20.0 : d % 37 == 6 ? 8 : 0) + 0.5 * (d % 11 == 0));
  for (double x : days) hours.insert(hours.end(), 24, x);
  TSignatureInput byHour{hours, hours};
  byHour.StepDays = 1.0 / 24;
  EXPECT_NEAR(Of(SignaturesOf(byHour), TSignature::BaseflowIndex),
              Of(SignaturesOf({days, days}), TSignature::BaseflowIndex), 0.005);
}

// Only complete water years count: a steady year reaches half on day 182
// after 1 October; a flood on day 10 brings it there.
TEST(Signatures, HalfFlowDateOfCompleteWaterYears) {
  const double start = static_cast<double>(TableDateOf(2000, 9, 29)->Seconds);
  std::vector<double> seconds, q;
  for (int i = 0; i < 369; ++i) seconds.push_back(start + 86400.0 * i), q.push_back(1);
  EXPECT_EQ(Of(SignaturesOf({q, q, 1, seconds}), TSignature::HalfFlowDate), 182);
  q[12] = 1000;  // 2000-10-11
  EXPECT_EQ(Of(SignaturesOf({q, q, 1, seconds}), TSignature::HalfFlowDate), 10);
  EXPECT_TRUE(std::isnan(Of(SignaturesOf({std::span(q).first(300), q, 1, seconds}),
                            TSignature::HalfFlowDate)));
  const TDurationCurve curve = DurationCurveOf(std::vector<double>{2, 5, 1, 4});
  EXPECT_EQ(curve.Flow, (std::vector<double>{5, 4, 2, 1}));
  EXPECT_EQ(curve.Exceedance, (std::vector<double>{0.125, 0.375, 0.625, 0.875}));
}

}  // namespace
