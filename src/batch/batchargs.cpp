/*
 * Parses and checks the arguments of one batch command against that command's option table, and
 * holds the texts and file checks the commands share. ParseArgs stores the command in a file-wide
 * pointer. It then splits the arguments into positional ones, flags and valued options, and
 * CheckOptions applies the table's rules in order: values, required options, partners, exclusions,
 * and groups of alternatives. The first fault found becomes the error. Once ParseArgs has run, the
 * stored command is what lets UsageError show that command's usage alone and lets GetInt and
 * GetReal fall back to declared defaults.
 */
#include "batch/batchargs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "base/numformat.h"
#include "base/numparse.h"
#include "batch/commands.h"
#include "dm/dmquorell.h"
#include "files/filepaths.h"
#include "model/criteria.h"
#include "model/runwarnings.h"

namespace {

// The value is left untouched, with true returned, when the option is absent and declares no
// default. Otherwise the given text, or else the default text, goes through parse. On failure the
// error reads like "--samples takes a whole number, not \"ten\"".
template <typename TValue, typename TParse>
bool GetOption(const TArgs& args, const std::string& name, TValue& value, std::string& error,
               TParse parse, const char* what) {
  auto it = args.Options.find(name);
  const TOption* declared = CurrentOption(name);
  if (it == args.Options.end() && !(declared && declared->Default)) return true;
  // A declared default is parsed exactly as a given value would be, so a bad default fails the
  // same way.
  const std::string text = it == args.Options.end() ? declared->Default : it->second;
  const auto parsed = parse(text);
  if (!parsed) {
    error = name + " takes " + what + ", not \"" + ShortText(text) + "\"";
    return false;
  }
  value = *parsed;
  return true;
}

// Null until ParseArgs sets it; CurrentOption and UsageError read it.
const TCommand* CurrentCommand = nullptr;

// Linear search by exact name; nullptr when the table has no such option.
const TOption* FindOption(const TCommand& command, const std::string& name) {
  for (const TOption& o : command.Options)
    if (name == o.Name) return &o;
  return nullptr;
}

// "a, b or c"; "a and b" with the other joining word.
std::string Listed(const std::vector<std::string>& words, const char* last = " or ") {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? last : ", ") + words[i];
  return text;
}

// Names the other commands that do have the option, so that a flag given to the wrong command is
// pointed out.
std::string UnknownOptionText(const TCommand& command, const std::string& name) {
  std::vector<std::string> others;
  for (const TCommand& c : Commands())
    if (&c != &command && FindOption(c, name)) others.push_back(c.Name);
  std::string text = "unknown option " + EscapedText(name);
  if (!others.empty())
    text += ": it is an option of " + Listed(others, " and ") + ", not of " + command.Name;
  return text;
}

std::string Number(double value) { return FormatGeneral(value, '.'); }

std::string RangeText(const TValueRule& r) {
  // Bounds beyond plus or minus 1e308 count as no bound at all.
  const bool low = r.Low > -1e308, high = r.High < 1e308;
  // A whole-number range of at most three values is listed in full: Low 0 and High 2 give "0, 1 or
  // 2".
  if (r.Kind == TValueKind::Whole && low && high && r.High - r.Low <= 2) {
    std::vector<std::string> words;
    for (double v = r.Low; v <= r.High; ++v) words.push_back(Number(v));
    return Listed(words);
  }
  // Low 1 and High 5 give "1 to 5"; with AboveLow and Low 0, High 1 gives "above 0 and at most 1";
  // Low 1 alone gives "1 or more".
  const std::string from = (r.AboveLow ? "above " : "") + Number(r.Low);
  if (low && high) return r.AboveLow ? from + " and at most " + Number(r.High)
                                     : from + " to " + Number(r.High);
  if (low) return r.AboveLow ? from : from + " or more";
  return high ? "at most " + Number(r.High) : "a finite number";
}

