#include "files/modelfile.h"

#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "files/filepaths.h"
#include "files/modelstatejson.h"
#include <set>
#include <vector>

#include "files/parameterranges.h"

// Written in the order of its keys; read into a sorted map, whose look-up
// keeps the reading of a file of many keys linear in its size.
using TJson = nlohmann::ordered_json;
using TReadJson = nlohmann::json;

namespace {

TJson Number(double value) { return std::isfinite(value) ? TJson(value) : TJson(nullptr); }

// Thrown while reading: what is wrong, naming the key.
struct TModelFault {
  std::string Text;
};

const TReadJson& Member(const TReadJson& object, const char* key, const std::string& where = "") {
  const auto it = object.find(key);
  if (it == object.end()) throw TModelFault{"the key \"" + where + key + "\" is missing"};
  return *it;
}

double RealOf(const TReadJson& object, const char* key, const std::string& where = "") {
  const TReadJson& value = Member(object, key, where);
  if (!value.is_number()) throw TModelFault{"the key \"" + where + key + "\" is not a number"};
  return value.get<double>();
}

int IntOf(const TReadJson& object, const char* key, const std::string& where = "") {
  const TReadJson& value = Member(object, key, where);
  if (!value.is_number_integer())
    throw TModelFault{"the key \"" + where + key + "\" is not a whole number"};
  const auto v = value.get<long long>();
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw TModelFault{"the key \"" + where + key + "\" is out of range"};
  return static_cast<int>(v);
}

std::string TextOf(const TReadJson& object, const char* key, const std::string& where = "") {
  const TReadJson& value = Member(object, key, where);
  if (!value.is_string()) throw TModelFault{"the key \"" + where + key + "\" is not a text"};
  return value.get<std::string>();
}


// A parameter's key read and checked against its range at once.
double CheckedReal(const TReadJson& object, TParameter p) {
  const char* key = RangeOf(p).Key;
  const double value = RealOf(object, key);
  if (const std::string why = RangeFault(p, value); !why.empty())
    throw TModelFault{"the key \"" + std::string(key) + "\" is " + why};
  return value;
}

// Line and column (from 1) of a byte offset.
std::string PlaceOf(const std::string& text, std::size_t byte) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++column;  // a character, not the continuation of one
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string Printable(const std::string& text, std::size_t most = 60) {
  std::string out;
  for (char c : text.substr(0, most)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      static const char* const hex = "0123456789abcdef";
      out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
    } else {
      out += c;
    }
  }
  return text.size() > most ? out + "..." : out;
}

// The JSON text read, with a key given twice in one object refused;
// criteria gets the keys of "criteria" in the file's order.
TReadJson ParseRefusingTwins(const std::string& text, std::vector<std::string>& criteria) {
  std::vector<std::set<std::string>> keys;  // of each object open
  std::vector<std::string> last;            // the last key of each
  std::string twin;
  auto callback = [&](int, TReadJson::parse_event_t event, TReadJson& parsed) {
    using E = TReadJson::parse_event_t;
    if (event == E::object_start) keys.emplace_back(), last.emplace_back();
    if (event == E::object_end && !keys.empty()) keys.pop_back(), last.pop_back();
    if (event != E::key || keys.empty()) return true;
    const std::string& key = parsed.get_ref<const std::string&>();
    if (twin.empty() && !keys.back().insert(key).second) twin = key;
    last.back() = key;
    if (keys.size() == 2 && last[0] == "criteria") criteria.push_back(key);
    return true;
  };
  TReadJson j;
  try {
    j = TReadJson::parse(text, callback);
  } catch (const TReadJson::parse_error& e) {
    std::string why = e.what();
    const auto colon = why.find(": ");
    why = colon == std::string::npos ? why : why.substr(colon + 2);
    throw TModelFault{"is not a model file: no JSON text (" + PlaceOf(text, e.byte ? e.byte - 1 : 0) +
                      ": " + Printable(why, 120) + ")"};
  } catch (const TReadJson::out_of_range& e) {
    // Read as JSON, but a number lies beyond a double's range (1e400):
    // said so, in the file's words, not the library's.
    std::string why = e.what();
    const auto tag = why.find("] ");
    why = tag == std::string::npos ? why : why.substr(tag + 2);
    throw TModelFault{"holds a number beyond the range of the program (" + Printable(why, 120) + ")"};
  } catch (const TReadJson::exception& e) {
    throw TModelFault{"is not a model file: no JSON text (" + Printable(e.what(), 120) + ")"};
  }
  if (!twin.empty()) throw TModelFault{"the key \"" + Printable(twin) + "\" is given twice"};
  return j;
}


