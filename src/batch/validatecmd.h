// tolvane-batch validate, and the parts of it calibrate --validate shares:
// DATA read from a determination's input file or a table, and the report.
#pragma once

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "batch/batchargs.h"
#include "files/tabledates.h"
#include "files/tableimport.h"
#include "model/engine.h"
#include "model/validation.h"

struct TValidationData {
  std::string Path;  // as named on the command line, made absolute
  std::vector<double> Times, Rains, Runoffs;
  // The potential evaporation, when a PET column was read; empty otherwise.
  std::vector<double> Pets;
  std::string PetColumn;  // as given
  // Made by Oudin's formula at this latitude (set before reading: a model
  // file's, unless the table options give evaporation of their own).
  std::optional<double> OudinLatitude;
  // The air temperature, when a temperature column (or the least and
  // greatest) was read; empty otherwise. The columns as given: set before
  // reading, they are those read unless the table options name others.
  std::vector<double> Temperatures;
  std::string TemperatureColumn, TMinColumn, TMaxColumn;
  std::optional<TRecordDates> Dates;
  int LeftOut = 0;  // rows of a table left out for a missing value
  // An input file of the program, with its text; a table otherwise.
  bool InputFile = false;
  std::string Bytes;
  std::string Title1, Title2;
  TRecordView View() const { return {Times, Rains, Runoffs}; }
  // The first and last date (or time) and the time unit ("day", "hour", or
  // "" for plain time units), as a model file names them.
  std::string First() const;
  std::string Last() const;
  std::string TimeUnit() const;
};

// A period of a table that replaces --from and --to (empty: theirs).
struct TPeriod {
  std::string From, To;
};

// Checks the table options of args for DATA (a table when any is given);
// false with error set, a usage error.
bool CheckDataOptions(const TArgs& args, std::string& error);

// Reads DATA: an input file of a determination, or else a table read with
// the table options of args (period, when given, in place of --from and
// --to); at most ValidationCapacity points. The evaporation and
// temperature columns data holds (a model file's, see TakeModelColumns)
// are read unless the table options name others. Says
// why not on err and returns the exit status when it cannot be taken
// (ExitOk when it can); notes and interpolated values go there too.
// With runoffOptional (simulate) a table needs no runoff column and may be
// of any length.
int ReadValidationData(const TArgs& args, const std::string& path, TValidationData& data,
                       const TPeriod& period = {}, const char* command = "validate",
                       std::ostream& err = std::cerr, bool runoffOptional = false);

// The columns a model file was fitted with (evaporation, or Oudin's
// latitude, and temperature) into data, before it is read.
void TakeModelColumns(const TFittedFile& fitted, TValidationData& data);
// Why a model's extensions cannot run on data (no evaporation, no
// temperature); empty when they can.
std::string ForcingFault(const TExtensions& model, const TValidationData& data);

// Why a model fitted per one time unit cannot run on DATA read per another
// (its alpha, escape rate and so on are per time unit); empty when they
// agree or either is not known.
std::string TimeUnitClash(const std::string& modelPath, const TFittedFile& fitted,
                          const TValidationData& data);

// --warm-up N of args into warmUp (0 when not given); false with error set.
bool GetWarmUp(const TArgs& args, int& warmUp, std::string& error);

// Validates model on data into v; empty, or why it could not.
std::string ValidateOn(const TFittedModel& model, const TValidationData& data, int warmUp,
                       TValidation& v);
// The points of a validation as the CSV table of --table.
std::string ValidationTable(const TValidationData& data, const TValidation& v);

// Validates model on data and prints the report; source says where the
// model came from ("the determination of PATH"). With tablePath the points
// are written there as CSV, with plotPath the hydrograph as a picture
// (PNG or SVG by its extension). Returns the exit status.
// Extras asks for the signatures and a flow duration curve too, and says
// where the warm-up came from.
struct TValidationExtras {
  bool Signatures = false;
  std::string FdcPath;
  std::string WarmUpSaid;  // "the model file's", "--warm-up"; empty: not said
};
int ReportValidation(const TFittedModel& model, const std::string& source,
                     const TValidationData& data, int warmUp, const std::string& tablePath,
                     const std::string& plotPath = "", const TValidationExtras& extras = {});