// Why the value of o cannot be taken; empty when it can.
std::string ValueFault(const TOption& o, const std::string& text) {
  const TValueRule& r = o.Rule;
  const std::string name = o.Name;
  // The allowed words are the option's Value split at '|', and the text must match one of them
  // exactly.
  if (r.Kind == TValueKind::Choice) {
    const auto words = SplitAt(o.Value, '|');
    if (std::find(words.begin(), words.end(), text) != words.end()) return "";
    return name + " must be " + Listed(words);
  }
  // Free text has no rule, so every value is taken.
  if (r.Kind == TValueKind::Text) return "";
  std::optional<double> value;
  if (r.Kind == TValueKind::Whole) {
    // The integer is widened to double so that one range test serves both kinds.
    if (const auto whole = ParseInteger(text)) value = *whole;
  } else {
    value = ParseReal(text);
  }
  // A whole number too long for one: said so, not that it is none.
  const bool digits = r.Kind == TValueKind::Whole && text.size() > 1 &&
                      text.find_first_not_of("0123456789", text[0] == '-' || text[0] == '+') ==
                          std::string::npos;
  // Only digits after an optional sign, with more than one character, means the integer parse
  // failed on size rather than on form.
  if (!value && digits)
    return name + " takes a whole number; \"" + ShortText(text) + "\" is too long for one";
  if (!value)
    return name + (r.Kind == TValueKind::Whole ? " takes a whole number, not \""
                                               : " takes a number, not \"") +
           ShortText(text) + "\"";
  // AboveLow makes the low bound exclusive; the high bound is always inclusive.
  const bool inside = (r.AboveLow ? *value > r.Low : *value >= r.Low) && *value <= r.High;
  return inside ? "" : name + " must be " + RangeText(r) + "; " + ShortText(text) + " is out of range";
}

// Counts valued options and flags alike.
bool Given(const TArgs& args, const std::string& name) {
  return args.Options.count(name) > 0 || args.Flags.count(name) > 0;
}

// The terms of blank separated option names: "--table OUT.csv" for one,
// "--date-column or --date-columns" for more.
std::string WithText(const TCommand& command, const std::vector<std::string>& names) {
  // A single partner that takes a value is shown with its value term, such as "--validate DATA2";
  // otherwise the names are joined with "or".
  if (names.size() == 1)
    if (const TOption* o = FindOption(command, names[0]); o && o->Value)
      return names[0] + " " + o->Value;
  return Listed(names);
}

// Empty parts from doubled blanks are dropped, so they never become option names.
std::vector<std::string> Names(const char* list) {
  std::vector<std::string> names;
  for (const auto& name : SplitAt(list, ' '))
    if (!name.empty()) names.push_back(name);
  return names;
}

std::string MissingText(const TCommand& command, const TOption& o) {
  // A command's own Needs text overrides the message for each of its required options.
  if (command.Needs) return command.Needs;
  if (o.Rule.Kind == TValueKind::Choice)
    return std::string(o.Name) + " must be " + Listed(SplitAt(o.Value, '|')) + " (" + command.Name +
           " needs it)";
  return std::string(command.Name) + " needs " + o.Name + (o.Value ? std::string(" ") + o.Value : "");
}

// Every rule of the table over the options given: values, required ones,
// those that go together and those that do not.
std::string CheckOptions(const TCommand& command, const TArgs& args) {
  // Every key here was inserted by ParseArgs only after FindOption found it, so the dereference
  // has a table entry. The map's order is alphabetical, so the first faulty value reported is that
  // of the alphabetically first option.
  for (const auto& [name, value] : args.Options)
    if (const std::string why = ValueFault(*FindOption(command, name), value); !why.empty())
      return why;
  const auto& options = command.Options;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const TOption& o = options[i];
    // Table order decides which of several faults is reported, since each check returns at once.
    if (o.Required && !Given(args, o.Name)) return MissingText(command, o);
    if (!Given(args, o.Name)) continue;
    if (o.With) {
      const auto with = Names(o.With);
      // The rule is met when at least one of the listed partners is given.
      if (std::none_of(with.begin(), with.end(), [&](const auto& n) { return Given(args, n); })) {
        // Every option that goes with the same: "--validate-from and --validate-to go with".
        std::vector<std::string> alike;
        // Includes o itself: every option whose With text is exactly the same.
        for (const TOption& other : options)
          if (other.With && std::string(other.With) == o.With) alike.push_back(other.Name);
        return Listed(alike, " and ") + (alike.size() > 1 ? " go with " : " goes with ") +
               WithText(command, with);
      }
    }
    if (o.Excludes)
      for (const auto& other : Names(o.Excludes))
        if (Given(args, other)) return std::string(o.Name) + " does not go with " + other;
    // A group of alternatives is a run of consecutive options whose followers have Join '|'. The
    // checks below run only at the option that opens such a run.
    if (o.Join == '|' || i + 1 >= options.size() || options[i + 1].Join != '|') continue;
    // The first of a group of alternatives: the group given more than once.
    std::vector<std::string> group{o.Name};
    for (std::size_t j = i + 1; j < options.size() && options[j].Join == '|'; ++j)
      group.push_back(options[j].Name);
    const auto given = std::count_if(group.begin(), group.end(), [&](const auto& n) { return Given(args, n); });
    // Two alternatives give "give a or b, not both"; three or more give "give one of a, b and c".
    if (given > 1)
      return group.size() == 2 ? "give " + group[0] + " or " + group[1] + ", not both"
                               : "give one of " + Listed(group, " and ");
  }
  return "";
}

}  // namespace