// What a calibration adds after the fit: the parameters on a bound and the
// state at the end; both optional, for files written before them.
void ReadAfterFit(const TJson& j, TModelFile& m) {
  if (const auto it = j.find("on_bound"); it != j.end()) {
    if (!it->is_array()) throw TModelFault{"the key \"on_bound\" is not a list of keys"};
    for (const TJson& key : *it) {
      if (!key.is_string()) throw TModelFault{"the key \"on_bound\" is not a list of keys"};
      m.OnBound.push_back(key.get<std::string>());
    }
  }
  if (const auto it = j.find("state"); it != j.end()) m.State = StateOfJson(*it, "state.");
}

}  // namespace

namespace {

// The snow pack as one object, so that a model without it has no trace of it.
void WriteSnow(TJson& j, const TModelFile& model) {
  const TExtensions& e = model.Extensions;
  TJson snow;
  snow["factor"] = Number(e.SnowFactor);
  snow["weight"] = Number(e.SnowWeight);
  snow["threshold"] = Number(e.SnowThreshold);
  snow["transition"] = Number(e.SnowTransition);
  snow["yearly_snowfall"] = Number(e.SnowYear);
  snow["cover_share"] = Number(e.SnowCover);
  if (!model.Temperature.empty()) snow["temperature"] = model.Temperature;
  if (!model.TMin.empty()) snow["tmin"] = model.TMin;
  if (!model.TMax.empty()) snow["tmax"] = model.TMax;
  if (e.SnowBands > 0) {
    TJson bands, elevations = TJson::array(), snowfall = TJson::array();
    for (int k = 0; k < e.SnowBands && k < MaxSnowBands; ++k) {
      elevations.push_back(Number(e.BandElevation[k]));
      snowfall.push_back(Number(e.BandSnowYear[k]));
    }
    bands["elevations"] = elevations;
    bands["yearly_snowfall"] = snowfall;
    bands["station_elevation"] = Number(e.StationElevation);
    bands["lapse_rate"] = Number(e.LapseRate);
    bands["precipitation_gradient"] = Number(e.PrecipitationGradient);
    snow["bands"] = bands;
  }
  j["snow"] = snow;
}

double SnowReal(const TJson& snow, const char* key, double low, double high, const char* what) {
  const double v = RealOf(snow, key, "snow.");
  if (!(v >= low && v <= high))
    throw TModelFault{"the key \"snow." + std::string(key) + "\" is " + TJson(v).dump() + "; " + what};
  return v;
}

// A list of one number per band, each within low..high.
void ReadBandList(const TJson& bands, const char* key, int count, double low, double high,
                  const char* what, std::array<double, MaxSnowBands>& into) {
  const std::string name = std::string("snow.bands.") + key;
  const TJson& list = Member(bands, key, "snow.bands.");
  if (!list.is_array() || list.size() != static_cast<std::size_t>(count))
    throw TModelFault{"the key \"" + name + "\" is not a list of one number per band"};
  for (int k = 0; k < count; ++k) {
    const TJson& v = list[static_cast<std::size_t>(k)];
    if (!v.is_number() || !(v.get<double>() >= low && v.get<double>() <= high))
      throw TModelFault{"the key \"" + name + "\" holds " + v.dump() + "; " + what};
    into[static_cast<std::size_t>(k)] = v.get<double>();
  }
}

void ReadBands(const TJson& snow, TExtensions& e) {
  const TJson& bands = Member(snow, "bands", "snow.");
  if (!bands.is_object()) throw TModelFault{"the key \"snow.bands\" is not an object"};
  const TJson& elevations = Member(bands, "elevations", "snow.bands.");
  if (!elevations.is_array() || elevations.empty() || elevations.size() > MaxSnowBands)
    throw TModelFault{"the key \"snow.bands.elevations\" is not a list of 1 to " +
                      std::to_string(MaxSnowBands) + " elevations"};
  e.SnowBands = static_cast<int>(elevations.size());
  ReadBandList(bands, "elevations", e.SnowBands, LowestElevation, HighestElevation,
               "an elevation is -500 to 9000 m", e.BandElevation);
  ReadBandList(bands, "yearly_snowfall", e.SnowBands, 0, 1e9, "a yearly snowfall is 0 or more",
               e.BandSnowYear);
  const auto real = [&](const char* key, double low, double high, const char* what) {
    const double v = RealOf(bands, key, "snow.bands.");
    if (!(v >= low && v <= high))
      throw TModelFault{"the key \"snow.bands." + std::string(key) + "\" is " + TJson(v).dump() +
                        "; " + what};
    return v;
  };
  e.StationElevation =
      real("station_elevation", LowestElevation, HighestElevation, "it is -500 to 9000 m");
  e.LapseRate =
      real("lapse_rate", -LapseRateLimit, LapseRateLimit, "it is -0.05 to 0.05 degrees C per m");
  e.PrecipitationGradient = real("precipitation_gradient", -GradientLimit, GradientLimit,
                                 "it is -0.01 to 0.01 per m");
}

std::string SnowText(const TJson& snow, const char* key) {
  return snow.contains(key) ? TextOf(snow, key, "snow.") : "";
}

void ReadSnow(const TJson& j, TModelFile& m) {
  const TJson& snow = Member(j, "snow");
  if (!snow.is_object()) throw TModelFault{"the key \"snow\" is not an object"};
  TExtensions& e = m.Extensions;
  e.Snow = true;
  e.SnowFactor = SnowReal(snow, "factor", 0, 1e6, "the degree-day factor is 0 or more");
  e.SnowWeight = SnowReal(snow, "weight", 0, 1, "the memory weight is 0 to 1");
  e.SnowThreshold = SnowReal(snow, "threshold", -50, 50, "the threshold is -50 to 50 degrees C");
  e.SnowTransition = SnowReal(snow, "transition", 0, 50, "the transition is 0 to 50 degrees C");
  e.SnowYear = SnowReal(snow, "yearly_snowfall", 0, 1e9, "the yearly snowfall is 0 or more");
  // A file of before the share was kept was fitted and is run with that one.
  e.SnowCover = snow.contains("cover_share")
                    ? SnowReal(snow, "cover_share", SnowCoverLow, SnowCoverHigh,
                               "the cover share is 0.01 to 100")
                    : SnowCoverShareOfOlderFiles;
  if (snow.contains("bands")) ReadBands(snow, e);
  m.Temperature = SnowText(snow, "temperature");
  m.TMin = SnowText(snow, "tmin");
  m.TMax = SnowText(snow, "tmax");
  if (m.Temperature.empty() && (m.TMin.empty() || m.TMax.empty()))
    throw TModelFault{"the key \"snow\" names no temperature column (\"temperature\", or "
                      "\"tmin\" and \"tmax\")"};
}

// How the evaporation was made: Oudin's formula at a latitude from the
// temperature column(s), which a model without a pack keeps here.
void WriteOudin(TJson& j, const TModelFile& model) {
  TJson oudin;
  oudin["latitude"] = Number(*model.OudinLatitude);
  if (!model.Temperature.empty()) oudin["temperature"] = model.Temperature;
  if (!model.TMin.empty()) oudin["tmin"] = model.TMin;
  if (!model.TMax.empty()) oudin["tmax"] = model.TMax;
  j["pet_oudin"] = oudin;
}

void ReadOudin(const TJson& j, TModelFile& m) {
  const TJson& oudin = Member(j, "pet_oudin");
  if (!oudin.is_object()) throw TModelFault{"the key \"pet_oudin\" is not an object"};
  if (!m.Extensions.Evaporation) throw TModelFault{"the key \"pet_oudin\" goes with \"pet_mean\""};
  const double latitude = RealOf(oudin, "latitude", "pet_oudin.");
  if (!(latitude >= -90 && latitude <= 90))
    throw TModelFault{"the key \"pet_oudin.latitude\" is " + TJson(latitude).dump() +
                      "; a latitude is -90 to 90"};
  m.OudinLatitude = latitude;
  // The pack's columns, when it has them, are the same record's.
  if (!m.Temperature.empty() || !m.TMin.empty()) return;
  for (const auto& [key, column] : {std::pair{"temperature", &m.Temperature},
                                    std::pair{"tmin", &m.TMin}, std::pair{"tmax", &m.TMax}})
    if (oudin.contains(key)) *column = TextOf(oudin, key, "pet_oudin.");
  if (m.Temperature.empty() && (m.TMin.empty() || m.TMax.empty()))
    throw TModelFault{"the key \"pet_oudin\" names no temperature column (\"temperature\", or "
                      "\"tmin\" and \"tmax\")"};
}

}  // namespace

