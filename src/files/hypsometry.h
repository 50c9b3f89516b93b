// A catchment's hypsometric curve: the elevations (m) at equal shares of
// its area from the lowest point to the highest, such as the minimum, the
// 1st to 99th percentiles and the maximum. Read from a text of numbers, or
// from the line of such a text whose key (before a colon) starts with
// "hypsometry", as catchment sheets list it beside the area and the code.
#pragma once

#include <string>
#include <vector>

struct THypsometry {
  std::string Error;  // empty when Curve holds
  std::vector<double> Curve;
};

// At least two numbers, ascending, the last above the first, each within
// the elevations a band may have; refused otherwise, saying why.
THypsometry ParseHypsometry(const std::string& text);
