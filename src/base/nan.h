// A value that is not there: a gap of a record, a criterion not computed.
#pragma once

#include <limits>

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