std::string FormatModelFile(const TModelFile& model) {
  TJson j;
  j["format"] = ModelFileFormat;
  j["version"] = ModelFileVersion;
  j["max_storage"] = Number(model.Store.MaxSto);
  j["initial_storage"] = Number(model.Store.IniSto);
  j["max_escape"] = Number(model.Store.MaxEsc);
  j["reservoirs"] = model.Reservoirs;
  j["alpha"] = Number(model.Alpha);
  j["objective"] = model.Objective;
  j["warm_up"] = model.WarmUp;
  j["time_unit"] = model.TimeUnit;
  j["period"] = {{"first", model.First}, {"last", model.Last}, {"points", model.Points}};
  j["source"] = model.Source;
  TJson criteria = TJson::object();
  for (const auto& [key, value] : model.Criteria) criteria[key] = Number(value);
  j["criteria"] = criteria;
  if (model.Extensions.SlowPath) {
    j["base_share"] = Number(model.Extensions.BaseShare);
    j["base_alpha"] = Number(model.Extensions.BaseAlpha);
  }
  if (model.Extensions.Evaporation) {
    j["pet"] = model.Pet;
    j["pet_mean"] = Number(model.Extensions.PetMean);
    if (model.OudinLatitude) WriteOudin(j, model);
  }
  if (model.Extensions.Snow) WriteSnow(j, model);
  j["on_bound"] = model.OnBound;
  if (model.State) j["state"] = StateJson(*model.State);
  // Doubles are written to the last bit, so the model read back is the
  // model written.
  return j.dump(2) + "\n";
}

