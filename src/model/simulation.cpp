/*
 * Runs the fitted store and reservoir cascade over a record point by point. Simulate checks the
 * model, any start state, the time order and the storage before it computes anything, so a run
 * that stops fills no point. TStepper holds the stores in its public State: Inflow gives the
 * liquid input through any snow pack, First sets up a cold first point and Step advances one
 * point. Record copies the state after each point into the result's arrays, and the final State
 * becomes End.
 */
#include "model/simulation.h"

#include <algorithm>
#include <cmath>

#include "base/numformat.h"
#include "model/engine.h"
#include "model/routing.h"
#include "model/snow.h"

namespace {

// The stores while a run goes through its points; the order of every sum
// is the determination's, so that a cold run is its reconstruction.
class TStepper {
public:
  // The cascade's C and the slow store's SlowC are fixed once from delta, the record's last step.
  // Each Step still gets its own d for the escape.
  TStepper(const TFittedModel& model, const TSimulationInput& input, double delta)
      : Model(model), Input(input), C(std::exp(-model.Alpha * delta)), Share(1 - C),
        SlowC(std::exp(-model.Extensions.BaseAlpha * delta)),
        SlowInflow((1 - SlowC) * model.Extensions.BaseShare),
        FullPack(model.Extensions.SnowCover * model.Extensions.SnowYear),
        Bands(SnowBandsOf(model.Extensions)) {}

  // What the pre-reservoir takes at point i: the rain, or what leaves the
  // snow pack (of every band).
  double Inflow(std::size_t i) {
    const TExtensions& e = Model.Extensions;
    if (!e.Snow) return Input.Rain[i];
    if (e.SnowBands <= 0)
      return SnowPoint(e, FullPack, Input.Temperature[i], Input.Rain[i], State.SnowPack,
                       State.SnowThermal, Snowfall, Melt);
    const auto count = static_cast<std::size_t>(Bands.Count);
    // These are sized to the band count on each call, so a cold state gets zeroed bands. SnowPack
    // and SnowThermal then hold the means over the bands.
    State.BandPacks.resize(count);
    State.BandMemories.resize(count);
    const double liquid = SnowBandsPoint(e, Bands, Input.Temperature[i], Input.Rain[i],
                                         State.BandPacks.data(), State.BandMemories.data(),
                                         Snowfall, Melt);
    double pack = 0, memory = 0;
    for (std::size_t k = 0; k < count; ++k) {
      pack += State.BandPacks[k];
      memory += State.BandMemories[k];
    }
    State.SnowPack = pack / Bands.Count;
    State.SnowThermal = memory / Bands.Count;
    return liquid;
  }
  double Snowfall = 0, Melt = 0;  // of the last point

  // The first point of a cold run: no escape, a full or filling store,
  // the cascade's rows from the first runoff.
  double First(double rain, double firstRunoff) {
    const TStoreParameters& s = Model.Store;
    // Example: MaxSto 100, IniSto 10 and rain 30 leave a deficit of 60, a content of 40 and no
    // recharge. Rain of 95 fills the store and recharges 5.
    const double stoDef0 = s.MaxSto - s.IniSto;
    double rech = rain - stoDef0;
    State.Content = s.MaxSto;
    State.Deficit = 0;
    if (rech < 0) {
      State.Deficit = stoDef0 - rain;
      rech = 0;
      State.Content = s.IniSto + rain;
    }
    const TExtensions& e = Model.Extensions;
    double cascadeFirst = firstRunoff;
    if (e.SlowPath) {
      State.Slow = e.BaseShare * firstRunoff;
      // With a slow path, BaseShare of the first runoff starts the slow store and the rest starts
      // the cascade.
      cascadeFirst = (1 - e.BaseShare) * firstRunoff;
    }
    State.Reservoirs.assign(static_cast<std::size_t>(Model.NrOfRes), 0);
    for (std::size_t r = 0; r < State.Reservoirs.size(); ++r)
      State.Reservoirs[r] = r == 0 ? cascadeFirst : C * State.Reservoirs[r - 1];
    return rech;
  }

