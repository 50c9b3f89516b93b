/*
 * Holds the one table of tolvane-batch's subcommands, each entry pairing a name with its handler,
 * operands, summary and options, and derives from that table all a user is shown: the usage lines,
 * the --help text and the manual's roff sections. Commands() builds the table once on first use,
 * and CommandNamed finds an entry in it for a handler's argument parsing. Commands that read
 * tables share one list of table options, spliced after their own by WithTableOptions. An option
 * with a join character is folded into the usage piece of the option before it, which is how
 * alternatives and companions appear together.
 */
#include "batch/commands.h"

#include <algorithm>
#include <stdexcept>

#include "batch/batchargs.h"
#include "batch/snowbands.h"
#include "model/criteria.h"

namespace {

// Built once and shared: every command that reads a table lists these options, in this order,
// after its own. The join characters group them in the usage: the time and date columns become one
// piece of alternatives, [--time-column N|NAME | --date-column N|NAME | --date-columns Y,M,D],
// --area follows --runoff-unit with a blank, --latitude follows --pet, and the temperature gives
// [--temperature-column N|NAME | --tmin-column N|NAME --tmax-column N|NAME].
const std::vector<TOption>& TableOptions() {
  static const std::vector<TOption> options = {
      {"--time-column", "N|NAME",
       "times in time units, strictly increasing; a row with a missing value is left out\n"
       "(without a time or date column the times are 1, 2, 3, ... by row)"},
      {"--date-column", "N|NAME",
       "dates: yyyy-mm-dd, yyyy-mm-dd hh:mm[:ss] (a blank or a T), yyyy/mm/dd or\n"
       "dd.mm.yyyy [hh:mm]; they must follow each other at one step; the times become\n"
       "1, 2, 3 ...", false, '|'},
      {"--date-columns", "Y,M,D", "the date in three columns: year, month, day", false, '|'},
      {"--time-unit", "day|hour", "the unit of the times made from dates (day by default)", false, 0,
       Choice, nullptr, "--date-column --date-columns"},
      {"--from", "X", "the first of the period, inclusive: a date when there are dates, a time\n"
                      "value otherwise"},
      {"--to", "X", "the last of the period, inclusive"},
      {"--first-row", "N", "the first line of the table to take (1 by default)", false, 0, Whole(1)},
      {"--rows", "N", "how many lines to take (all by default)", false, 0, Whole(1)},
      {"--delimiter", "auto|comma|semicolon|tab|whitespace",
       "the cell separator (auto: tabs, else semicolons, else commas, else runs of blanks);\n"
       "whitespace: any run of blanks and tabs", false, 0, Choice},
      {"--skip-lines", "N|auto",
       "lines before the header row, such as a data set's metadata (0 by default); auto:\n"
       "the first line whose fields look like names over a row of numbers"},
      {"--date-format", "FORMAT",
       "how the dates are written: %d/%m/%Y, %m/%d/%Y, %Y%m%d ... (%Y, %m, %d, %H, %M);\n"
       "iso (the default) reads yyyy-mm-dd, yyyy/mm/dd and dd.mm.yyyy"},
      {"--decimal", "auto|point|comma",
       "the decimal separator (auto: a comma with semicolons or tabs, a point otherwise)", false, 0,
       Choice},
      {"--header", "auto|yes|no",
       "whether line 1 names the columns (auto: when a cell needed is neither a number nor a\n"
       "missing-value code)", false, 0, Choice},
      {"--missing", "LIST",
       "the codes of a missing value beside an empty cell, comma separated\n"
       "(NA,NaN,-999,-9999 by default); missing rain is refused, missing runoff interpolated"},
      {"--max-gap", "N", "the longest run of missing runoff interpolated (3); where no input\n"
                         "file is written a longer run is left out of the criteria", false, 0,
       Whole(0), nullptr, nullptr, "--time-column"},
      {"--runoff-unit", "mm|m3/s|l/s|cfs",
       "the unit of the runoff column: mm per time unit (the default) or a discharge made\n"
       "mm per time unit over --area; a negative discharge counts as missing", false, 0, Choice},
      {"--area", "KM2", "the catchment's area in km2, for --runoff-unit", false, '&'},
      {"--pet-column", "N|NAME",
       "potential evaporation in mm per time unit, for a model whose escape follows it\n"
       "(calibrate, validate); missing values are interpolated as runoff is, a negative one\n"
       "refused"},
      {"--pet", "oudin",
       "potential evaporation by Oudin's formula from the temperature and --latitude, for a\n"
       "daily record by dates, in place of --pet-column"},
      {"--latitude", "DEG", "the catchment's latitude in degrees (north above 0), for --pet",
       false, '&'},
      {"--temperature-column", "N|NAME",
       "daily mean air temperature in degrees Celsius; missing values are interpolated up to\n"
       "--max-gap, a longer run refused"},
      {"--tmin-column", "N|NAME",
       "daily minimum air temperature; with --tmax-column their mean is the temperature",
       false, '|'},
      {"--tmax-column", "N|NAME", "daily maximum air temperature (with --tmin-column)", false,
       '&'},
  };
  return options;
}

// Two lists of options, one after the other.
std::vector<TOption> Joined(std::vector<TOption> first, const std::vector<TOption>& then) {
  // first is taken by value, so the caller's list is copied and the result holds first's options,
  // then then's.
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// The options of a command that reads tables: its own, then the table's.
std::vector<TOption> WithTableOptions(std::vector<TOption> own, const std::vector<TOption>& after = {}) {
  // The order matters, since usage and help list options as they stand here: the command's own,
  // the table's, then after. A join on after's first option would fold it into the piece of the
  // last table option.
  own.insert(own.end(), TableOptions().begin(), TableOptions().end());
  own.insert(own.end(), after.begin(), after.end());
  return own;
}

const char* ObjectiveValue() {
  // The keys are made once into a function-local static, so the pointer stored in the option lists
  // stays valid for the whole run.
  static const std::string keys = ObjectiveKeys();
  return keys.c_str();
}

// Shared by validate and simulate, so their --signatures and --plot-fdc say the same.
const char* const SignaturesHelp =
    "the hydrological signatures of measured and calculated runoff over the judged points\n"
    "(mean flow, runoff ratio, baseflow index, flow duration curve slope, Q5, Q95, high\n"
    "and low flows, zero flow, half-flow date) with their relative errors";
const char* const PlotFdcHelp =
    "the measured and calculated flow duration curves as a picture, flow on a log axis";

// Used by calibrate, validate, simulate and uncertainty; import writes its own, required, rain
// column.
TOption RainOption() { return {"--rain-column", "N|NAME", "rain in mm per time unit"}; }
// Simulate, where measured runoff is optional, writes its own runoff column instead.
TOption RunoffOption() { return {"--runoff-column", "N|NAME", "measured runoff in mm per time unit"}; }
// The pictures' format, with --plots DIR.
TOption PlotFormatOption(const char* help) {
  // Shared by uncertainty, regional and regional-merge, each giving its own help text.
  return {"--plot-format", "png|svg", help, false, 0, Choice, "png", "--plots"};
}

// The period of DATA2, for the commands that also judge on it.
TOption ValidateFromOption() {
  // Used by calibrate and uncertainty, the two that take --validate DATA2.
  return {"--validate-from", "X", "DATA2's first date or time, in place of --from", false, 0, {}, nullptr,
          "--validate"};
}
TOption ValidateToOption() {
  return {"--validate-to", "X", "DATA2's last date or time, in place of --to", false, 0, {}, nullptr,
          "--validate"};
}

// Import's own options come first and its store and title options after the table's; -o, --option,
// --rain-column and the three store values are required, so each stands unbracketed in the usage.
// --alpha and --initial-runoff join --reservoirs with blanks, giving the one piece [--reservoirs N
// --alpha X --initial-runoff X].
TCommand ImportCommandEntry() {
  return {"import", ImportCommand, "DATA.csv",
    "import: turns a table exported by a spreadsheet or a data portal into an input file\n"
    "through the checks of the input sheet; columns and lines count from 1, a column is\n"
    "given by number or by a name of the header row (any case)",
    WithTableOptions(
        {{"-o", "FILE.inp", "the input file to write (--force replaces an existing one)", true},
         {"--option", "determine|predict",
          "determine the model from rain and runoff (at most 1500 points), or predict runoff\n"
          "from rain (at most 501 points)", true, 0, Choice},
         {"--rain-column", "N|NAME", "rain in mm per time unit", true},
         {"--runoff-column", "N|NAME", "measured runoff in mm per time unit (to determine)"}},
        {{"--max-storage", "X", "maximum dead storage of the pre-reservoir in mm", true, 0, Real()},
         {"--initial-storage", "X", "initial dead storage in mm, at most the maximum storage", true,
          0, Real()},
         {"--max-escape", "X", "maximum escape rate in mm per time unit", true, 0, Real()},
         {"--reservoirs", "N", "number of reservoirs of the cascade, 1 to 5 (to predict)", false, 0,
          Whole(1, 5)},
         {"--alpha", "X", "reaction factor alpha per time unit (to predict)", false, '&', Real()},
         {"--initial-runoff", "X", "runoff at the start in mm per time unit (to predict)", false, '&',
          Real()},
         {"--title1", "TEXT", "the first title line of the input file"},
         {"--title2", "TEXT",
          "the second title line (with dates it names the first date and the unit by\n"
          "default)"},
         {"--force", nullptr, "replace an existing FILE.inp"}})};
}

// Run reads an input file only, so its list holds no table options.
TCommand RunCommandEntry() {
  return {"run", RunCommand, "FILE.inp",
    "run: the option the input file was written for; the output file FILE.out is written\n"
    "beside it, a summary goes to standard output and the run's warnings to standard error",
    {{"--table", "OUT.csv",
      "also the run's table in full precision (the shortest text that reads back to the\n"
      "same number), commas, a decimal point"},
     {"--european", nullptr, "the table with semicolons and decimal commas", false, 0, {}, nullptr,
      "--table"},
     {"--force", nullptr, "replace an existing OUT.csv"}}};
}

// Calibrate's list: its own options, the table's, then the snow-band options and --force last.
TCommand CalibrateCommandEntry() {
  return {"calibrate", CalibrateCommand, "DATA",
    "calibrate: the maximum storage, initial storage and escape rate of best fit over the\n"
    "whole range, whatever the record's own values; reservoirs and alpha by the exhaustive\n"
    "search of a run. DATA is a determination's input file or a table read with the table\n"
    "options, of at most 100000 points",
    WithTableOptions(
        {{"-o", "BEST.inp|MODEL.json",
          "BEST.inp: the input file with the parameters found, run at once into BEST.out\n"
          "(DATA an input file, or at most 1500 points); MODEL.json: a model file with the\n"
          "parameters, the period and the criteria (validate takes it as FITTED)", true},
         RainOption(), RunoffOption(),
         {"--objective", ObjectiveValue(), "the fit to make best (rsquare by default)", false, 0, Choice},
         {"--max-storage", "LO:HI", "the range of the maximum storage in mm (1:500 by default)"},
         {"--warm-up", "N",
          "the objective leaves out the first N points (the search for reservoirs and alpha\n"
          "still uses every point)", false, 0, Whole(0)},
         {"--validate", "DATA2",
          "then validates the fit on DATA2 (an input file, or a table read with the table\n"
          "options) and prints the report"},
         ValidateFromOption(), ValidateToOption(),
         {"--slow-path", nullptr,
          "beside the design (-o MODEL.json only): a share of each recharge (0 to 1) goes\n"
          "through one slow linear reservoir, its reaction factor searched over 0.0005 to 0.5\n"
          "per time unit; with --pet-column (a table DATA) the escape of each step follows the\n"
          "potential evaporation of that column, as a ratio to its mean over DATA"},
         {"--snow", nullptr,
          "a snow pack ahead of the pre-reservoir (-o MODEL.json only), driven by the\n"
          "temperature column: its degree-day factor (mm per degree C per time unit), the\n"
          "weight of its temperature memory and its rain/snow threshold searched with the rest;\n"
          "left out, with a note, when DATA has no temperature"}},
        Joined(SnowBandOptions(), {{"--force", nullptr, "replace an existing BEST.inp or MODEL.json"}}))};
}

// --force is passed as the after list so it closes the help, following the table options.
TCommand ValidateCommandEntry() {
  return {"validate", ValidateCommand, "FITTED DATA",
    "validate: judges a fitted model on the data of another period: the determination's\n"
    "reconstruction with FITTED's reservoirs, alpha and store parameters, without a search;\n"
    "prints what was used, the period and every criterion, rounded and in full precision.\n"
    "FITTED: a determination's FILE.inp or FILE.out, or a MODEL.json; DATA: a\n"
    "determination's FILE.inp or a table read with the table options, up to 100000 points",
    WithTableOptions({{"--warm-up", "N", "the first N points are left out of the criteria", false, 0,
                       Whole(0)},
                      {"--table", "OUT.csv",
                       "the run's table in full precision (date when known, time, rain,\n"
                       "recharge, measured, calculated; quick and slow with a slow path); a\n"
                       "model file's evaporation is read from the column it names unless\n"
                       "--pet-column names another"},
                      {"--plot", "FILE.png|FILE.svg",
                       "the hydrograph as a picture: measured and calculated runoff, and with a\n"
                       "slow path its quick and slow flow apart"},
                      {"--signatures", nullptr, SignaturesHelp},
                      {"--plot-fdc", "FILE.png|FILE.svg", PlotFdcHelp},
                      RainOption(), RunoffOption()},
                     {{"--force", nullptr, "replace existing tables and pictures"}})};
}

// --cold joins --state as an alternative, shown [--state START.json | --cold]; -o is the one
// required option of its own.
TCommand SimulateCommandEntry() {
  return {"simulate", SimulateCommand, "MODEL.json... DATA",
    "simulate: runs fitted models (every extension a model file holds) on the rain, and the\n"
    "potential evaporation where a model takes it, of a record of any length; measured\n"
    "runoff is not needed, and where it is given the criteria are printed too. Each model\n"
    "starts from the state its calibration ended with when DATA begins the step after it,\n"
    "from --state, or cold. MODEL: a model file (or a determination's FILE.inp or FILE.out);\n"
    "DATA: a determination's FILE.inp or a table read with the table options",
    WithTableOptions(
        {{"-o", "OUT.csv",
          "the table in full precision: date when known, time, rain, measured runoff when\n"
          "given, then each model's recharge and runoff (quick and slow with a slow path)", true},
         {"--state", "START.json", "start from the stores of a state file (--save-state's)"},
         {"--cold", nullptr,
          "start cold: the model's initial storage, the first measured runoff or 0", false, '|'},
         {"--save-state", "END.json", "write the state of every store at the end (one model)"},
         {"--warm-up", "N",
          "the criteria and signatures leave out the first N points (by default the model\n"
          "file's from a cold start, none from a state)"},
         {"--signatures", nullptr, SignaturesHelp},
         {"--plot", "FILE.png|FILE.svg", "the hydrographs as a picture"},
         {"--plot-fdc", "FILE.png|FILE.svg", PlotFdcHelp},
         RainOption(), {"--runoff-column", "N|NAME", "measured runoff, to judge the run by (optional)"}},
        {{"--force", nullptr, "replace existing tables, states and pictures"}})};
}

// --best-share joins --threshold as an alternative, shown [--threshold X | --best-share P]; the
// snow-band options and --force follow the table options.
TCommand UncertaintyCommandEntry() {
  return {"uncertainty", UncertaintyCommand, "DATA",
    "uncertainty: how sure the fit is. --method bayes (the default): the store, reservoirs,\n"
    "alpha and an error model of Box-Cox transformed flows with first-order autoregressive\n"
    "residuals sampled from their posterior by DREAM(ZS); writes PREFIX_samples.csv (the\n"
    "posterior draws), PREFIX_bands.csv (the predictive 5, 25, 50, 75 and 95 %, the\n"
    "parameters' own 5 and 95 %, each point's PIT and CRPS) and PREFIX_summary.csv (the\n"
    "share inside the 90 and 50 % bands, their width, CRPS and PIT reliability, of all\n"
    "flows and of the top tenth). --method glue: the maximum storage (log-uniform), initial\n"
    "storage and escape rate sampled over the range by Latin hypercube, each sample fitted\n"
    "with its reservoirs and alpha; the samples whose objective reaches a threshold are\n"
    "behavioural, weighted by how far above it they are; writes PREFIX_samples.csv and\n"
    "PREFIX_bands.csv (the best fit and the weighted 5, 50 and 95 % of the behavioural\n"
    "runoff at every point) and prints the behavioural ranges and how much of the measured\n"
    "runoff the band holds. DATA as for calibrate, of at most 100000 points",
    WithTableOptions(
        {{"-o", "PREFIX", "the start of the names of the tables written", true},
         RainOption(), RunoffOption(),
         {"--method", "bayes|glue", "bayes (by default) or glue", false, 0, Choice},
         {"--samples", "N",
          "glue: how many samples (10000 by default); bayes: the most model runs of a stage\n"
          "(20000 by default, 40000 with --snow; fewer once R-hat of every parameter is below\n"
          "1.2)", false, 0,
          Whole(1, 10000000)},
         {"--lambda", "X", "bayes: the Box-Cox exponent of the flows (0.2 by default, 0 the log)"},
         {"--errors", "ar1|joint|independent",
          "bayes: residuals with a lag-one correlation and a mean inferred given the model's\n"
          "best run (ar1, by default), the correlation sampled with the model's parameters\n"
          "(joint), or independent", false, 0, Choice},
         {"--objective", ObjectiveValue(), "what judges a sample (nse by default)", false, 0, Choice},
         {"--threshold", "X", "behavioural: an objective of X or more", false, 0, Real(-1e308, 1)},
         {"--best-share", "P",
          "behavioural: the best share P of the samples (0.1, the best 10 %, by default)",
          false, '|', RealAbove(0, 1)},
         {"--max-storage", "LO:HI", "the range of the maximum storage in mm (1:500 by default)"},
         {"--warm-up", "N", "the criteria and the band's figures leave out the first N points", false,
          0, Whole(0)},
         {"--seed", "S", "the seed of the samples (1 by default): the same seed, the same samples"},
         {"--validate", "DATA2",
          "also the band on DATA2 (PREFIX_validation_bands.csv: glue the behavioural set's,\n"
          "bayes the predictive one) and its figures"},
         ValidateFromOption(), ValidateToOption(),
         {"--slow-path", nullptr,
          "the slow path's share and reaction factor sampled too; with --pet-column the\n"
          "escape follows the potential evaporation (DATA2 scaled by DATA's mean)"},
         {"--snow", nullptr,
          "the snow pack's degree-day factor, memory weight and threshold sampled too,\n"
          "driven by the temperature column (DATA2's for its band); left out, with a note,\n"
          "when DATA has no temperature"},
         {"--plots", "DIR",
          "also pictures in DIR: glue: a dotty plot of the objective against each sampled\n"
          "value (dotty_KEY), the band around the measured runoff (band, validation_band);\n"
          "bayes: the predictive band (band, validation_band) and the PIT diagram (pit,\n"
          "validation_pit)"},
         PlotFormatOption("the pictures' format (png by default)")},
        Joined(SnowBandOptions(), {{"--force", nullptr, "replace existing tables"}}))};
}

// Table and graph read an output file, not a table, so they take no table options.
TCommand TableCommandEntry() {
  return {"table", TableCommand, "FILE.out",
    "table: the table of an output file (either option) as CSV for a spreadsheet, with the\n"
    "values it prints; a header row, then one row per point, commas and a decimal point",
    {{"-o", "OUT.csv", "the table to write (--force replaces an existing one)", true},
     {"--european", nullptr, "semicolons between cells and decimal commas"},
     {"--force", nullptr, "replace an existing OUT.csv"}}};
}

// --kind and -o are required and stand unbracketed in the usage; this entry alone carries a
// further text after its options.
TCommand GraphCommandEntry() {
  return {"graph", GraphCommand, "FILE.out",
    "graph: one graph of an output file, saved as the extension of -o says: a 24-bit bitmap\n"
    "(.bmp) or a PNG (.png) of 623 x 465 pixels, or an SVG drawing (.svg) of that size",
    {{"--kind", "1|2|3|4|7",
      "1 runoff in time, 3 rain and recharge, 7 observed against calculated runoff (of a\n"
      "determination); 2 runoff in time, 4 rain and recharge (of a prediction)", true, 0, Choice},
     {"-o", "GRAPH.bmp|GRAPH.png|GRAPH.svg", "the file to write (--force replaces an existing one)", true},
     {"--scale", "1|2|3",
      "a PNG drawn at that multiple of the size, text and lines scaled (1 by default)", false, 0,
      Whole(1, 3), "1"},
     {"--force", nullptr, "replace an existing graph file"}},
    "graph needs FILE.out, --kind and -o"};
}

// Regional takes no table options of its own; its summary names them as manifest columns instead.
TCommand RegionalCommandEntry() {
  return {"regional", RegionalCommand, "MANIFEST.csv",
    "regional: calibrates and validates every catchment of a manifest (a header row, then\n"
    "one row a catchment: id, data, the table options as columns such as rain_column,\n"
    "calibrate_from, calibrate_to, validate_from, validate_to, warm_up, objective, slow_path,\n"
    "max_storage, snow (yes: the snow pack; its bands by elevation_bands, hypsometry or\n"
    "elevation_range, station_elevation, lapse_rate, precipitation_gradient), uncertainty),\n"
    "in parallel; each into OUTDIR/ID (model.json, validation.csv) and a row of\n"
    "OUTDIR/summary.csv; catchments with complete\n"
    "results are skipped, so a run broken off and started again finishes the rest. uncertainty\n"
    "yes: the predictive band of uncertainty --method bayes judged on the validation too (the\n"
    "share it holds, its width, CRPS, PIT reliability, the share of the top tenth it holds)",
    {{"-o", "OUTDIR", "the folder of the results (made when missing)", true},
     {"--jobs", "N", "catchments run at once, each on one core (all cores by default)", false, 0,
      Whole(1)},
     {"--shard", "I/N",
      "only every N-th catchment from the I-th, for N machines; the summary is then\n"
      "OUTDIR/summary-I-of-N.csv (regional-merge joins them)"},
     {"--force", nullptr, "run catchments again whose results are complete"},
     {"--plots", "DIR", "also the cumulative distributions of NSE and KGE over the catchments,\n"
                        "calibration and validation: DIR/cdf-nse.png and DIR/cdf-kge.png"},
     PlotFormatOption("the plots as PNG (by default) or SVG drawings")}};
}

// Only -o is required; the rest are bracketed in the usage.
TCommand RegionalMergeCommandEntry() {
  return {"regional-merge", RegionalMergeCommand, "OUTDIR...",
    "regional-merge: joins the summaries of the shards of regional (each OUTDIR's\n"
    "summary.csv and summary-I-of-N.csv, or the files named) into one, in the manifest's\n"
    "order when every OUTDIR has the same, by id otherwise; an id given twice is refused",
    {{"-o", "SUMMARY.csv", "the summary to write (--force replaces an existing one)", true},
     {"--force", nullptr, "replace an existing SUMMARY.csv"},
     {"--plots", "DIR", "also the cumulative distributions of NSE and KGE, as regional draws them"},
     PlotFormatOption("the plots as PNG (by default) or SVG drawings")}};
}

// Camels reads a folder, not a table, so it has no table options; --forcing and --pet list the
// only values CamelsCommand accepts.
TCommand CamelsCommandEntry() {
  return {"camels", CamelsCommand, "CAMELS_DIR",
    "camels: an unpacked CAMELS-US folder made into one table a basin\n"
    "(STUDY_DIR/ID.csv: date,P,T,Tmin,Tmax,PET,Q with Q in mm/day by the forcing's area)\n"
    "and STUDY_DIR/manifest.csv for regional (calibration 1981-10-01 to 1995-09-30,\n"
    "validation 1995-10-01 to 2010-09-30, each after a year of warm-up); files are found\n"
    "by their names anywhere below CAMELS_DIR; STUDY_DIR/basins.csv says how each went",
    {{"-o", "STUDY_DIR", "the folder of the tables and the manifest (made when missing)", true},
     {"--basins", "ID,ID|FILE", "the basins to take (all that have files by default)"},
     {"--forcing", "daymet|maurer|nldas", "the forcing data set (daymet by default)", false, 0,
      Choice},
     {"--pet", "oudin|model-output",
      "PET by Oudin's formula from the temperature and latitude (the default), or from\n"
      "the basin's ID_05_model_output.txt where there is one", false, 0, Choice},
     {"--calibrate", "FROM:TO", "the calibration period, after a year of warm-up"},
     {"--validate", "FROM:TO", "the validation period, after a year of warm-up"},
     {"--jobs", "N", "basins read at once (all cores by default)", false, 0, Whole(1)}}};
}

// One entry a command, in the order --help lists them.
std::vector<TCommand> MakeCommands() {
  // This is the order of --help and the manual, and the order CommandNamed searches.
  return {ImportCommandEntry(),      RunCommandEntry(),           CalibrateCommandEntry(),
          ValidateCommandEntry(),    SimulateCommandEntry(),      UncertaintyCommandEntry(),
          TableCommandEntry(),       GraphCommandEntry(),         RegionalCommandEntry(),
          RegionalMergeCommandEntry(), CamelsCommandEntry()};
}

// "--rain-column N|NAME", or "--force".
std::string Term(const TOption& o) { return std::string(o.Name) + (o.Value ? std::string(" ") + o.Value : ""); }

// The usage's pieces: an option, or options joined, bracketed unless needed.
std::vector<std::string> UsagePieces(const TCommand& command) {
  // Each option opens a piece and every following option with a join character is folded into it,
  // '|' with " | " between and any other join with a blank. The piece is bracketed unless its
  // first option is required, whatever the later ones say. A join on a list's first option is
  // never looked at.
  std::vector<std::string> pieces;
  const auto& options = command.Options;
  for (std::size_t i = 0; i < options.size();) {
    std::string piece = Term(options[i]);
    const bool required = options[i].Required;
    std::size_t j = i + 1;
    for (; j < options.size() && options[j].Join; ++j)
      piece += (options[j].Join == '|' ? " | " : " ") + Term(options[j]);
    pieces.push_back(required ? piece : "[" + piece + "]");
    i = j;
  }
  return pieces;
}

// The widest a usage or help line grows before the next word goes to a new line; a single word
// wider than that stays whole and overruns it.
constexpr std::size_t UsageWidth = 92;
// The column where help text starts, after an option's name and value.
constexpr std::size_t HelpColumn = 27;

// Roff with its own characters kept: a minus is "\-".
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
  return out;
}

}  // namespace

