// The state of every store of the model after one point: what a run hands
// on to the next period, so that a year simulated after a calibration
// starts where the calibration ended and not from the initial storage.
// Kept in a model file under "state" and on its own as a small state file.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* StateFileFormat = "tolvane-state";
inline constexpr int StateFileVersion = 1;

struct TModelState {
  // The point the state is after: its date (or its time value as text) and
  // its time value in the time units of the record it came from.
  std::string When;
  double Time = 0;
  // The pre-reservoir: its content and its deficit (both carried, as a run
  // carries them: their sum is the maximum storage only to rounding).
  double Content = 0;
  double Deficit = 0;
  // The outflow of each reservoir of the cascade, the first one first.
  std::vector<double> Reservoirs;
  // The outflow of the slow reservoir; 0 without a slow path.
  double Slow = 0;
  // The snow pack's water equivalent (mm) and its temperature memory
  // (degrees C); 0 without a snow pack.
  double SnowPack = 0;
  double SnowThermal = 0;
  // With elevation bands, each band's pack and memory (the two above then
  // the bands' means, for the reader); empty without.
  std::vector<double> BandPacks{}, BandMemories{};
  bool operator==(const TModelState&) const = default;
};

// The stores that are one number each, by their key: a new store is a field
// above and a row here, and it is written, read and compared with the rest.
struct TStateStore {
  const char* Key;
  double TModelState::*Field;
};
inline constexpr TStateStore StateStores[] = {
    {"store_content", &TModelState::Content},
    {"store_deficit", &TModelState::Deficit},
    {"slow", &TModelState::Slow},
    {"snow_pack", &TModelState::SnowPack},
    {"snow_thermal", &TModelState::SnowThermal},
};

// The keys of a state, as a state file holds them besides its format and
// version: "when", "time", the stores' keys, "reservoirs", "snow_bands".
std::vector<std::string> StateKeys();

// A state file: the state with its format and version, in JSON.
std::string FormatStateFile(const TModelState& state);

struct TStateRead {
  std::string Error;  // empty when State holds; names the key otherwise
  TModelState State;
};
TStateRead ReadStateFile(const std::string& text);
