// The dated example table of Data/: twelve years of daily rain, potential
// evaporation and runoff, the runoff made by the model with a slow flow path
// and an escape that follows the evaporation, plus a little noise, so that a
// first study has a record to calibrate on and years after it to validate.
#pragma once

inline constexpr const char* ExampleTableName = "catchment_daily.csv";

// Writes the table under that name in the current folder; false on failure
// (said on standard error).
bool MakeExampleTable(const char* name);
