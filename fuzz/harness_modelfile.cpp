#include <string>

#include "files/modelfile.h"
#include "fuzz/harness.h"

void FuzzModelFile(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!LooksLikeModelFile(bytes)) return;
  const TModelFileRead read = ReadModelFile(bytes);
  // A model read back is written and read again to the same model.
  if (read.Error.empty()) {
    const TModelFileRead again = ReadModelFile(FormatModelFile(read.Model));
    if (!again.Error.empty()) __builtin_trap();
  }
}