TModelFileRead ReadModelFile(const std::string& bytes) {
  TModelFileRead read;
  if (bytes.size() > ModelFileMostBytes) {
    read.Error = "is not a model file: " + std::to_string(bytes.size()) +
                 " bytes, a model file holds at most " + std::to_string(ModelFileMostBytes);
    return read;
  }
  // A byte-order mark, as some editors write.
  const std::string text(WithoutByteOrderMark(bytes));
  try {
    std::vector<std::string> order;
    const TReadJson j = ParseRefusingTwins(text, order);
    if (!j.is_object()) throw TModelFault{"is not a model file: no JSON object"};
    const std::string format = TextOf(j, "format");
    if (format != ModelFileFormat)
      throw TModelFault{"the key \"format\" is \"" + Printable(format) + "\", not \"" +
                        ModelFileFormat + "\""};
    const int version = IntOf(j, "version");
    if (version < 1 || version > ModelFileVersion)
      throw TModelFault{"the key \"version\" is " + std::to_string(version) +
                        "; this program reads version 1 to " + std::to_string(ModelFileVersion)};
    TModelFile& m = read.Model;
    m.Store.MaxSto = CheckedReal(j, TParameter::MaxStorage);
    m.Store.IniSto = CheckedReal(j, TParameter::InitialStorage);
    if (const std::string why = InitialStorageFault(m.Store.IniSto, m.Store.MaxSto); !why.empty())
      throw TModelFault{"the key \"initial_storage\" is " + why};
    m.Store.MaxEsc = CheckedReal(j, TParameter::MaxEscape);
    m.Reservoirs = IntOf(j, "reservoirs");
    if (const std::string why = RangeFault(TParameter::Reservoirs, m.Reservoirs); !why.empty())
      throw TModelFault{"the key \"reservoirs\" is " + why};
    m.Alpha = CheckedReal(j, TParameter::Alpha);
    m.Objective = TextOf(j, "objective");
    m.WarmUp = IntOf(j, "warm_up");
    if (m.WarmUp < 0) throw TModelFault{"the key \"warm_up\" is " + std::to_string(m.WarmUp) + "; the warm-up is 0 points or more"};
    m.TimeUnit = TextOf(j, "time_unit");
    if (m.TimeUnit != "" && m.TimeUnit != "day" && m.TimeUnit != "hour")
      throw TModelFault{"the key \"time_unit\" is \"" + Printable(m.TimeUnit) +
                        "\"; the time unit is \"day\", \"hour\" or \"\" (time units without dates)"};
    const TReadJson& period = Member(j, "period");
    if (!period.is_object()) throw TModelFault{"the key \"period\" is not an object"};
    m.First = TextOf(period, "first", "period.");
    m.Last = TextOf(period, "last", "period.");
    m.Points = IntOf(period, "points", "period.");
    m.Source = TextOf(j, "source");
    const TReadJson& criteria = Member(j, "criteria");
    if (!criteria.is_object()) throw TModelFault{"the key \"criteria\" is not an object"};
    for (const std::string& key : order) {
      const auto at = criteria.find(key);
      if (at == criteria.end()) continue;  // a "criteria" deeper down
      const TReadJson& value = *at;
      if (value.is_null()) {
        m.Criteria.emplace_back(key, std::numeric_limits<double>::quiet_NaN());
      } else if (value.is_number()) {
        m.Criteria.emplace_back(key, value.get<double>());
      } else {
        throw TModelFault{"the key \"criteria." + Printable(key) + "\" is not a number"};
      }
    }
    TExtensions& e = m.Extensions;
    if (j.contains("base_share") || j.contains("base_alpha")) {
      e.SlowPath = true;
      e.BaseShare = CheckedReal(j, TParameter::BaseShare);
      e.BaseAlpha = CheckedReal(j, TParameter::BaseAlpha);
    }
    if (j.contains("pet") || j.contains("pet_mean")) {
      e.Evaporation = true;
      m.Pet = TextOf(j, "pet");
      e.PetMean = CheckedReal(j, TParameter::PetMean);
    }
    if (j.contains("snow")) ReadSnow(j, m);
    if (j.contains("pet_oudin")) ReadOudin(j, m);
    ReadAfterFit(j, m);
  } catch (const TModelFault& fault) {
    read.Error = fault.Text;
  } catch (const std::runtime_error& e) {
    read.Error = e.what();
  }
  return read;
}

bool LooksLikeModelFile(const std::string& bytes) {
  for (char c : WithoutByteOrderMark(bytes)) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '{';
  }
  return false;
}
