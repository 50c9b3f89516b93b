// The calibration as a problem, apart from how it is searched: the record,
// the objective, and the parameters of every model part with their bounds
// and scales. A search moves coordinates in [0, 1], one a parameter; the
// problem turns them into a model setup and judges it by one run. A new
// model part adds a TModelPart (its parameters and how they set a run's
// setup); the search takes it as it is.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/criteria.h"
#include "model/engine.h"
#include "model/modelrun.h"

// A value as the input file's parameter lines hold it, read back.
double StoredParameter(double value);
// The stored value nearest to value within [low, high], stepping by one
// unit in the last place the format keeps (the caller makes sure there is
// such a value).
double StoredWithin(double value, double low, double high);

// The most parameters a problem holds.
inline constexpr std::size_t MaxParameters = 12;
using TCoordinates = std::array<double, MaxParameters>;
// The values of the parameters, in the problem's order.
using TParameterValues = std::array<double, MaxParameters>;

enum class TScale {
  Linear,      // Low + x (High - Low)
  Log,         // Low (High / Low)^x
  Integer,     // Low .. High, each whole number an equal share of x
  LogInteger,  // Low (High / Low)^x rounded to a whole number
};

struct TSearchParameter {
  const char* Name = "";
  double Low = 0, High = 1;
  TScale Scale = TScale::Linear;
  // Low and High are shares of an earlier parameter's value (its index);
  // -1: in the parameter's own unit.
  int Of = -1;
  // Rounded as an input file holds it and kept within its bounds and at
  // or above Least.
  bool Stored = false;
  double Least = 0;
  // The coordinate at which the part is switched off (the designed model
  // again); the narrower search holds it there. None: always on.
  std::optional<double> Off{};
  // At Off this one switches the whole part off; the others' Off matter
  // not then.
  bool Switch = false;
};

struct TModelPart {
  const char* Name = "";
  std::vector<TSearchParameter> Parameters;
  // The part's values, in its order, into a run's setup.
  std::function<void(std::span<const double> values, TModelSetup& setup)> Apply;
  // And back: the part's values of a setup.
  std::function<void(const TModelSetup& setup, std::span<double> values)> Read;
  // The whole determination chooses these at the end (the cascade's
  // reservoirs and alpha): confirmed stores differ only in the others.
  bool Determined = false;
};

// The designed store: maximum storage on a log scale within the bounds,
// initial storage a share of it, escape rate a share of its tenth.
TModelPart StorePart(double maxStoLow, double maxStoHigh);
// The slow path: its share over 0..1 (off at 0), its reaction factor on a
// log scale.
TModelPart SlowPathPart();
// The snow pack of a record's temperature and precipitation (kept by the
// caller), pointsPerYear points a year: its degree-day factor over
// 0..factorHigh (off at 0: no pack), its memory weight over 0..1, its
// threshold over SnowThresholdLow..High; the transition as defaults has it.
// The pack's cover is measured against the record's snowfall as each
// threshold splits it.
TModelPart SnowPart(std::span<const double> temperature, std::span<const double> precipitation,
                    double pointsPerYear, double factorHigh, const TExtensions& defaults);
// The cascade: reservoirs 1..5 and alpha among the determination's
// candidates on a log scale.
TModelPart CascadePart();

class TCalibrationProblem {
public:
  // record, pet and temperature kept by the caller while the problem
  // lives; pet empty: the designed escape; temperature empty: no snow pack.
  // The objective leaves out the first warmUp points.
  TCalibrationProblem(const TRecordView& record, std::span<const double> pet,
                      TCriterion objective, int warmUp, std::span<const double> temperature = {});
  // The objective holds a view of the prepared record: not copied.
  TCalibrationProblem(const TCalibrationProblem&) = delete;
  TCalibrationProblem& operator=(const TCalibrationProblem&) = delete;

  // The parts in order; their parameters follow one another.
  void Add(const TModelPart& part);
  std::size_t Dims() const { return Count; }
  const TSearchParameter& Parameter(std::size_t i) const { return Flat[i]; }
  const std::vector<TModelPart>& Parts() const { return PartList; }
  // Whether the determination chooses parameter i at the end.
  bool IsDetermined(std::size_t i) const { return PartList[PartOf[i]].Determined; }

  // The values at coordinates, each within its bounds as the earlier ones
  // set them.
  TParameterValues ValuesAt(const TCoordinates& x) const;
  // Back from values to coordinates (of a value within its bounds).
  TCoordinates CoordinatesOf(const TParameterValues& values) const;
  // The run's setup of values: the evaporation of the record, every part's.
  TModelSetup SetupOf(const TParameterValues& values) const;
  // The values of a setup, each part's read back.
  TParameterValues ValuesOf(const TModelSetup& setup) const;
  // Values with the determined parts' set to their lowest: the key of a
  // store among candidates.
  TParameterValues UndeterminedOf(TParameterValues values) const;

  // Whether a run of setup can be made: its parameters checked each time,
  // the record's evaporation and temperature once, when the problem was made.
  bool CanRun(const TModelSetup& setup) const;

  // The objective of one run of values (minus infinity when the run
  // cannot be made or gives no number); calculated is the caller's scratch.
  double Judge(const TParameterValues& values, std::vector<double>& calculated) const;

  // The objective of a calculated series of every point (the warm-up left
  // out), as CriterionOf gives it.
  double ObjectiveOf(std::span<const double> calculated) const;

  // What the pre-reservoir takes in a run of setup: the record's rain, or
  // what leaves the snow pack (into scratch).
  std::span<const double> Inflow(const TModelSetup& setup, std::vector<double>& scratch) const;

  const TRecordView& Record() const { return View; }
  const TRunRecord& Prepared() const { return Runs; }
  std::span<const double> Pet() const { return PetSeries; }
  std::span<const double> Temperature() const { return TemperatureSeries; }
  double PetMean() const { return Mean; }
  TCriterion Objective() const { return Criterion; }
  int WarmUp() const { return Skip; }

private:
  TRecordView View;
  std::span<const double> PetSeries;
  std::span<const double> TemperatureSeries;
  double Mean = 0;
  bool PetFits = false, TemperatureFits = false;
  TRunRecord Runs;
  TCriterion Criterion;
  int Skip = 0;
  TCriterionAgainst Against;
  std::vector<TModelPart> PartList;
  std::vector<TSearchParameter> Flat;
  std::vector<std::size_t> PartOf;
  std::size_t Count = 0;
};
