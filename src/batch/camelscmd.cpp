// tolvane-batch camels: an unpacked CAMELS-US folder made into one table a
// basin and a regional manifest over them.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include "base/numformat.h"
#include "batch/batchargs.h"
#include "batch/commands.h"
#include "batch/regional.h"
#include "batch/tableargs.h"
#include "files/camels.h"
#include "files/filepaths.h"
#include "files/tabledates.h"
#include "model/workpool.h"

namespace fs = std::filesystem;

namespace {

// The files of each basin, found by their names anywhere below the folder.
struct TBasinFiles {
  // Full paths as the walk found them; an empty string means no such file turned up for the basin.
  std::string Forcing, Streamflow, ModelOutput;
};

// Walks every regular file below root once, keys each by the text before its first underscore, and
// sorts it by its name: a forcing file by its ending alone (for daymet
// _lump_cida_forcing_leap.txt, otherwise _lump_maurer_... or _lump_nldas_...), the streamflow and
// model-output files by their whole name. A later forcing or streamflow match replaces an earlier
// one, so which of several copies wins follows the walk's order; the first model output found is
// kept.
std::map<std::string, TBasinFiles> FindBasins(const fs::path& root, const std::string& forcing) {
  const std::string forcingEnd = "_lump_" + std::string(forcing == "daymet" ? "cida" : forcing) +
                                 "_forcing_leap.txt";
  std::map<std::string, TBasinFiles> basins;
  std::error_code ec;
  // An error from the iterator, at its start or at any step, ends the walk with what was found so
  // far; folders that cannot be read are skipped instead of stopping it.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    const auto id = name.substr(0, name.find('_'));
    // A name with no underscore yields an id as long as the name, and one starting with an
    // underscore yields an empty id; both are passed over.
    if (id.empty() || id.size() == name.size()) continue;
    // This makes an entry for every file with an underscore, related or not; the erase below drops
    // those that gained neither a forcing nor a streamflow file.
    auto& files = basins[id];
    if (name.ends_with(forcingEnd)) files.Forcing = it->path().string();
    else if (name == id + "_streamflow_qc.txt") files.Streamflow = it->path().string();
    else if (name == id + "_05_model_output.txt" && files.ModelOutput.empty())
      files.ModelOutput = it->path().string();
  }
  // A basin with just one of the two stays, so ConvertBasin can name the file it lacks; one with
  // only model output is dropped.
  std::erase_if(basins, [](const auto& b) { return b.second.Forcing.empty() && b.second.Streamflow.empty(); });
  return basins;
}

// FROM:TO, two dates.
bool GetPeriod(const TArgs& args, const char* name, std::string& from, std::string& to,
               std::string& error) {
  // An absent option leaves the caller's defaults in from and to.
  if (!args.Options.count(name)) return true;
  const std::string text = args.Options.at(name);
  const auto colon = text.find(':');
  from = text.substr(0, colon);
  // Without a colon the whole text is FROM and TO is left empty.
  to = colon == std::string::npos ? "" : text.substr(colon + 1);
  const auto a = ParseTableDate(from), b = ParseTableDate(to);
  // TO must come strictly after FROM, so the same date twice is refused too.
  if (!a || !b || b->Seconds <= a->Seconds) {
    error = std::string(name) + " takes FROM:TO, two dates yyyy-mm-dd in order";
    return false;
  }
  return true;
}

// The day a year before a date: the period's warm-up starts there.
std::string YearBefore(const std::string& date) {
  // Goes back 365 days, not to the same calendar date: 1981-10-01 becomes 1980-10-01, but across a
  // 29 February, as from 1996-10-01, it lands on 1995-10-02. The date must parse, as the defaults
  // and the periods GetPeriod accepted do.
  const auto d = ParseTableDate(date);
  return FormatTableDate(d->Seconds - 365 * SecondsPerDay, false);
}

