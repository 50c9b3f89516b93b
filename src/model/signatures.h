// Hydrological signatures: the figures large-sample studies describe a
// catchment's runoff by (those of the CAMELS data sets, Addor et al. 2018),
// of the measured and of the calculated runoff, so that a model is judged
// by the regime it makes and not by one criterion alone. Like the
// criteria, each is a row of one table; printing and columns go through it.
#pragma once

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

enum class TSignature {
  MeanFlow, RunoffRatio, BaseflowIndex, FdcSlope, Q5, Q95, HighFlowFrequency,
  HighFlowDuration, LowFlowFrequency, LowFlowDuration, ZeroFlowShare, HalfFlowDate
};

struct TSignatureInfo {
  TSignature Id;
  const char* Key;   // in tables and summaries
  const char* Name;  // in reports
  const char* Unit;  // after the value; "" for none
};

inline constexpr std::array<TSignatureInfo, 12> Signatures = {{
    {TSignature::MeanFlow, "q_mean", "mean flow", "mm per time unit"},
    {TSignature::RunoffRatio, "runoff_ratio", "runoff ratio", ""},
    {TSignature::BaseflowIndex, "baseflow_index", "baseflow index", ""},
    {TSignature::FdcSlope, "slope_fdc", "slope of the flow duration curve", ""},
    {TSignature::Q5, "q5", "Q5", "mm per time unit"},
    {TSignature::Q95, "q95", "Q95", "mm per time unit"},
    {TSignature::HighFlowFrequency, "high_q_freq", "high-flow frequency", "steps per year"},
    {TSignature::HighFlowDuration, "high_q_dur", "high-flow duration", "steps"},
    {TSignature::LowFlowFrequency, "low_q_freq", "low-flow frequency", "steps per year"},
    {TSignature::LowFlowDuration, "low_q_dur", "low-flow duration", "steps"},
    {TSignature::ZeroFlowShare, "zero_q_freq", "zero-flow share", ""},
    {TSignature::HalfFlowDate, "hfd_mean", "mean half-flow date", "days after 1 October"},
}};

using TSignatureValues = std::array<double, Signatures.size()>;

// The record the signatures are made of: the runoff and the rain of the
// judged points, one time step throughout.
struct TSignatureInput {
  std::span<const double> Runoff, Rain;
  // The length of the time step in days (1 for a daily record, 1/24 for an
  // hourly one): the frequencies are per year of 365.25 days.
  double StepDays = 1;
  // The date of each point as seconds since 1970-01-01: the day it falls
  // on is the day of its value. Without dates there is no half-flow date.
  std::span<const double> Seconds{};
};

// Every signature; NaN where one does not exist (no rain, no water year
// complete, a flow duration curve through 0).
TSignatureValues SignaturesOf(const TSignatureInput& input);

// The baseflow of the Lyne-Hollick filter with alpha 0.925 (of a daily
// record; a step of d days takes 0.925^d) in three passes
// (forward, backward, forward), each pass filtering the baseflow of the
// one before, the quick flow held within 0 and the flow.
inline constexpr double BaseflowAlpha = 0.925;
inline constexpr int BaseflowPasses = 3;
// The filter's alpha for a step of stepDays days: a shorter step carries
// over more, so that the same flows by the hour have the day's baseflow.
inline double BaseflowAlphaFor(double stepDays) { return std::pow(BaseflowAlpha, stepDays); }
std::vector<double> LyneHollickBaseflow(std::span<const double> flow,
                                        double alpha = BaseflowAlpha,
                                        int passes = BaseflowPasses);

// The p quantile (0..1) by linear interpolation between the order
// statistics (the common default: position p (n - 1) from the least).
double QuantileOf(std::span<const double> values, double p);

// (calculated - measured) / measured; NaN when measured is 0 or no number.
double RelativeError(double calculated, double measured);

// The flow duration curve: the flows from the highest down and the share
// of the time each is exceeded, (rank - 0.5) / n (Hazen).
struct TDurationCurve {
  std::vector<double> Exceedance, Flow;
};
TDurationCurve DurationCurveOf(std::span<const double> flow);

// A table of the signatures of measured and calculated runoff with their
// relative errors, one line each, for a report.
std::string SignatureLines(const TSignatureValues& measured, const TSignatureValues& calculated);
// The same of the calculated runoff alone.
std::string SignatureLines(const TSignatureValues& calculated);
