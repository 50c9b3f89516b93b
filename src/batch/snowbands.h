// The elevation bands of the snow pack from the command line (or a
// manifest's columns): their number, the catchment's hypsometric curve or
// elevation range, the station's elevation, the lapse rate and the
// precipitation gradient.
#pragma once

#include <string>
#include <vector>

#include "batch/batchargs.h"
#include "files/extensions.h"

struct TOption;
struct TUncertaintySettings;
struct TValidationData;

// The options, as calibrate, uncertainty and regional take them.
const std::vector<TOption>& SnowBandOptions();

// The bands asked for into e (left alone without --elevation-bands); false
// with error set when they cannot be made: a usage error (usage true) or
// a hypsometry file that cannot be read or taken.
bool GetSnowBands(const TArgs& args, TExtensions& e, std::string& error, bool& usage);

// uncertainty --snow into settings, with data's temperature and the bands
// of args; without a temperature a note on err says the pack is left out.
// False with error set when the bands cannot be made (usage as above).
bool SetUncertaintySnow(const TArgs& args, const TValidationData& data,
                        TUncertaintySettings& settings, std::ostream& err, std::string& error,
                        bool& usage);
