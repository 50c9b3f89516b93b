/*
 * Converts a model state to and from a JSON object and wraps it as a state file that carries a
 * format and a version key. StateJson writes "when" and "time", then each one-number store from
 * the StateStores table through its member pointer, then the reservoir outflows and, only when
 * there are bands, the band pairs. StateOfJson reads the same keys back, checking each one and
 * throwing std::runtime_error with `where` put before the key. ReadStateFile checks the format and
 * version itself and turns any error thrown while reading the state into the Error text.
 */
#include "files/modelstate.h"

#include <cmath>
#include <stdexcept>

#include "files/extensions.h"
#include "files/modelstatejson.h"

using TJson = nlohmann::ordered_json;

std::vector<std::string> StateKeys() {
  // The keys follow the order StateJson writes them in. "snow_bands" is listed even though a state
  // without bands never writes it.
  std::vector<std::string> keys{"when", "time"};
  for (const TStateStore& store : StateStores) keys.emplace_back(store.Key);
  keys.insert(keys.end(), {"reservoirs", "snow_bands"});
  return keys;
}

namespace {

// With where "state." and key "time", the message reads: the key "state.time" is missing.
[[noreturn]] void Fault(const std::string& where, const std::string& key, const std::string& what) {
  throw std::runtime_error("the key \"" + where + key + "\" " + what);
}

// Integers and floating values are both accepted and converted to double; an infinite or NaN value
// is refused.
double FiniteOf(const TJson& value, const std::string& where, const std::string& key) {
  if (!value.is_number()) Fault(where, key, "is not a number");
  const double v = value.get<double>();
  if (!std::isfinite(v)) Fault(where, key, "is not a finite number");
  return v;
}

// A store that a run never leaves below 0 (or, for a temperature memory,
// above 0): a file edited by hand would otherwise run on as if it held
// water it cannot.
double SignedOf(const TJson& value, const std::string& where, const std::string& key, bool memory) {
  // With memory set, only values above 0 are refused; otherwise only values below 0 are. 0 passes
  // both ways, and -0.5 as a snow pack is refused.
  const double v = FiniteOf(value, where, key);
  if (memory ? v > 0 : v < 0)
    Fault(where, key, "holds " + value.dump() + (memory ? "; a temperature memory is 0 or below"
                                                        : "; a store's water is 0 or more"));
  return v;
}

// The reference points into j, so it stays valid only while j does.
const TJson& MemberOf(const TJson& j, const std::string& where, const char* key) {
  const auto it = j.find(key);
  if (it == j.end()) Fault(where, key, "is missing");
  return *it;
}

}  // namespace

TJson StateJson(const TModelState& state) {
  // ordered_json keeps insertion order, so the file lists the keys in the order they are set here.
  TJson j;
  j["when"] = state.When;
  j["time"] = state.Time;
  for (const TStateStore& store : StateStores) j[store.Key] = state.*store.Field;
  j["reservoirs"] = state.Reservoirs;
  if (!state.BandPacks.empty()) {
    TJson bands = TJson::array();
    // BandMemories is indexed with BandPacks' index, so it must be at least as long. Each band is
    // written as a two-element array [pack, memory].
    for (std::size_t k = 0; k < state.BandPacks.size(); ++k)
      bands.push_back({state.BandPacks[k], state.BandMemories[k]});
    j["snow_bands"] = bands;
  }
  return j;
}

TModelState StateOfJson(const TJson& j, const std::string& where) {
  // Drops the trailing dot of where, so that with "state." the message names the key "state"
  // itself.
  if (!j.is_object()) throw std::runtime_error("the key \"" + where.substr(0, where.size() - 1) +
                                               "\" is not an object");
  TModelState state;
  const TJson& when = MemberOf(j, where, "when");
  if (!when.is_string()) Fault(where, "when", "is not a text");
  state.When = when.get<std::string>();
  state.Time = FiniteOf(MemberOf(j, where, "time"), where, "time");
  for (const TStateStore& store : StateStores) {
    const TJson& value = MemberOf(j, where, store.Key);
    const std::string key = store.Key;
    // The store's content may go below 0 (an escape above the store does),
    // as the design's runs do; the others cannot.
    state.*store.Field = key == "store_content" ? FiniteOf(value, where, key)
                                                : SignedOf(value, where, key, key == "snow_thermal");
  }
  const TJson& reservoirs = MemberOf(j, where, "reservoirs");
  // The same 1 to 5 as the number of reservoirs allowed for a model.
  if (!reservoirs.is_array() || reservoirs.empty() || reservoirs.size() > 5)
    Fault(where, "reservoirs", "is not a list of 1 to 5 numbers");
  for (const TJson& value : reservoirs)
    state.Reservoirs.push_back(SignedOf(value, where, "reservoirs", false));
  // Optional: a missing key leaves both band vectors empty, matching StateJson, which writes it
  // only when there are bands. An empty list is refused, so it is never read as zero bands.
  if (const auto bands = j.find("snow_bands"); bands != j.end()) {
    if (!bands->is_array() || bands->empty() || bands->size() > MaxSnowBands)
      Fault(where, "snow_bands",
            "is not a list of 1 to " + std::to_string(MaxSnowBands) + " bands");
    for (const TJson& band : *bands) {
      if (!band.is_array() || band.size() != 2)
        Fault(where, "snow_bands", "is not a list of [pack, memory] pairs");
      // A pack is refused below 0 and a memory above 0. Either fault names "snow_bands", not the
      // band.
      state.BandPacks.push_back(SignedOf(band[0], where, "snow_bands", false));
      state.BandMemories.push_back(SignedOf(band[1], where, "snow_bands", true));
    }
  }
  return state;
}

std::string FormatStateFile(const TModelState& state) {
  TJson j;
  j["format"] = StateFileFormat;
  j["version"] = StateFileVersion;
  // "format" and "version" are set first, so update appends the state's keys after them and the
  // file opens with those two.
  j.update(StateJson(state));
  // Doubles to the last bit: the state read back is the state written.
  return j.dump(2) + "\n";
}

TStateRead ReadStateFile(const std::string& text) {
  TStateRead read;
  // No callback, and exceptions switched off: text that is not JSON yields a discarded value
  // instead of throwing.
  const TJson j = TJson::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    read.Error = "is not a state file: no JSON object";
    return read;
  }
  const auto format = j.find("format");
  if (format == j.end() || !format->is_string() || format->get<std::string>() != StateFileFormat) {
    read.Error = std::string("is not a state file: the key \"format\" is not \"") +
                 StateFileFormat + "\"";
    return read;
  }
  const auto version = j.find("version");
  // Only integers from 1 to StateFileVersion pass, so a file of a later version is refused rather
  // than half read.
  if (version == j.end() || !version->is_number_integer() || version->get<long long>() < 1 ||
      version->get<long long>() > StateFileVersion) {
    read.Error = "the key \"version\" is not 1 to " + std::to_string(StateFileVersion);
    return read;
  }
  try {
    // An empty prefix makes the messages name the bare keys. When it throws, State keeps its
    // default value and Error carries the reason.
    read.State = StateOfJson(j, "");
  } catch (const std::runtime_error& e) {
    read.Error = e.what();
  }
  return read;
}