std::string ShortText(const std::string& text, std::size_t most) {
  // The cut is taken before escaping, and the stated length is the whole text's byte count: 100
  // bytes with most 80 show the first 80 plus "... (100 characters)".
  std::string shown = EscapedText(text.size() > most ? text.substr(0, most) : text);
  if (text.size() > most) shown += "... (" + std::to_string(text.size()) + " characters)";
  return shown;
}

std::string EscapedText(const std::string& text) {
  static const char* const hex = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass through, so UTF-8 text stays readable; DEL and control bytes other
    // than newline become \xNN, so a tab shows as \x09.
    if (u >= 0x20 && u != 0x7f) {
      out += c;
    } else if (c == '\n') {
      out += c;  // a message's own lines
    } else {
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

const TOption* CurrentOption(const std::string& name) {
  return CurrentCommand ? FindOption(*CurrentCommand, name) : nullptr;
}

std::string UsageText() {
  std::string text = "usage:\n";
  for (const TCommand& command : Commands()) text += CommandUsage(command);
  return text;
}

std::string HelpText() {
  std::string text = "tolvane-batch: the work of the Tolvane window on its files, from the command "
                     "line.\n\n" +
                     UsageText() + "  tolvane-batch --help | --version\n";
  for (const TCommand& command : Commands()) text += "\n" + CommandHelp(command);
  text += "\nInput and output files are those of the window (.inp, .out). Rain and runoff are in\n"
          "mm per time unit, storages in mm, the escape rate in mm per time unit, alpha per time\n"
          "unit; numbers are written with a decimal point.\n"
          "\nexit status:\n"
          "  0  success (also of --help and --version)\n"
          "  1  the data, the run or a file written failed; the message says why\n"
          "  2  a usage error, or an input file (.inp) that cannot be opened\n";
  return text;
}

std::string VersionText() { return std::string("tolvane-batch ") + TOLVANE_VERSION + "\n"; }

int UsageError(const std::string& text) {
  // The message is escaped here, so a caller can pass user text unescaped.
  std::cerr << "tolvane-batch: " << EscapedText(text) << "\n";
  if (CurrentCommand)
    std::cerr << "usage:\n"
              << CommandUsage(*CurrentCommand) << "  tolvane-batch " << CurrentCommand->Name
              << " --help for its options\n";
  else
    std::cerr << UsageText();
  return ExitUsage;
}

std::optional<TArgs> ParseArgs(int argc, char** argv, const TCommand& command, std::string& error) {
  CurrentCommand = &command;
  TArgs args;
  // argv[0] is the program and argv[1] the command, so the command's own arguments start at 2.
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const TOption* o = FindOption(command, a);
    // Any unknown text starting with '-' and longer than one character is refused; a lone "-"
    // stays positional.
    if (!o && a.size() > 1 && a[0] == '-') {
      error = UnknownOptionText(command, a);
      return std::nullopt;
    }
    if (!o) {
      args.Positional.push_back(a);
      continue;
    }
    // A repeat is refused before its value is read, whether it is a flag or a valued option.
    if (args.Options.count(a) || args.Flags.count(a)) {
      error = "the option " + a + " is given twice; give it once";
      return std::nullopt;
    }
    if (!o->Value) {
      args.Flags.insert(a);
      continue;
    }
    // A value that is itself an option of the command is one forgotten.
    if (i + 1 >= argc || FindOption(command, argv[i + 1]) || std::string(argv[i + 1]) == "--help") {
      error = a + " needs a value";
      return std::nullopt;
    }
    // The value is consumed here, so the loop skips it.
    args.Options[a] = argv[++i];
  }
  error = CheckOptions(command, args);
  if (!error.empty()) return std::nullopt;
  return args;
}

// Values of valued options are stepped over, so a value that happens to read "-h" does not ask for
// help.
bool WantsHelp(int argc, char** argv, const TCommand& command) {
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return true;
    const TOption* o = FindOption(command, a);
    if (o && o->Value) ++i;
  }
  return false;
}

std::string CommandHelpText(const TCommand& command) {
  return "usage:\n" + CommandUsage(command) + "\n" + CommandHelp(command);
}

bool GetInt(const TArgs& args, const std::string& name, int& value, std::string& error) {
  return GetOption(args, name, value, error, ParseInteger, "a whole number");
}

