// The physical range of every parameter of the model, one table for all
// who take one: the model file, import's options, the windows and the runs.
// A value outside it is refused naming the key or option and the range.
#pragma once

#include <string>

#include "files/extensions.h"
#include "files/storeparameters.h"

enum class TParameter {
  MaxStorage,
  InitialStorage,
  MaxEscape,
  Reservoirs,
  Alpha,
  InitialRunoff,
  BaseShare,
  BaseAlpha,
  PetMean,
};

struct TParameterRange {
  TParameter Id;
  const char* Key;     // of the model file
  const char* Option;  // of import; "" when none
  const char* Words;   // "the maximum storage"
  double Low, High;
  bool AboveLow;      // Low itself refused
  const char* Unit;   // " mm", "" ...
};

const TParameterRange& RangeOf(TParameter p);
// "a number above 0 and at most 100000 mm"
std::string RangeText(const TParameterRange& range);
// Empty when value lies in p's range; otherwise "VALUE; WORDS is RANGE".
std::string RangeFault(TParameter p, double value);
// The initial storage also at most the maximum.
std::string InitialStorageFault(double initial, double maximum);
// The first parameter of a model out of its range, as "KEY is ...", with
// keys named by the model file's; empty when all hold.
std::string ModelParametersFault(const TStoreParameters& store, int reservoirs, double alpha,
                                 const TExtensions& extensions);