// The periods of the study (from the warm-up's first day) a basin's record
// does not hold whole, which regional refuses: said when the table is
// written, not found out a study later.
std::string PeriodsNotHeld(const TCamelsTable& t, const std::string (&periods)[2][2]) {
  std::string missed;
  const char* names[2] = {"calibration", "validation"};
  for (int i = 0; i < 2; ++i)
    if (periods[i][0] < t.First || periods[i][1] > t.Last)
      missed += std::string(missed.empty() ? "" : " nor the ") + names[i] + " period " + periods[i][0] +
                " to " + periods[i][1];
  if (missed.empty()) return "";
  return "the record, " + t.First + " to " + t.Last + ", does not hold the " + missed +
         ", so regional will refuse it; --calibrate FROM:TO and --validate FROM:TO choose others";
}

struct TBasinResult {
  // Status stays "failed" unless ConvertBasin writes the table; Message then holds the reason, or
  // on an ok basin an optional note.
  std::string Id, Status = "failed", Message;
  TCamelsTable Table;
  double Latitude = 0, AreaKm2 = 0;
};

// Reads a basin's forcing and streamflow, and its model output when asked, builds the table and
// writes it as out/ID.csv; each failure returns early with its reason, before the file is written.
// CamelsCommand runs one call per chosen id on its work pool.
TBasinResult ConvertBasin(const std::string& id, const TBasinFiles& files, const fs::path& out,
                          bool modelOutput) {
  TBasinResult r;
  r.Id = id;
  if (files.Forcing.empty() || files.Streamflow.empty()) {
    // With both files missing the forcing is the one named.
    r.Message = std::string("no ") + (files.Forcing.empty() ? "forcing" : "streamflow") + " file";
    return r;
  }
  const auto forcingBytes = ReadWholeFile(files.Forcing);
  const auto flowBytes = ReadWholeFile(files.Streamflow);
  if (!forcingBytes || !flowBytes) {
    // With both files unreadable the forcing file is the one named.
    r.Message = (forcingBytes ? files.Streamflow : files.Forcing) + ": cannot be opened";
    return r;
  }
  const TCamelsForcing forcing = ReadCamelsForcing(*forcingBytes, files.Forcing);
  const TCamelsSeries flow = ReadCamelsStreamflow(*flowBytes, files.Streamflow);
  TCamelsSeries pet;
  // Without --pet model-output, or without the file, pet stays default-made with no error.
  if (modelOutput && !files.ModelOutput.empty()) {
    if (const auto bytes = ReadWholeFile(files.ModelOutput)) pet = ReadCamelsModelOutput(*bytes, files.ModelOutput);
    else pet.Error = files.ModelOutput + ": cannot be opened";
  }
  // The first error in the order forcing, streamflow, model output is the one reported.
  r.Message = !forcing.Error.empty() ? forcing.Error : !flow.Error.empty() ? flow.Error : pet.Error;
  if (!r.Message.empty()) return r;
  r.Table = CamelsTable(forcing, flow, pet);
  r.Latitude = forcing.Latitude;
  // The forcing gives the area in square metres; basins.csv takes km2, so 2252000000 becomes 2252.
  r.AreaKm2 = forcing.AreaM2 / 1e6;
  // A table without a single day of measured discharge is refused before anything is written.
  if (r.Table.Measured == 0) {
    r.Message = files.Streamflow + ": no measured discharge on the days of the forcing";
    return r;
  }
  std::string error;
  if (!WriteFileAtomically((out / (id + ".csv")).string(), r.Table.Text, &error)) {
    r.Message = error;
    return r;
  }
  r.Status = "ok";
  // An ok basin may still carry a note: with 10000 points of which 9990 took PET from model
  // output, it says Oudin's formula filled 10 days.
  if (modelOutput && r.Table.PetFromOutput < r.Table.Points)
    r.Message = "PET by Oudin's formula on " + std::to_string(r.Table.Points - r.Table.PetFromOutput) +
                " days without model output";
  return r;
}