  // One step of d time units to point i: the store's escape and overflow,
  // then the slow reservoir and the cascade.
  double Step(std::size_t i, double d) {
    const TStoreParameters& s = Model.Store;
    // The escape reads the content before this point's input: MaxSto 100, content 40, MaxEsc 2 and
    // d 1 give 0.8. With evaporation this is scaled by Pet over its mean.
    const double r = State.Content / s.MaxSto;
    const double actEsc = Model.Extensions.Evaporation
                              ? s.MaxEsc * d * r * (Input.Pet[i] / Model.Extensions.PetMean)
                              : s.MaxEsc * d * r;
    // Inflow advances the snow stores, so it runs exactly once per point.
    const double rain = Inflow(i);
    const double before = State.Deficit;
    // Rain first covers the deficit plus the escape, and only the surplus recharges. With a
    // deficit of 60, an escape of 0.8 and rain of 5, the deficit becomes 55.8 and the content
    // 44.2.
    double rech = rain - (before + actEsc);
    const double previous = State.Content;
    State.Content = s.MaxSto;
    State.Deficit = 0;
    if (rech < 0) {
      State.Deficit = before + actEsc - rain;
      rech = 0;
      State.Content = previous - actEsc + rain;
    }
    const TExtensions& e = Model.Extensions;
    double inflow = rech;
    if (e.SlowPath) {
      // The slow store takes BaseShare of the recharge, weighted by 1 - SlowC, and the cascade
      // takes the rest.
      State.Slow = SlowC * State.Slow + SlowInflow * rech;
      inflow = (1 - e.BaseShare) * rech;
    }
    // Each reservoir mixes its old value with its inflow by C and 1 - C, and its new value feeds
    // the next reservoir. The last reservoir is the quick runoff.
    for (double& q : State.Reservoirs) {
      q = C * q + Share * inflow;
      inflow = q;
    }
    return rech;
  }

  TModelState State;

private:
  const TFittedModel& Model;
  const TSimulationInput& Input;
  double C, Share, SlowC, SlowInflow, FullPack;
  TSnowBands Bands;
};

TRunStop CheckModel(const TFittedModel& model, const TSimulationInput& input, std::size_t n) {
  if (model.NrOfRes < 1 || model.NrOfRes > MaxReservoirs) return TRunStop::BadReservoirs;
  if (!(model.Alpha > 0 && std::isfinite(model.Alpha))) return TRunStop::BadAlpha;
  if (!ExtensionsFault(model.Extensions, input.Pet, n, input.Temperature).empty())
    return TRunStop::BadExtensions;
  return TRunStop::None;
}

// The first runoff of a cold start: the first measured one as the runs take
// it (a record that starts in a gap starts from the first after it, as a
// reconstruction does), 0 without one.
double FirstRunoff(const TSimulationInput& input) {
  const double first = CascadeStart(input.Measured);
  // The value is raised to at least MinRunoff. It is 0 when the series is empty or the value
  // CascadeStart gives is not a finite measured one.
  return IsMeasured(first) && std::isfinite(first) && !input.Measured.empty()
             ? std::max(first, MinRunoff)
             : 0;
}

void Record(TSimulation& sim, std::size_t i, double rech, const TStepper& stepper, bool slow) {
  const TModelState& state = stepper.State;
  sim.Recharge[i] = rech;
  // Swe is sized only for a model with snow, so this test also guards Snow and Melt.
  if (!sim.Swe.empty()) {
    sim.Snow[i] = stepper.Snowfall;
    sim.Melt[i] = stepper.Melt;
    sim.Swe[i] = state.SnowPack;
  }
  const double quick = state.Reservoirs.back();
  if (!slow) {
    sim.Calculated[i] = quick;
    return;
  }
  sim.Quick[i] = quick;
  sim.Slow[i] = state.Slow;
  sim.Calculated[i] = quick + state.Slow;
}

}  // namespace

