#include "model/modelrun.h"

#include <algorithm>
#include <cmath>

#include "model/engine.h"
#include "model/routing.h"
#include "model/snow.h"

TRunRecord::TRunRecord(const TRecordView& record, std::span<const double> pet, double petMean,
                       std::span<const double> temperature)
    : Points(record.Size()), Pet(!pet.empty()), Temperatures(!temperature.empty()), Mean(petMean) {
  Block.assign((Temperatures ? 5 : 4) * Points, 0);
  double* steps = Block.data();
  double* rain = steps + Points;
  double* ratio = rain + Points;
  double* measured = ratio + Points;
  for (std::size_t i = 0; i < Points; ++i) {
    steps[i] = i > 0 ? record.Time[i] - record.Time[i - 1] : 0;
    if (i > 0 && steps[i] < 0 && Fault == TRunStop::None) Fault = TRunStop::TimeSequence;
    rain[i] = record.Rain[i];
    // The ratio first, as the routing takes it.
    ratio[i] = Pet && i < pet.size() ? pet[i] / petMean : 1;
    measured[i] = std::max(record.Runoff[i], MinRunoff);
    if (Temperatures) measured[Points + i] = i < temperature.size() ? temperature[i] : 0;
  }
  if (Points >= 2) LastStep = steps[Points - 1];
}

namespace {

// The run's state between two points.
struct TState {
  double ActSto, StoDef;
  double Slow;
  double Run[MaxReservoirs];
};

// The factors that stay the same at every point.
struct TFactors {
  double MaxSto, MaxEsc;
  double C, Share;                 // of the cascade
  double SlowC, SlowIn, QuickShare;  // of the slow path
};

// The first point: no escape yet; the cascade starts from the measured
// runoff (its quick share with the slow path).
template <int N, bool SlowPath>
double First(const TRunRecord& record, const double* rains, const TModelSetup& s, const TFactors& f,
             TState& state) {
  const double rain = rains[0], measured = record.Measured()[0];
  const double stoDef0 = s.Store.MaxSto - s.Store.IniSto;
  state.ActSto = s.Store.MaxSto;
  state.StoDef = 0;
  if (rain - stoDef0 < 0) {
    state.StoDef = stoDef0 - rain;
    state.ActSto = s.Store.IniSto + rain;
  }
  const double share = s.Extensions.BaseShare;
  state.Slow = SlowPath ? share * measured : 0;
  state.Run[0] = SlowPath ? (1 - share) * measured : measured;
  for (int r = 1; r < N; ++r) state.Run[r] = f.C * state.Run[r - 1];
  return SlowPath ? state.Run[N - 1] + state.Slow : state.Run[N - 1];
}

// Every later point in one pass: the same operations in the same order as
// the routines of the engine, so the same values to the last bit.
template <int N, bool SlowPath, bool Pet>
void Later(const TRunRecord& record, const double* rains, const TFactors& f, TState& state,
           double* calculated) {
  const std::size_t n = record.Size();
  const double* steps = record.Steps().data();
  const double* ratios = record.PetRatio().data();
  double actSto = state.ActSto, stoDef = state.StoDef, slow = state.Slow;
  double run[MaxReservoirs];
  for (int r = 0; r < N; ++r) run[r] = state.Run[r];
  for (std::size_t i = 1; i < n; ++i) {
    const double d = steps[i], rain = rains[i];
    const double ratio = actSto / f.MaxSto;
    const double actEsc = Pet ? f.MaxEsc * d * ratio * ratios[i] : f.MaxEsc * d * ratio;
    double rech = rain - (stoDef + actEsc);
    if (rech < 0) {
      stoDef = stoDef + actEsc - rain;
      actSto = actSto - actEsc + rain;
      rech = 0;
    } else {
      stoDef = 0;
      actSto = f.MaxSto;
    }
    double in = rech;
    if constexpr (SlowPath) {
      slow = f.SlowC * slow + f.SlowIn * rech;
      in = f.QuickShare * rech;
    }
#pragma GCC unroll 5
    for (int r = 0; r < N; ++r) {
      run[r] = f.C * run[r] + f.Share * in;
      in = run[r];
    }
    calculated[i] = SlowPath ? run[N - 1] + slow : run[N - 1];
  }
}

template <int N, bool SlowPath, bool Pet>
void RunWith(const TRunRecord& record, const double* rains, const TModelSetup& s,
             const TFactors& f, double* calculated) {
  TState state{};
  // rains may be calculated itself: each point is read before it is written.
  calculated[0] = First<N, SlowPath>(record, rains, s, f, state);
  Later<N, SlowPath, Pet>(record, rains, f, state, calculated);
}

template <int N>
void RunReservoirs(const TRunRecord& record, const double* rains, const TModelSetup& s,
                   const TFactors& f, double* calculated) {
  const bool slow = s.Extensions.SlowPath, pet = record.HasPet();
  if (slow && pet) RunWith<N, true, true>(record, rains, s, f, calculated);
  if (slow && !pet) RunWith<N, true, false>(record, rains, s, f, calculated);
  if (!slow && pet) RunWith<N, false, true>(record, rains, s, f, calculated);
  if (!slow && !pet) RunWith<N, false, false>(record, rains, s, f, calculated);
}

}  // namespace

bool RunModel(const TRunRecord& record, const TModelSetup& setup, std::span<double> calculated) {
  const std::size_t n = record.Size();
  if (n == 0 || calculated.size() < n || record.Stop() != TRunStop::None) return false;
  if (setup.NrOfRes < 1 || setup.NrOfRes > MaxReservoirs) return false;
  if (n >= 2 && !(setup.Store.MaxSto > 0)) return false;
  if (setup.Extensions.Snow && record.Temperature().size() < n) return false;
  TModelSetup s = setup;
  if (s.Store.IniSto == 0) s.Store.IniSto = 0.1 * s.Store.MaxSto;
  TFactors f{};
  f.MaxSto = s.Store.MaxSto;
  f.MaxEsc = s.Store.MaxEsc;
  f.C = std::exp(-s.Alpha * record.Delta());
  f.Share = 1 - f.C;
  if (s.Extensions.SlowPath) {
    f.SlowC = std::exp(-s.Extensions.BaseAlpha * record.Delta());
    f.SlowIn = (1 - f.SlowC) * s.Extensions.BaseShare;
    f.QuickShare = 1 - s.Extensions.BaseShare;
  }
  double* out = calculated.data();
  // The pre-reservoir takes what leaves the snow pack, held in calculated.
  const double* rains = record.Rain().data();
  if (s.Extensions.Snow) {
    RouteSnow(s.Extensions, record.Temperature(), record.Rain(), calculated.first(n));
    rains = out;
  }
  switch (s.NrOfRes) {
    case 1: RunReservoirs<1>(record, rains, s, f, out); break;
    case 2: RunReservoirs<2>(record, rains, s, f, out); break;
    case 3: RunReservoirs<3>(record, rains, s, f, out); break;
    case 4: RunReservoirs<4>(record, rains, s, f, out); break;
    default: RunReservoirs<5>(record, rains, s, f, out); break;
  }
  return true;
}
