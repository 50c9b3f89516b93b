// The layers of the program: no source includes a header of a layer above
// its own. The build refuses such an include already (each layer sees only
// the include folders of those below it); this names the file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "support/test_support.h"

namespace {

// Each layer with the layers it may use.
const std::map<std::string, std::set<std::string>> Allowed = {
    {"base", {}},
    {"files", {"base"}},
    {"model", {"files", "base"}},
    {"dm", {"model", "files", "base"}},
    {"sheet", {"dm", "model", "files", "base"}},
    {"graphs", {"dm", "model", "files", "base"}},
    {"render", {"graphs", "dm", "model", "files", "base"}},
    {"ui", {"render", "sheet", "graphs", "dm", "model", "files", "base"}},
    {"batch", {"render", "sheet", "graphs", "dm", "model", "files", "base"}},
    {"python", {"model", "files", "base"}},
};

TEST(Layers, NoIncludeReachesALayerAbove) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(SourceDir()) / "src";
  const std::regex include(R"(^\s*#\s*include\s*"([a-z]+)/)");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    // The layer is the first folder under src/.
    const std::string layer = entry.path().lexically_relative(src).begin()->string();
    ASSERT_TRUE(Allowed.count(layer)) << "a folder that is no layer: " << entry.path();
    std::ifstream in(entry.path());
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string target = match[1];
      EXPECT_TRUE(target == layer || Allowed.at(layer).count(target))
          << entry.path().string() << ":" << number << ": " << layer << " includes " << target;
    }
    ++files;
  }
  EXPECT_GT(files, 50);
}

// The design's data module serves the design's input sheet, graphs, windows
// and file commands; everything else works on the engine's records. Only
// these files outside src/dm/ may include its headers or name it.
const std::set<std::string> DataModuleClients = {
    "batch/batchargs.cpp",     "batch/batchargs.h",        "batch/calibratecmd.cpp",
    "batch/graphcmd.cpp",      "batch/importcmd.cpp",      "batch/make_examples.cpp",
    "batch/runcmd.cpp",        "batch/simulatecmd.cpp",    "batch/validatecmd.cpp",
    "graphs/graphdraw.cpp",    "graphs/graphdraw.h",       "graphs/graphscale.cpp",
    "graphs/graphscale.h",     "graphs/quorellutils.cpp",  "graphs/quorellutils.h",
    "sheet/fieldchecks.cpp",   "sheet/fieldchecks.h",      "sheet/pasteblock.cpp",
    "sheet/pasteblock.h",      "sheet/sheetseries.cpp",    "sheet/sheetseries.h",
    "ui/alfaform.cpp",         "ui/application.cpp",       "ui/application.h",
    "ui/calibrationform.cpp",  "ui/rainform.cpp",          "ui/rainform.h",
    "ui/rainform_calibrate.cpp", "ui/rainform_graphics.cpp", "ui/rainform_import.cpp",
    "ui/rainform_input.cpp",   "ui/rainform_paste.cpp",    "ui/rainform_saverun.cpp",
};

TEST(Layers, OnlyTheDesignsFilesReachTheDataModule) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(SourceDir()) / "src";
  const std::regex reach(R"((^\s*#\s*include\s*"dm/)|\bT?DMQuorell\b)");
  std::set<std::string> reaching;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::string name = entry.path().lexically_relative(src).generic_string();
    if (name.starts_with("dm/")) continue;
    std::ifstream in(entry.path());
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      if (!std::regex_search(line, reach)) continue;
      reaching.insert(name);
      EXPECT_TRUE(DataModuleClients.count(name))
          << entry.path().string() << ":" << number << ": reaches the data module";
      break;
    }
  }
  // A client that no longer reaches it leaves the list, so that it does not
  // keep a door open.
  for (const std::string& client : DataModuleClients)
    EXPECT_TRUE(reaching.count(client)) << client << " is listed but does not reach the data module";
}

}  // namespace
