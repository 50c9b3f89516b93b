/*
 * Checks a record before a calibration and builds the model file of its best fit, returning
 * messages or writing them to a given stream. EvaporationFault and RecordFault give empty text
 * when the record can be taken, and SetSnow fills the snow part of the settings. ModelFileOf,
 * KeepEndState and KeepOnBound then fill a model file one after another from the best point and
 * the record.
 */
#include "batch/calibraterun.h"

#include <iostream>

#include "model/onbound.h"
#include "model/routing.h"
#include "model/simulation.h"
#include "model/snow.h"
#include "model/validation.h"

std::string EvaporationFault(const TValidationData& data) {
  if (data.Pets.empty())
    return data.Path + ": --pet-column needs DATA as a table: an input file holds no "
                       "potential evaporation";
  // Written as a negation so that a mean which is not a number is refused too.
  if (!(PetMeanOf(data.Pets) > 0))
    return data.Path + ": the potential evaporation is 0 throughout: the escape cannot "
                       "follow it (leave out --pet-column)";
  return "";
}

std::string RecordFault(const TValidationData& data, const TStoreParameters& own, int warmUp) {
  // A stopping determination is reported before the warm-up is checked.
  if (const TRunStop stop = RecordStop(data.View(), own); stop != TRunStop::None)
    return DeterminationStopText(stop);
  if (const std::string why = CheckWarmUp(warmUp, static_cast<int>(data.Times.size())); !why.empty())
    return data.Path + ": " + why;
  return "";
}

void SetSnow(bool asked, const TValidationData& data, TCalibrationSettings& settings,
             std::ostream& err) {
  if (!asked) return;
  if (data.Temperatures.empty()) {
    err << data.Path << ": no temperature column read (--temperature-column, or "
                 "--tmin-column and --tmax-column): the snow pack is left out\n";
    return;
  }
  settings.Snow = true;
  settings.Temperature = data.Temperatures;
  // The degree-day factor is per time unit of the record.
  const bool hourly = data.TimeUnit() == "hour";
  // Only a record in hours counts 24 points a day; every other time unit counts one point a day.
  // The top of the snow factor follows from that count.
  settings.PointsPerYear = hourly ? DaysPerYear * 24 : DaysPerYear;
  settings.SnowFactorTop = SnowFactorTopFor(settings.PointsPerYear);
}

TModelFile ModelFileOf(const TCalibrationPoint& best, TObjective objective, int warmUp,
                       const TValidationData& data) {
  TModelFile m = FittedModelFile(best, objective, warmUp);
  m.TimeUnit = data.TimeUnit();
  m.First = data.First();
  m.Last = data.Last();
  m.Points = static_cast<int>(data.Times.size());
  m.Source = data.Path;
  m.Pet = data.PetColumn;
  if (best.Extensions.Evaporation) m.OudinLatitude = data.OudinLatitude;
  // The temperature columns are kept when snow or a set Oudin latitude needs them.
  if (best.Extensions.Snow || m.OudinLatitude) {
    m.Temperature = data.TemperatureColumn;
    m.TMin = data.TMinColumn;
    m.TMax = data.TMaxColumn;
  }
  return m;
}

void KeepEndState(TModelFile& m, const TValidationData& data) {
  const TFittedModel model{m.Store, m.Reservoirs, m.Alpha, m.Extensions};
  TSimulation sim =
      Simulate(model, {data.Times, data.Rains, data.Pets, data.Runoffs, data.Temperatures});
  // A failed run or an empty record leaves the model file's state as it was. Otherwise the end
  // state is stamped with the record's last time.
  if (!sim.Ok() || data.Times.empty()) return;
  sim.End.When = data.Last();
  m.State = std::move(sim.End);
}

void KeepOnBound(TModelFile& m, const TCalibrationPoint& best, const TCalibrationSettings& settings) {
  for (const TOnBound& on : ParametersOnBound(best, settings)) m.OnBound.push_back(on.Key);
}