// The manifest of regional, and a row a basin saying how it went; the
// basins written. The tables carry the evaporation and the temperature, so
// the study fits the slow path and the snow pack too; a "no" in the
// manifest turns either off. periods: the calibration's and the
// validation's, each from its warm-up's first day.
int StudyFiles(std::vector<TBasinResult>& results, const std::string (&periods)[2][2],
               std::string& manifest, std::string& basinsCsv) {
  // The header's 14 columns match the 14 cells of each ok basin's row below; warm_up 365 matches
  // the 365 days YearBefore moves each period's start back.
  manifest =
      "id,data,date_column,rain_column,runoff_column,pet_column,temperature_column,warm_up,"
      "calibrate_from,calibrate_to,validate_from,validate_to,slow_path,snow\n";
  // Every row gets all nine cells; a failed one has six empty in the middle.
  basinsCsv = "id,status,latitude,area_km2,first,last,days,measured,message\n";
  int ok = 0;
  // Taken by reference because a note on the periods is added to an ok basin's message here,
  // before its row is ended.
  for (auto& r : results) {
    basinsCsv += CsvCell(r.Id) + "," + r.Status + ",";
    if (r.Status == "ok") {
      ++ok;
      // Only ok basins enter the manifest, each with the same periods and with slow_path and snow
      // both yes.
      manifest += CsvCell(r.Id) + "," + CsvCell(r.Id + ".csv") + ",date,P,Q,PET,T,365," + periods[0][0] + "," +
                  periods[0][1] + "," + periods[1][0] + "," + periods[1][1] + ",yes,yes\n";
      // A basin whose record falls short still enters the manifest; the note goes to standard
      // error and into its message.
      if (const std::string note = PeriodsNotHeld(r.Table, periods); !note.empty()) {
        std::cerr << r.Id << ": " << note << "\n";
        r.Message += (r.Message.empty() ? "" : "; ") + note;
      }
      basinsCsv += FullPrecision(r.Latitude) + "," + FullPrecision(r.AreaKm2) + "," + r.Table.First +
                   "," + r.Table.Last + "," + std::to_string(r.Table.Points) + "," +
                   std::to_string(r.Table.Measured);
    } else {
      // Five commas make the six empty cells from latitude to measured, keeping the message in its
      // column.
      basinsCsv += ",,,,,";
      std::cerr << r.Id << ": " << r.Message << "\n";
    }
    basinsCsv += "," + CsvCell(r.Message) + "\n";
  }
  // The count of ok basins, which CamelsCommand compares with the number of ids asked for.
  return ok;
}

// --basins ID,ID or a file of ids (one a line, or comma separated); all
// basins found without it.
std::vector<std::string> ChosenBasins(const TArgs& args,
                                      const std::map<std::string, TBasinFiles>& basins) {
  std::vector<std::string> ids;
  // Without --basins every id found is taken, in the map's sorted order.
  if (!args.Options.count("--basins")) {
    for (const auto& [id, files] : basins) ids.push_back(id);
    return ids;
  }
  std::string list = args.Options.at("--basins");
  std::error_code ec;
  // A value naming an existing file is read as the list, each blank, tab and line end made a
  // comma; a file that cannot be read gives an empty list.
  if (fs::is_regular_file(AbsolutePath(list), ec)) {
    const auto bytes = ReadWholeFile(AbsolutePath(list));
    list.clear();
    for (char c : bytes.value_or("")) list += c == '\n' || c == '\r' || c == ' ' || c == '\t' ? ',' : c;
  }
  // Empty pieces from doubled separators and repeated ids are dropped, the first order kept. An id
  // not found below the folder is still kept and later fails as having no forcing file.
  for (const auto& id : SplitAt(list, ','))
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  return ids;
}

// Why there is no basin to read: a list of none, or a folder of none.
std::string NoBasin(const TArgs& args, const fs::path& root, const std::string& forcing) {
  // Reached only when no id was chosen: with --basins the list held none, otherwise FindBasins
  // found none.
  if (args.Options.count("--basins"))
    return "--basins: \"" + args.Options.at("--basins") + "\" names no basin";
  return root.string() + ": holds no CAMELS basin (no *" + forcing +
         " forcing or *_streamflow_qc.txt files)";
}

}  // namespace

