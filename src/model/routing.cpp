#include "model/routing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/engine.h"

TPreReservoirOutcome RoutePreReservoir(std::span<const double> time, std::span<const double> rain,
                                       const TStoreParameters& store, TRouteVariant variant,
                                       std::span<double> rech, std::span<const double> pet,
                                       double petMean) {
  TPreReservoirOutcome outcome;
  const std::size_t n = std::min({time.size(), rain.size(), rech.size()});
  if (n == 0) return outcome;
  const bool analysis = variant == TRouteVariant::Analysis;
  // Storage and deficit of the point before: all the step needs.
  const TPreReservoirStart first = FirstPreReservoirPoint(store, rain[0]);
  rech[0] = first.Rech;
  double actSto = first.ActSto, stoDef = first.StoDef;

  for (std::size_t i = 1; i < n; ++i) {
    const double d = time[i] - time[i - 1];
    outcome.LastStep = d;
    outcome.HasStep = true;
    if (analysis ? d < 0 : d <= 0) {
      outcome.Stop = TRouteStop::TimeSequence;
      outcome.At = i;
      return outcome;
    }
    outcome.StorageChecked = true;
    if (store.MaxSto <= 0) {
      outcome.Stop = TRouteStop::NoStorage;
      outcome.At = i;
      return outcome;
    }
    const double r = actSto / store.MaxSto;
    // The ratio first, so that a PET equal to its mean gives the design's
    // escape to the last bit.
    const double actEsc =
        pet.empty() ? store.MaxEsc * d * r : store.MaxEsc * d * r * (pet[i] / petMean);
    const double before = stoDef;
    stoDef = before + actEsc;
    rech[i] = rain[i] - stoDef;
    const double previous = actSto;
    actSto = store.MaxSto;
    stoDef = 0;
    if (rech[i] < 0) {
      stoDef = before + actEsc - rain[i];
      rech[i] = 0;
      actSto = previous - actEsc + rain[i];
    }
  }
  return outcome;
}

double PetMeanOf(std::span<const double> pet) {
  if (pet.empty()) return 0;
  double sum = 0;
  for (double value : pet) sum += value;
  return sum / static_cast<double>(pet.size());
}

double PetMeanFor(double given, std::span<const double> pet, std::size_t n) {
  return given > 0 ? given : PetMeanOf(pet.first(std::min(n, pet.size())));
}

void RouteSlowPath(double share, double alpha, double delta, std::span<const double> measured,
                   std::span<const double> rech, std::span<double> slow, std::span<double> quick,
                   std::span<double> target) {
  const std::size_t n = std::min({measured.size(), rech.size(), slow.size(), quick.size(), target.size()});
  if (n == 0) return;
  const double c = std::exp(-alpha * delta);
  const double inflow = (1 - c) * share;
  const double first = CascadeStart(measured.first(n));
  slow[0] = share * first;
  quick[0] = (1 - share) * first;
  target[0] = IsMeasured(measured[0]) ? quick[0] : measured[0];
  // The slow store's last value in a register: the series may overlap for
  // all the compiler knows, and a value read back from memory would lengthen
  // every step's chain.
  double last = slow[0];
  for (std::size_t t = 1; t < n; ++t) {
    last = c * last + inflow * rech[t];
    slow[t] = last;
    quick[t] = (1 - share) * rech[t];
    target[t] = measured[t] - last;
  }
}

namespace {

// Points outside, reservoirs inside, the last values in registers: the
// reservoirs' chains of dependent steps overlap instead of following one
// another. Every value is computed exactly as row by row.
template <std::size_t R>
void CascadeInterleaved(double c, double share, const double* rech, std::size_t points,
                        double* const* rows) {
  double last[R];
  for (std::size_t r = 0; r < R; ++r) last[r] = rows[r][0];
  for (std::size_t t = 1; t < points; ++t) {
    double in = rech[t];
    for (std::size_t r = 0; r < R; ++r) {
      last[r] = c * last[r] + share * in;
      rows[r][t] = last[r];
      in = last[r];
    }
  }
}

}  // namespace

void RouteCascadeRows(double alpha, double delta, double firstRunoff, std::span<const double> rech,
                      std::span<double* const> rows) {
  const double c = std::exp(-alpha * delta);
  const double share = 1 - c;
  const std::size_t points = rech.size();
  if (points == 0 || rows.empty()) return;
  // Each value needs only the one before it in its row and the one above it
  // in its column.
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r][0] = r == 0 ? firstRunoff : c * rows[r - 1][0];
  switch (rows.size()) {
    case 1: return CascadeInterleaved<1>(c, share, rech.data(), points, rows.data());
    case 2: return CascadeInterleaved<2>(c, share, rech.data(), points, rows.data());
    case 3: return CascadeInterleaved<3>(c, share, rech.data(), points, rows.data());
    case 4: return CascadeInterleaved<4>(c, share, rech.data(), points, rows.data());
    case 5: return CascadeInterleaved<5>(c, share, rech.data(), points, rows.data());
    default: break;
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double* inflow = r == 0 ? rech.data() : rows[r - 1];
    for (std::size_t t = 1; t < points; ++t) rows[r][t] = c * rows[r][t - 1] + share * inflow[t];
  }
}

double CascadeStart(std::span<const double> measured) {
  const auto first = std::find_if(measured.begin(), measured.end(), IsMeasured);
  return first == measured.end() ? 0 : *first;
}

double SeriesRange(const double* series, int n) {
  if (n < 1) return 0;
  const auto [lo, hi] = std::minmax_element(series + 1, series + n + 1);
  return *hi - *lo;
}
