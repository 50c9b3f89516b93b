// The options of a table as the command line names them ("--rain-column",
// "--from", ...) with their values as typed, made the import's options with
// every check between them: the batch tool's commands and the Python
// module read tables through this one set of rules.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/tableimport.h"

using TTableOptionValues = std::map<std::string, std::string>;

// --time-column, --rain-column ... --latitude: the valued options of a table.
const std::vector<std::string>& TableOptionNames();

// A cell or value of the user's as a message shows it: control bytes as
// \xNN, cut after 80 characters with its length said.
std::string ShownCell(std::string_view text);

// The options given into o (determination: runoff is read); false with
// error set, naming the option. runoffNeeded is the error when no runoff
// column is given, empty when none is needed.
bool TableOptionsOf(const TTableOptionValues& given, bool determination,
                    const std::string& runoffNeeded, TTableImportOptions& o, std::string& error);