// Checks the options, finds and picks the basins, converts them in parallel into the -o folder,
// then writes manifest.csv and basins.csv from the results; the exit status is ExitOk only when
// every chosen basin was written.
int CamelsCommand(int argc, char** argv) {
  std::string error;
  auto parsed = ParseArgs(argc, argv, CommandNamed("camels"), error);
  if (!parsed) return UsageError(error);
  const TArgs& args = *parsed;
  if (args.Positional.size() != 1) return UsageError("camels takes one CAMELS_DIR");
  const std::string forcing = OptionOr(args, "--forcing", "daymet");
  const std::string petSource = OptionOr(args, "--pet", "oudin");
  if (forcing != "daymet" && forcing != "maurer" && forcing != "nldas")
    return UsageError("--forcing must be daymet, maurer or nldas");
  if (petSource != "oudin" && petSource != "model-output")
    return UsageError("--pet must be oudin or model-output");
  // These defaults are the periods the camels entry's help names; the two must change together.
  std::string calFrom = "1981-10-01", calTo = "1995-09-30", valFrom = "1995-10-01", valTo = "2010-09-30";
  int jobs = 0;
  // The checks run in this order and the first failing one's message is the one shown.
  if (!GetPeriod(args, "--calibrate", calFrom, calTo, error) ||
      !GetPeriod(args, "--validate", valFrom, valTo, error) || !GetInt(args, "--jobs", jobs, error))
    return UsageError(error);
  // jobs stays 0 when --jobs is absent, which below means one worker per core.
  if (args.Options.count("--jobs") && jobs < 1) return UsageError("--jobs must be 1 or more");
  const fs::path root = AbsolutePath(args.Positional[0]);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    std::cerr << root.string() << ": is no folder\n";
    return ExitUsage;
  }
  auto basins = FindBasins(root, forcing);
  const std::vector<std::string> ids = ChosenBasins(args, basins);
  if (ids.empty()) {
    std::cerr << NoBasin(args, root, forcing) << "\n";
    return ExitFailed;
  }
  // -o is a required option of the camels entry.
  const fs::path out = AbsolutePath(args.Options.at("-o"));
  // The error from making the folder is not checked here; the test after it decides.
  fs::create_directories(out, ec);
  if (!fs::is_directory(out, ec)) {
    std::cerr << out.string() << ": is no folder and cannot be made one\n";
    return ExitFailed;
  }
  // One slot per chosen id, so each task writes only its own slot and results keep the order of
  // ids, whatever order the tasks finish in.
  std::vector<TBasinResult> results(ids.size());
  {
    // hardware_concurrency may report 0, so at least one worker is made.
    TWorkPool pool(static_cast<unsigned>(jobs > 0 ? jobs : std::max(1u, std::thread::hardware_concurrency())));
    pool.ForEach(ids.size(), [&](std::size_t i) {
      const auto found = basins.find(ids[i]);
      // An id without files gets an empty TBasinFiles and fails as having no forcing file.
      results[i] = ConvertBasin(ids[i], found == basins.end() ? TBasinFiles{} : found->second, out,
                                petSource == "model-output");
    });
  }
  std::string manifest, basinsCsv;
  // Each period starts a year early so its warm-up comes before FROM: the default calibration
  // becomes 1980-10-01 to 1995-09-30.
  const int ok = StudyFiles(results, {{YearBefore(calFrom), calTo}, {YearBefore(valFrom), valTo}}, manifest,
                            basinsCsv);
  // The manifest is written first; if it fails, basins.csv is not written at all.
  for (const auto& [name, text] : {std::pair{"manifest.csv", &manifest}, std::pair{"basins.csv", &basinsCsv}})
    if (!WriteFileAtomically((out / name).string(), *text, &error)) {
      std::cerr << (out / name).string() << ": " << error << "\n";
      return ExitFailed;
    }
  std::cout << ok << " of " << ids.size() << " basins written to " << out.string()
            << "; manifest.csv for regional, basins.csv says how each went\n";
  return ok == static_cast<int>(ids.size()) ? ExitOk : ExitFailed;
}