bool GetReal(const TArgs& args, const std::string& name, std::optional<double>& value,
             std::string& error) {
  // The parsed double is assigned into the optional, which then holds it.
  return GetOption(args, name, value, error, ParseReal, "a number");
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  // On any error the path comes back as given.
  return ec ? path : abs.lexically_normal().string();
}

bool SameFile(const std::string& a, const std::string& b) {
  // Both there: the same file by identity, whatever the names (links too).
  struct stat sa {}, sb {};
  // stat follows links, so two links to one file, or two hard-linked names, compare equal by
  // device and inode.
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ec1, ec2;
  // Not there yet: the same path once made absolute and normalised.
  const auto pa = std::filesystem::weakly_canonical(AbsolutePath(a), ec1);
  const auto pb = std::filesystem::weakly_canonical(AbsolutePath(b), ec2);
  // When canonicalising fails, the plain absolute texts are compared instead.
  if (ec1 || ec2) return AbsolutePath(a) == AbsolutePath(b);
  return pa == pb;
}

std::string OutputClash(const std::string& option, const std::string& output,
                        const std::vector<std::string>& others) {
  for (const std::string& other : others)
    if (!other.empty() && SameFile(output, other))
      return option + " \"" + output + "\" is the file \"" + other +
             "\" this command reads or writes; give another name";
  return "";
}

std::string MissingFolder(const std::string& option, const std::string& output) {
  const std::filesystem::path folder = std::filesystem::path(output).parent_path();
  std::error_code ec;
  // A bare file name has no parent part and so lands in the current folder; an is_directory error
  // counts as no folder.
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return "";
  return option + " \"" + output + "\": there is no folder \"" + folder.string() + "\"";
}

std::vector<std::string> FittingInputs(const TArgs& args) {
  // The result always has three entries, in the order DATA, --validate, --hypsometry, with "" for
  // those not given.
  std::vector<std::string> inputs{args.Positional.empty() ? "" : AbsolutePath(args.Positional[0])};
  for (const char* option : {"--validate", "--hypsometry"})
    inputs.push_back(args.Options.count(option) ? AbsolutePath(args.Options.at(option)) : "");
  return inputs;
}

bool RefuseExisting(const TArgs& args, const std::vector<std::string>& paths) {
  if (args.Has("--force")) return false;
  std::error_code ec;
  // A file or a link stands to be replaced; a folder in the way is said
  // by the write that fails on it.
  for (const std::string& path : paths)
    if (const auto status = std::filesystem::symlink_status(path, ec);
        std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status)) {
      std::cerr << path << ": exists already; give --force to replace it\n";
      return true;
    }
  return false;
}

bool WriteTable(const std::string& path, const std::string& csv, std::size_t points) {
  std::string error;
  if (!WriteFileAtomically(path, csv, &error)) {
    std::cerr << "The table could not be written in \"" << path << "\": " << error << "\n";
    return false;
  }
  // Said only after the write has succeeded.
  std::cout << path << ": table of " << points << " points\n";
  return true;
}

void PrintRunSummary(const TDMQuorell& dm, bool analysis) {
  const auto& ws = dm.Analysis();
  const auto& pred = dm.Prediction();
  // analysis chooses the determination's storage and escape figures; otherwise the prediction's
  // figures are used.
  const std::string escape =
      analysis ? EscapeWarning(ws.AnaMaxSto, ws.AnaMaxEsc, ws.Time, ws.AnaNrOfData)
               : EscapeWarning(pred.PredMaxSto, pred.PredMaxEsc, pred.PredTime, pred.PredNrOfData);
  if (!escape.empty()) std::cerr << escape << "\n";
  std::cout << "reservoirs " << ws.NrOfRes << ", alpha " << FormatFixed(ws.Alpha, 0, 3);
  if (analysis) std::cout << ", R square " << FormatFixed(ws.RSquare, 0, 2);
  std::cout << ", output " << ChangeFileExt(dm.FileName, ".out") << "\n";
  // Only a determination has measured runoff to compare, so only it gets R square, the criteria
  // line and the alpha-edge warning.
  if (!analysis) return;
  std::cout << CriteriaLine(FitCriteria(ws.RunMeas, ws.RunCalc, ws.AnaNrOfData)) << "\n";
  const std::string edge = AlphaEdgeWarning(ws.Alpha);
  if (!edge.empty()) std::cerr << edge << "\n";
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    // Text "a|b" gives "a" and "b"; "" gives one empty part; a trailing separator gives a trailing
    // empty part.
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}
