// The commands of tolvane-batch, one source file each, and the one table
// that names them with their operands and options: the parser of each
// command, the usage of a mistake, --help and the manual page's synopsis
// and option lists are all made from it.
#pragma once

#include <string>
#include <vector>

// What an option's value must be. The parser checks it and names the
// option in its refusal, so a command reads only values that passed.
enum class TValueKind { Text, Whole, Real, Choice };
struct TValueRule {
  TValueKind Kind = TValueKind::Text;
  double Low = -1e308, High = 1e308;
  bool AboveLow = false;  // Low itself refused ("above 0")
};
// A whole number or a number within low..high; a choice among the words of
// the option's Value ("png|svg").
constexpr TValueRule Whole(double low = -1e308, double high = 1e308) {
  return {TValueKind::Whole, low, high, false};
}
constexpr TValueRule Real(double low = -1e308, double high = 1e308) {
  return {TValueKind::Real, low, high, false};
}
constexpr TValueRule RealAbove(double low, double high = 1e308) {
  return {TValueKind::Real, low, high, true};
}
inline constexpr TValueRule Choice{TValueKind::Choice};

// One option, declared once: the parser, the usage, --help and the manual
// page are made from it. Adding an option is one line of the table:
//   {"--samples", "N", "how many samples", false, 0, Whole(1, 1000000), "10000"},
struct TOption {
  const char* Name;   // "--rain-column", "-o"
  const char* Value;  // "N|NAME"; nullptr for an option that stands alone
  // Its lines of --help; "\n" starts another.
  const char* Help;
  bool Required = false;
  // '|': one of the options before it that are joined so (only one may be
  // given), '&': given with the one before it; 0: on its own.
  char Join = 0;
  TValueRule Rule = {};
  // The value taken when the option is not given (GetInt, GetReal, OptionOr).
  const char* Default = nullptr;
  // Options it goes with: one of them must be given too ("--date-column
  // --date-columns"), and the refusal says "goes with" and With's text.
  const char* With = nullptr;
  // Options it cannot be given with, blank separated.
  const char* Excludes = nullptr;
};

struct TCommand {
  const char* Name;
  // argv[1] is the command's name; the return value is the exit status.
  int (*Run)(int argc, char** argv);
  const char* Operands;  // "DATA.csv", "FITTED DATA"
  // What it does, the first lines of its --help.
  const char* Summary;
  std::vector<TOption> Options;
  // The refusal when an operand or a required option is missing, when the
  // command words it its own way; otherwise "COMMAND needs -o FILE".
  const char* Needs = nullptr;
};

int ImportCommand(int argc, char** argv);
int RunCommand(int argc, char** argv);
int CalibrateCommand(int argc, char** argv);
int TableCommand(int argc, char** argv);
int ValidateCommand(int argc, char** argv);
int RegionalCommand(int argc, char** argv);
int RegionalMergeCommand(int argc, char** argv);
int CamelsCommand(int argc, char** argv);
int UncertaintyCommand(int argc, char** argv);
int SimulateCommand(int argc, char** argv);
// Runs the graph program beside this one (it needs Qt).
int GraphCommand(int argc, char** argv);

const std::vector<TCommand>& Commands();
// The command of that name; it must be one of the table.
const TCommand& CommandNamed(const std::string& name);

// "  tolvane-batch import DATA.csv -o FILE.inp ...", wrapped.
std::string CommandUsage(const TCommand& command);
// "import: ..." and a line for every option.
std::string CommandHelp(const TCommand& command);
// The manual page's synopsis and its option lists, in roff.
std::string ManualSynopsis();
std::string ManualOptions();
