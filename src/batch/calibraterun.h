// The parts of a calibration that calibrate and regional share: the checks
// of a record before the search and the model file of the best fit.
// Nothing here prints: messages are returned.
#pragma once

#include <string>

#include "batch/validatecmd.h"
#include "files/modelfile.h"
#include "model/calibration.h"

// Why data's potential evaporation cannot drive the escape (none read, or
// 0 throughout); empty when it can.
std::string EvaporationFault(const TValidationData& data);

// Why data cannot be calibrated: its determination with the parameters own
// stops (a missing fit does not count), or warmUp leaves no points; empty
// when it can.
std::string RecordFault(const TValidationData& data, const TStoreParameters& own, int warmUp);

// The snow pack, when asked for, into settings: searched when data has a
// temperature; without one a note on err says it is left out (so a record
// with no temperature fits as it always did).
void SetSnow(bool asked, const TValidationData& data, TCalibrationSettings& settings,
             std::ostream& err);

// The model file of a calibration's best fit of data.
TModelFile ModelFileOf(const TCalibrationPoint& best, TObjective objective, int warmUp,
                       const TValidationData& data);
// The state of every store at the end of data, run from its start as the
// calibration ran it, into the model file.
void KeepEndState(TModelFile& m, const TValidationData& data);
// The keys of the parameters best left on a bound of their range.
void KeepOnBound(TModelFile& m, const TCalibrationPoint& best, const TCalibrationSettings& settings);
