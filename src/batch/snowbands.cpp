#include "batch/snowbands.h"

#include <ostream>

#include "batch/commands.h"
#include "batch/validatecmd.h"
#include "model/uncertainty.h"
#include "batch/fitoptions.h"
#include "batch/tableargs.h"
#include "files/filepaths.h"
#include "files/hypsometry.h"
#include "model/snow.h"

const std::vector<TOption>& SnowBandOptions() {
  static const std::vector<TOption> options = {
      {"--elevation-bands", "N",
       "with --snow: the catchment in N elevation bands of equal area (1 to 10), each with a\n"
       "pack of its own, its temperature and precipitation shifted by its height above the\n"
       "station", false, 0, Whole(1, MaxSnowBands), nullptr, "--snow"},
      {"--hypsometry", "FILE",
       "the catchment's hypsometric curve for --elevation-bands: its elevations in m at equal\n"
       "shares of the area, lowest first (such as the minimum, the 1st to 99th percentiles\n"
       "and the maximum), or a file with a line \"hypsometry...: \" of them",
       false, 0, {}, nullptr, "--elevation-bands"},
      {"--elevation-range", "LO:HI",
       "the catchment's lowest and highest elevation in m, of even slope between, in place\n"
       "of --hypsometry", false, '|', {}, nullptr, "--elevation-bands"},
      {"--station-elevation", "Z",
       "the elevation in m the record's temperature is of (by default the middle of the\n"
       "catchment's area, as for a catchment's mean)", false, 0,
       Real(LowestElevation, HighestElevation), nullptr, "--elevation-bands"},
      {"--lapse-rate", "R", "the change of temperature with height, degrees C per m (-0.0065 by\n"
       "default)", false, 0,
       Real(-LapseRateLimit, LapseRateLimit), "-0.0065", "--elevation-bands"},
      {"--precipitation-gradient", "G",
       "the growth of precipitation with height, per m: a band's share is exp(G x height),\n"
       "the bands' mean kept the record's (0.0004 by default)", false, 0,
       Real(-GradientLimit, GradientLimit), "0.0004",
       "--elevation-bands"},
  };
  return options;
}

namespace {

// The curve of --hypsometry or --elevation-range; empty with error set.
std::vector<double> CurveOf(const TArgs& args, std::string& error, bool& usage) {
  const auto& o = args.Options;
  // The option table refuses both on the command line; a manifest's cells
  // come here unchecked.
  if (o.count("--elevation-range") && o.count("--hypsometry")) {
    usage = true;
    error = "give --hypsometry or --elevation-range, not both";
    return {};
  }
  if (const auto it = o.find("--elevation-range"); it != o.end()) {
    const auto range = ParseRange(it->second);
    usage = true;
    if (!range || !(range->MaxStoLow < range->MaxStoHigh) || range->MaxStoLow < LowestElevation ||
        range->MaxStoHigh > HighestElevation) {
      error = "--elevation-range takes LO:HI in m, LO below HI, within -500 to 9000";
      return {};
    }
    return {range->MaxStoLow, range->MaxStoHigh};
  }
  const auto it = o.find("--hypsometry");
  if (it == o.end()) {
    usage = true;
    error = "--elevation-bands needs --hypsometry FILE or --elevation-range LO:HI";
    return {};
  }
  usage = false;
  const std::string path = AbsolutePath(it->second);
  const auto bytes = ReadWholeFile(path);
  if (!bytes) {
    error = path + ": cannot be opened: " + NotAFileReason(path);
    return {};
  }
  const THypsometry h = ParseHypsometry(*bytes);
  if (!h.Error.empty()) error = path + ": " + h.Error;
  return h.Curve;
}

}  // namespace

bool GetSnowBands(const TArgs& args, TExtensions& e, std::string& error, bool& usage) {
  usage = true;
  if (!args.Options.count("--elevation-bands")) {
    // The option table says so on the command line; a manifest's cells too.
    for (const TOption& o : SnowBandOptions())
      if (args.Options.count(o.Name)) {
        error = std::string(o.Name) + " goes with --elevation-bands N";
        return false;
      }
    return true;
  }
  int count = 0;
  if (!GetInt(args, "--elevation-bands", count, error)) return false;
  const std::vector<double> curve = CurveOf(args, error, usage);
  if (curve.empty()) return false;
  usage = true;
  std::optional<double> station, lapse, gradient;
  if (!GetReal(args, "--station-elevation", station, error) ||
      !GetReal(args, "--lapse-rate", lapse, error) ||
      !GetReal(args, "--precipitation-gradient", gradient, error))
    return false;
  const std::vector<double> bands = BandsOfCurve(curve, count);
  if (bands.empty()) {
    error = "--elevation-bands takes a whole number 1 to " + std::to_string(MaxSnowBands);
    return false;
  }
  // A manifest's cells come unchecked by the option table.
  error = PutSnowBands(e, bands, station.value_or(CurveMedian(curve)), lapse.value_or(e.LapseRate),
                       gradient.value_or(e.PrecipitationGradient));
  return error.empty();
}

bool SetUncertaintySnow(const TArgs& args, const TValidationData& data,
                        TUncertaintySettings& settings, std::ostream& err, std::string& error,
                        bool& usage) {
  if (!GetSnowBands(args, settings.SnowDefaults, error, usage)) return false;
  if (!args.Has("--snow")) return true;
  if (data.Temperatures.empty()) {
    err << data.Path << ": no temperature column read (--temperature-column, or "
                        "--tmin-column and --tmax-column): the snow pack is left out\n";
    return true;
  }
  settings.Snow = true;
  settings.Temperature = data.Temperatures;
  // The degree-day factor is per time unit of the record.
  const bool hourly = data.TimeUnit() == "hour";
  settings.PointsPerYear = hourly ? DaysPerYear * 24 : DaysPerYear;
  settings.SnowFactorTop = SnowFactorTopFor(settings.PointsPerYear);
  return true;
}
