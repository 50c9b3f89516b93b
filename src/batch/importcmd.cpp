// tolvane-batch import: a table of a spreadsheet turned into an input file,
// through the checks of the input sheet's fields. The table itself is read
// by the files layer's reader, which the window's import shares.
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/numformat.h"
#include "base/numparse.h"
#include "batch/batchargs.h"
#include "batch/commands.h"
#include "batch/consoledialogs.h"
#include "batch/tableargs.h"
#include "batch/validatecmd.h"
#include "dm/dmquorell.h"
#include "files/filepaths.h"
#include "files/parameterranges.h"
#include "files/tableimport.h"
#include "graphs/quorellutils.h"
#include "sheet/fieldchecks.h"
#include "sheet/sheetseries.h"

namespace {

// The parameters within their physical range, as given and as the input
// file holds them (two decimals from 1 on, three below).
std::string ParameterFault(const TArgs& args, bool analysis) {
  std::vector<TParameter> given{TParameter::MaxStorage, TParameter::InitialStorage,
                                TParameter::MaxEscape};
  if (!analysis) given.insert(given.end(), {TParameter::Reservoirs, TParameter::Alpha,
                                            TParameter::InitialRunoff});
  for (const TParameter p : given) {
    const TParameterRange& range = RangeOf(p);
    const std::string& text = args.Options.at(range.Option);
    const double value = *ParseReal(text);
    const double decimals = std::fabs(value) >= 1 ? 100 : 1000;
    const double stored = std::round(value * decimals) / decimals;
    if (const std::string why = RangeFault(p, value); !why.empty())
      return std::string(range.Option) + " " + why;
    if (const std::string why = RangeFault(p, stored); !why.empty())
      return std::string(range.Option) + " " + text + ": an input file holds it as " +
             FormatGeneral(stored, '.') + " (" + (decimals == 100 ? "two" : "three") +
             " decimals), and " + why;
  }
  return "";
}

// What import is asked for: the table's options and the parameters.
struct TImportRequest {
  bool Analysis = false;
  TTableImportOptions Table;
  int Reservoirs = 0;
  std::optional<double> MaxSto, IniSto, MaxEsc, Alpha, RunIni;
};

// The options read into r and checked as the input sheet checks its
// fields; the text of a usage error otherwise.
std::string ReadImportOptions(const TArgs& args, TImportRequest& r) {
  const std::string option = OptionOr(args, "--option", "");
  if (option != "determine" && option != "predict") return "--option must be determine or predict";
  r.Analysis = option == "determine";
  const bool analysis = r.Analysis;
  std::string error;
  if (!GetTableOptions(args, analysis,
                       analysis ? "--runoff-column N is needed to determine the model" : "",
                       r.Table, error) ||
      !GetInt(args, "--reservoirs", r.Reservoirs, error) ||
      !GetReal(args, "--max-storage", r.MaxSto, error) ||
      !GetReal(args, "--initial-storage", r.IniSto, error) ||
      !GetReal(args, "--max-escape", r.MaxEsc, error) || !GetReal(args, "--alpha", r.Alpha, error) ||
      !GetReal(args, "--initial-runoff", r.RunIni, error))
    return error;
  if (!r.MaxSto || !r.IniSto || !r.MaxEsc)
    return "--max-storage, --initial-storage and --max-escape are needed";
  if (!analysis) {
    if (!r.Alpha || !r.RunIni || !args.Options.count("--reservoirs"))
      return "a prediction needs --reservoirs, --alpha and --initial-runoff";
    if (r.Reservoirs < 1 || r.Reservoirs > MaxReservoirs) return "--reservoirs must be 1 to 5";
  }
  // The checks of the input sheet's fields: what the sheet would answer
  // with a message is refused. (The sheet also holds the escape rate to a
  // tenth of the maximum storage without a word; the values given here are
  // taken as they are.)
  const std::string& maxStoText = args.Options.at("--max-storage");
  std::vector<std::pair<TSheetField, const char*>> fields = {
      {TSheetField::MaxStorage, "--max-storage"},
      {TSheetField::InitialStorage, "--initial-storage"},
      {TSheetField::EscapeRate, "--max-escape"}};
  if (!analysis) fields.push_back({TSheetField::InitialRunoff, "--initial-runoff"});
  for (const auto& [field, name] : fields) {
    const TFieldCheck check = CheckField(field, args.Options.at(name), maxStoText, '.');
    if (!check.Messages.empty()) return check.Messages.front();
  }
  return ParameterFault(args, analysis);
}

// The table read and checked for the option's sheet; ExitOk to go on.
int ReadTable(const std::string& csvPath, TImportRequest& r, TTableImport& read) {
  const auto bytes = ReadWholeFile(csvPath);
  if (!bytes) {
    std::cerr << csvPath << ": cannot be opened: " << NotAFileReason(csvPath) << "\n";
    return ExitFailed;
  }
  r.Table.FileName = csvPath;
  read = ImportTable(*bytes, r.Table);
  for (const auto& note : read.Notes) std::cerr << note << "\n";
  if (read.Ok() && read.PetColumn != 0)
    std::cerr << csvPath
              << ": an input file holds no potential evaporation; the PET column is checked, "
                 "not written (calibrate and validate read it from the table)\n";
  if (read.Ok() && r.Table.OudinPet)
    std::cerr << csvPath
              << ": an input file holds no potential evaporation; --pet oudin is not written "
                 "(calibrate and validate compute it from the table)\n";
  if (read.Ok() && !read.Temperatures.empty())
    std::cerr << csvPath
              << ": an input file holds no air temperature; the temperature is checked, not "
                 "written\n";
  if (!read.Ok()) {
    std::cerr << read.Error << "\n";
    return ExitFailed;
  }
  if (const std::string fault = ShortPeriodFault(*bytes, read, r.Table); !fault.empty()) {
    std::cerr << fault << "\n";
    return ExitFailed;
  }
  const int limit = SheetCapacity(r.Analysis);
  if (read.Selected > limit) {
    std::cerr << csvPath << ": " << read.Selected << " rows selected";
    if (read.Dated) std::cerr << " (" << read.FirstDate << " to " << read.LastDate << ")";
    std::cerr << "; " << (r.Analysis ? "the model determination" : "the prediction")
              << " takes at most " << limit
              << " (choose them with --first-row and --rows, or --from and --to)\n";
    return ExitFailed;
  }
  return ExitOk;
}

// The input file written as Save/Run writes the sheet, through its checks;
// ExitOk when it was.
int WriteImported(const TArgs& args, const TImportRequest& r, const TTableImport& read,
                  const std::string& csvPath, const std::string& outPath) {
  const bool analysis = r.Analysis;
  TConsoleDialogs dialogs;
  TDMQuorell dm(TDMQuorell::TModuleWorkspaces{});
  dm.SetDialogs(&dialogs);
  dm.IsAnalysis = analysis;
  dm.RunTag = RunTagFor(analysis);
  dm.Title1 = OptionOr(args, "--title1", "");
  dm.Title2 = OptionOr(args, "--title2", read.Title2);
  dm.MaxSto = *r.MaxSto;
  dm.IniSto = *r.IniSto;
  dm.MaxEsc = *r.MaxEsc;
  if (!analysis) {
    dm.RunIni = *r.RunIni;
    dm.Acoeff = *r.Alpha;
    dm.Analysis().Alpha = *r.Alpha;
    dm.Analysis().NrOfRes = r.Reservoirs;
  }
  // The write layout of Save/Run: point k in element k.
  const int n = static_cast<int>(read.Times.size());
  PrepareWriteLayout(dm, n);
  for (int k = 1; k <= n; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    StoreWriteRow(dm, k, read.Times[i], read.Rains[i], read.Runoffs[i], true);
  }
  if (!CheckSeries(dm, n)) {
    const std::string fault = FirstSeriesFault(read, csvPath);
    if (!fault.empty()) std::cerr << fault << "\n";
    std::cerr << "The input data were not saved due to input errors like negative values or a "
                 "non-sequential time series\n";
    return ExitFailed;
  }
  for (const auto& value : read.Interpolated)
    std::cerr << csvPath << ":" << value.Line << ": " << value.When
              << ": runoff interpolated: " << FormatGeneral(value.Runoff, '.') << "\n";
  dm.FileName = outPath;
  dm.NrOfData = n;
  if (!dm.WriteInputFile()) {
    // The designed message names no reason; the system's is the one to act on.
    if (!dm.WriteFailure.empty()) std::cerr << outPath << ": " << dm.WriteFailure << "\n";
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace

int ImportCommand(int argc, char** argv) {
  std::string error;
  auto parsed = ParseArgs(argc, argv, CommandNamed("import"), error);
  if (!parsed) return UsageError(error);
  const TArgs& args = *parsed;
  if (args.Positional.size() != 1) return UsageError("import takes one table DATA.csv");
  if (!args.Options.count("-o")) return UsageError("import needs -o FILE.inp");
  TImportRequest r;
  if (const std::string why = ReadImportOptions(args, r); !why.empty()) return UsageError(why);

  const std::string csvPath = args.Positional[0];
  const std::string outPath = AbsolutePath(args.Options.at("-o"));
  if (const std::string why = OutputClash("-o", outPath, {AbsolutePath(csvPath)}); !why.empty())
    return UsageError(why);
  std::error_code ec;
  if (std::filesystem::exists(outPath, ec) && !args.Has("--force")) {
    std::cerr << outPath << ": exists already; give --force to replace it\n";
    return ExitFailed;
  }
  TTableImport read;
  if (const int status = ReadTable(csvPath, r, read); status != ExitOk) return status;
  if (const int status = WriteImported(args, r, read, csvPath, outPath); status != ExitOk)
    return status;
  const auto n = read.Times.size();
  std::cout << read.Summary << "\n" << outPath << ": " << n << " points";
  if (read.LeftOut > 0)
    std::cout << " (" << read.LeftOut << (read.LeftOut == 1 ? " row" : " rows")
              << " with a missing value left out)";
  if (!read.Interpolated.empty())
    std::cout << " (" << read.Interpolated.size() << " runoff "
              << (read.Interpolated.size() == 1 ? "value" : "values") << " interpolated)";
  std::cout << "\n";
  return ExitOk;
}
