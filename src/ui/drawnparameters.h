// The parameters a sampling draws, as the Uncertainty tab names them: one
// caption and one value for GLUE's samples and the posterior's draws alike,
// the slow path's and the snow pack's offered only where they were drawn.
#pragma once

#include "base/nan.h"

enum class TDrawn {
  MaxSto, IniSto, MaxEsc, BaseShare, BaseAlpha, SnowFactor, SnowWeight, SnowThreshold,
  Reservoirs, Alpha, ErrorMean, ErrorSigma, ErrorPhi,
};

inline const char* DrawnCaption(TDrawn which) {
  switch (which) {
    case TDrawn::MaxSto: return "Maximum storage (mm)";
    case TDrawn::IniSto: return "Initial storage (mm)";
    case TDrawn::MaxEsc: return "Maximum escape rate (mm per time unit)";
    case TDrawn::BaseShare: return "Share of the slow path";
    case TDrawn::BaseAlpha: return "Slow reaction factor (per time unit)";
    case TDrawn::SnowFactor: return "Degree-day factor (mm per degree C per time unit)";
    case TDrawn::SnowWeight: return "Thermal memory weight of the snow pack";
    case TDrawn::SnowThreshold: return "Rain/snow threshold (degrees C)";
    case TDrawn::Reservoirs: return "Reservoirs";
    case TDrawn::Alpha: return "Alpha (per time unit)";
    case TDrawn::ErrorMean: return "Mean of the residuals (transformed flows)";
    case TDrawn::ErrorSigma: return "Sigma of the residuals (transformed flows)";
    case TDrawn::ErrorPhi: return "Lag-one correlation of the residuals";
  }
  return "";
}

// Whether the sampling drew it: the slow path's with the slow path, the
// pack's with the pack.
inline bool Drawn(TDrawn which, bool slowPath, bool snow) {
  if (which == TDrawn::BaseShare || which == TDrawn::BaseAlpha) return slowPath;
  if (which == TDrawn::SnowFactor || which == TDrawn::SnowWeight || which == TDrawn::SnowThreshold)
    return snow;
  return true;
}

// Its value in a sample of either kind; the error model's only a
// posterior's draw has.
template <class TSample>
double DrawnValue(TDrawn which, const TSample& s) {
  switch (which) {
    case TDrawn::MaxSto: return s.Store.MaxSto;
    case TDrawn::IniSto: return s.Store.IniSto;
    case TDrawn::MaxEsc: return s.Store.MaxEsc;
    case TDrawn::BaseShare: return s.BaseShare;
    case TDrawn::BaseAlpha: return s.BaseAlpha;
    case TDrawn::SnowFactor: return s.SnowPack.SnowFactor;
    case TDrawn::SnowWeight: return s.SnowPack.SnowWeight;
    case TDrawn::SnowThreshold: return s.SnowPack.SnowThreshold;
    case TDrawn::Reservoirs: return static_cast<double>(s.NrOfRes);
    case TDrawn::Alpha: return s.Alpha;
    default: break;
  }
  if constexpr (requires { s.Error; }) {
    if (which == TDrawn::ErrorMean) return s.Error.Mean;
    if (which == TDrawn::ErrorSigma) return s.Error.Sigma;
    if (which == TDrawn::ErrorPhi) return s.Error.Phi;
  }
  return NaN;
}
