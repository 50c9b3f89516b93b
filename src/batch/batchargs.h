// The command line of tolvane-batch: options, their values, exit statuses
// and the summary a run prints.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TDMQuorell;

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

struct TArgs {
  std::vector<std::string> Positional;
  std::map<std::string, std::string> Options;
  std::set<std::string> Flags;
  bool Has(const std::string& flag) const { return Flags.count(flag) > 0; }
};

// Prints the text and the usage on standard error; returns ExitUsage.
int UsageError(const std::string& text);
std::string UsageText();
// --help: the usage, each command's options with their units, the exit
// statuses. --version: the program and the project's version.
std::string HelpText();
std::string VersionText();

// Arguments after the command, checked against every rule of its table
// (values, ranges, choices, required, repeated, together, apart); error
// names the option. The command becomes the one whose usage a mistake shows.
struct TCommand;
struct TOption;
std::optional<TArgs> ParseArgs(int argc, char** argv, const TCommand& command, std::string& error);
// Whether --help (or -h) is among the command's arguments, and its text:
// that command's usage and options alone.
bool WantsHelp(int argc, char** argv, const TCommand& command);
std::string CommandHelpText(const TCommand& command);
// The option of that name of the command being parsed; nullptr otherwise.
const TOption* CurrentOption(const std::string& name);

// A text of the user's as a message shows it: control bytes as \xNN, and
// cut after most characters with its length said.
std::string EscapedText(const std::string& text);
std::string ShortText(const std::string& text, std::size_t most = 80);

// An option's value, converted; when it is not given, its declared default,
// else value is left alone. False (and error filled) when the value does not convert.
bool GetInt(const TArgs& args, const std::string& name, int& value, std::string& error);
bool GetReal(const TArgs& args, const std::string& name, std::optional<double>& value,
             std::string& error);

std::string AbsolutePath(const std::string& path);

// The parts of text between the separators, empty ones kept: "a,,b" is
// "a", "", "b".
std::vector<std::string> SplitAt(const std::string& text, char separator);

// Whether two paths name the same file, existing or not.
bool SameFile(const std::string& a, const std::string& b);
// The refusal when output (given by option) is one of the other files of
// the same command, its inputs and its other outputs; empty when none.
std::string OutputClash(const std::string& option, const std::string& output,
                        const std::vector<std::string>& others);
// The refusal when output (given by option) is to go into a folder that is
// not there: said before the work, so that no other output of the command
// is written without it. Empty when the folder is there.
std::string MissingFolder(const std::string& option, const std::string& output);
// The files a fitting command reads: DATA, --validate DATA2 and
// --hypsometry FILE, made absolute ("" for those not given).
std::vector<std::string> FittingInputs(const TArgs& args);

// Whether a file of paths exists and --force is not given (said on
// standard error): nothing is then to be written.
bool RefuseExisting(const TArgs& args, const std::vector<std::string>& paths);

// --european chooses semicolons and decimal commas for a CSV table.
inline constexpr const char* EuropeanFlag = "--european";

// Writes a CSV table of points rows and says where on standard output;
// false when it could not be written (said on standard error).
bool WriteTable(const std::string& path, const std::string& csv, std::size_t points);

// After a successful run of dm's input file: the warnings on standard error,
// then the summary on standard output (for a determination with its
// criteria in full precision).
void PrintRunSummary(const TDMQuorell& dm, bool analysis);
