#include <string>

#include "batch/regional.h"
#include "fuzz/harness.h"

void FuzzManifest(const std::uint8_t* data, std::size_t size) {
  const TManifest manifest =
      ParseManifest(std::string(reinterpret_cast<const char*>(data), size), "/tmp/m.csv");
  // Every catchment taken names a folder of its own and a data file.
  for (const auto& c : manifest.Catchments)
    if (c.Id.empty() || c.Id.find('/') != std::string::npos || c.Data.empty()) __builtin_trap();
}