// Built on the first call and kept, so the references handed out stay valid for the rest of the
// run.
const std::vector<TCommand>& Commands() {
  static const std::vector<TCommand> commands = MakeCommands();
  return commands;
}

// A linear search through the table; a name missing from it throws logic_error.
const TCommand& CommandNamed(const std::string& name) {
  for (const TCommand& command : Commands())
    if (name == command.Name) return command;
  throw std::logic_error("no command " + name);
}

std::string CommandUsage(const TCommand& command) {
  // The first line opens with the command and its operands; each piece goes after a blank while
  // the line stays within UsageWidth, else the line is ended and a new one starts with five
  // blanks, so continued pieces sit six in. Pieces are never split.
  std::string text, line = std::string("  tolvane-batch ") + command.Name + " " + command.Operands;
  for (const std::string& piece : UsagePieces(command)) {
    if (line.size() + 1 + piece.size() > UsageWidth) {
      text += line + "\n";
      line = "     ";
    }
    line += " " + piece;
  }
  return text + line + "\n";
}

// The summary first, then one entry per option: two blanks, the term, padding to HelpColumn, and
// the help's words filled up to UsageWidth, with continuing lines indented to HelpColumn.
std::string CommandHelp(const TCommand& command) {
  std::string text = std::string(command.Summary) + "\n";
  for (const TOption& o : command.Options) {
    // The help as one paragraph, wrapped into its column; a long option
    // starts it on its own line, two blanks after it.
    std::string head = "  " + Term(o);
    // A head of 22 characters, "  --rain-column N|NAME", gets five blanks to reach column 27; one
    // of 26 or more gets just two blanks and its help begins there, past the column.
    head += head.size() + 2 > HelpColumn ? "  " : std::string(HelpColumn - head.size(), ' ');
    std::string line = head;
    // first marks the start of a line's help, where no blank goes before the word; since the first
    // word of a line is never moved, a word too long for the width overruns it.
    bool first = true;
    // The help's line breaks only end words: each part's words go on filling the same paragraph,
    // so the breaks in the table do not show in the output.
    for (const std::string& part : SplitAt(o.Help, '\n')) {
      std::size_t at = 0;
      while (at < part.size()) {
        const auto end = part.find(' ', at);
        // Words are cut at single blanks; two blanks in a row give an empty word, which adds just
        // one blank.
        const std::string word = part.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? part.size() : end + 1;
        if (!first && line.size() + 1 + word.size() > UsageWidth) {
          text += line + "\n";
          line = std::string(HelpColumn, ' ');
          first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
      }
    }
    // The option's last line is always begun, by its head, and is flushed here.
    text += line + "\n";
  }
  return text;
}

// One block per command, separated by .br: the name bold, the operands italic, then each usage
// piece on a line of its own; the closing line sets --help and --version in bold with the bar
// between them in roman.
std::string ManualSynopsis() {
  std::string roff;
  for (const TCommand& command : Commands()) {
    if (!roff.empty()) roff += ".br\n";
    roff += ".B tolvane\\-batch " + Roff(command.Name) + "\n.I " + Roff(command.Operands) + "\n";
    for (const std::string& piece : UsagePieces(command)) roff += Roff(piece) + "\n";
  }
  return roff + ".br\n.B tolvane\\-batch \\-\\-help\\fR|\\fB\\-\\-version\n";
}

std::string ManualOptions() {
  std::string roff;
  for (const TCommand& command : Commands()) {
    roff += ".SS " + Roff(command.Name) + "\n";
    std::string summary = command.Summary;
    std::replace(summary.begin(), summary.end(), '\n', ' ');
    // Every summary in the table starts with its command's name and ": ", cut off here since the
    // section heading already names the command.
    roff += Roff(summary.substr(summary.find(": ") + 2)) + "\n";
    for (const TOption& o : command.Options) {
      std::string help = o.Help;
      // Line breaks of the help become blanks so roff fills the paragraph itself.
      std::replace(help.begin(), help.end(), '\n', ' ');
      roff += ".TP\n.B " + Roff(o.Name) + (o.Value ? " \\fI" + Roff(o.Value) + "\\fR" : "") + "\n" +
              Roff(help) + "\n";
    }
  }
  return roff;
}
