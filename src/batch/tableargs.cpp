#include "batch/tableargs.h"

#include "batch/commands.h"

std::string OptionOr(const TArgs& args, const std::string& name, const std::string& otherwise) {
  const auto it = args.Options.find(name);
  if (it != args.Options.end()) return it->second;
  const TOption* declared = CurrentOption(name);
  return declared && declared->Default ? declared->Default : otherwise;
}

bool TakesPet(const TArgs& args) {
  return args.Options.count("--pet-column") > 0 || args.Options.count("--pet") > 0;
}

bool HasTableOptions(const TArgs& args) {
  for (const auto& name : TableOptionNames())
    if (args.Options.count(name)) return true;
  return false;
}

bool GetTableOptions(const TArgs& args, bool analysis, const std::string& runoffNeeded,
                     TTableImportOptions& o, std::string& error) {
  TTableOptionValues given;
  for (const std::string& name : TableOptionNames())
    if (const auto it = args.Options.find(name); it != args.Options.end()) given.insert(*it);
  return TableOptionsOf(given, analysis, runoffNeeded, o, error);
}