std::string StateFault(const TFittedModel& model, const TModelState& state) {
  if (state.Reservoirs.size() != static_cast<std::size_t>(model.NrOfRes))
    return "the state holds " + std::to_string(state.Reservoirs.size()) +
           " reservoirs, the model " + std::to_string(model.NrOfRes);
  if (!model.Extensions.SlowPath && state.Slow != 0)
    return "the state holds a slow store, the model has no slow path";
  if (!model.Extensions.Snow && (state.SnowPack != 0 || state.SnowThermal != 0))
    return "the state holds a snow store, the model has no snow pack";
  // A snow model with SnowBands of 0 or less expects no band stores.
  const std::size_t bands =
      model.Extensions.Snow ? static_cast<std::size_t>(std::max(model.Extensions.SnowBands, 0)) : 0;
  if (state.BandPacks.size() != bands || state.BandMemories.size() != bands)
    return "the state holds the snow of " + std::to_string(state.BandPacks.size()) +
           " elevation bands, the model " + std::to_string(bands);
  return "";
}

TSimulation Simulate(const TFittedModel& model, const TSimulationInput& input,
                     const TModelState* start) {
  TSimulation sim;
  const std::size_t n = std::min(input.Time.size(), input.Rain.size());
  if ((sim.Stop = CheckModel(model, input, n)) != TRunStop::None) return sim;
  if (start && !StateFault(model, *start).empty()) {
    // Every kind of state fault is reported as BadReservoirs.
    sim.Stop = TRunStop::BadReservoirs;
    return sim;
  }
  TFittedModel taken = model;
  // Only a cold start raises an IniSto of 0; a warm start takes its stores from the state.
  if (!start && taken.Store.IniSto == 0) taken.Store.IniSto = 0.1 * taken.Store.MaxSto;
  sim.Store = taken.Store;
  if (n == 0) return sim;
  // Every time step checked before any is taken: a run stops whole.
  for (std::size_t i = 0; i < n; ++i) {
    // On a warm start the first point is compared with the state's time, and on a cold start with
    // itself. Equal times pass.
    const double before = i > 0 ? input.Time[i - 1] : start ? start->Time : input.Time[0];
    if (input.Time[i] - before < 0) {
      sim.Stop = TRunStop::TimeSequence;
      return sim;
    }
  }
  // A single cold point only goes through First, which does not divide by MaxSto. Step does divide
  // by it.
  if (taken.Store.MaxSto <= 0 && (n > 1 || start)) {
    sim.Stop = TRunStop::NoStorage;
    return sim;
  }
  // Example: times 0, 1, 3 give Delta 2. A warm single point at 5 after a state at 4 gives 1, and
  // a cold single point gives 0.
  sim.Delta = n >= 2 ? input.Time[n - 1] - input.Time[n - 2] : start ? input.Time[0] - start->Time : 0;
  TStepper stepper(taken, input, sim.Delta);
  const bool slow = model.Extensions.SlowPath;
  sim.Recharge.assign(n, 0);
  sim.Calculated.assign(n, 0);
  if (slow) sim.Quick.assign(n, 0), sim.Slow.assign(n, 0);
  if (model.Extensions.Snow) sim.Snow.assign(n, 0), sim.Melt.assign(n, 0), sim.Swe.assign(n, 0);
  std::size_t i = 0;
  if (start) {
    stepper.State = *start;
  } else {
    const double rain = stepper.Inflow(0);
    Record(sim, 0, stepper.First(rain, FirstRunoff(input)), stepper, slow);
    i = 1;
  }
  for (; i < n; ++i) {
    // start is dereferenced only when i is 0, which happens only on a warm start.
    const double d = input.Time[i] - (i > 0 ? input.Time[i - 1] : start->Time);
    Record(sim, i, stepper.Step(i, d), stepper, slow);
  }
  sim.End = std::move(stepper.State);
  // With the last time stamped, a following run can take this state as its start.
  sim.End.Time = input.Time[n - 1];
  return sim;
}
