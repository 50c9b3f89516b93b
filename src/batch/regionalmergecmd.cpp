// tolvane-batch regional-merge: the summaries of shards run apart, on one
// machine or many, joined into one.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include "batch/batchargs.h"
#include "batch/commands.h"
#include "batch/regional.h"
#include "batch/plots.h"
#include "batch/regionalplots.h"
#include "files/filepaths.h"

namespace fs = std::filesystem;

namespace {

// Digits at text[at...], at least one; at is moved past them.
bool SkipDigits(const std::string& text, std::size_t& at) {
  // The start is remembered so that "at least one digit" can be told apart from no progress. On a
  // non-digit or at the end, at is left where it was.
  const std::size_t start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at > start;
}

// summary.csv or summary-I-of-N.csv, the names regional gives its summaries.
bool IsSummaryName(const std::string& name) {
  const std::string head = "summary", tail = ".csv";
  // The length test comes first, so the suffix compare and the substr below stay in range.
  // Example: "summary-3-of-8.csv" passes both checks.
  if (name.size() < head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  // This is the text between "summary" and ".csv": empty for summary.csv, and "-3-of-8" for the
  // example above.
  const std::string middle = name.substr(head.size(), name.size() - head.size() - tail.size());
  if (middle.empty()) return true;
  std::size_t at = 0;
  // Trace of "-3-of-8": '-' at index 0, the digit moves at to 2, and compare(2, 4, "-of-")
  // matches. "-3" alone fails here because compare at the end sees no text.
  if (middle[at++] != '-' || !SkipDigits(middle, at) || middle.compare(at, 4, "-of-") != 0)
    return false;
  at += 4;
  return SkipDigits(middle, at) && at == middle.size();
}

// The summaries of a folder of regional (summary.csv, summary-I-of-N.csv),
// or the file itself.
std::vector<fs::path> SummariesOf(const fs::path& given) {
  // The error_code overloads keep a missing or unreadable path from throwing. Such a path is no
  // directory, so it is returned as a file, and ReadSummary reports that it cannot be opened.
  std::error_code ec;
  if (!fs::is_directory(given, ec)) return {given};
  std::vector<fs::path> found;
  // Iteration stops at the first error and keeps what was found. Subfolders are not entered.
  for (fs::directory_iterator it(given, ec), end; !ec && it != end; it.increment(ec))
    if (IsSummaryName(it->path().filename().string())) found.push_back(it->path());
  // The sort is lexical on the whole path: summary-10-of-12.csv comes before summary-2-of-12.csv,
  // and both come before summary.csv. This order decides which file is named first when an id is
  // duplicated.
  std::sort(found.begin(), found.end());
  return found;
}

// The rows of each id and the summary that holds it.
using TRows = std::map<std::string, std::pair<std::string, std::string>>;

// The rows of one summary added to rows; an id already there is refused.
int ReadSummary(const fs::path& file, const std::string& target, TRows& rows) {
  // A non-empty reason ends the command as a usage error before anything is read or written.
  if (const std::string why = OutputClash("-o", target, {file.string()}); !why.empty())
    return UsageError(why);
  const auto bytes = ReadWholeFile(file.string());
  if (!bytes) {
    std::cerr << file.string() << ": cannot be opened: " << NotAFileReason(file.string()) << "\n";
    return ExitFailed;
  }
  const auto lines = SplitAt(*bytes, '\n');
  // An empty file, or any first line other than the exact header, is refused.
  if (lines.empty() || lines[0] != SummaryHeader()) {
    std::cerr << file.string() << ": line 1 is not the header of a summary of regional\n";
    return ExitFailed;
  }
  // The header's cell count is the width every row must have.
  const std::size_t columns = SplitCsvLine(lines[0]).size();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Empty lines are skipped, including the empty piece after a final newline.
    if (lines[i].empty()) continue;
    const auto cells = SplitCsvLine(lines[i]);
    // A summary copied while it was written, or cut by a full disk.
    if (cells.size() != columns) {
      std::cerr << file.string() << ":" << i + 1 << ": the row has " << cells.size()
                << " cells, the header " << columns << ": the summary is cut short or mangled\n";
      return ExitFailed;
    }
    const std::string id = cells[0];
    // try_emplace keeps the first row for an id. It stores the row's whole text, which is later
    // written out unchanged, and the file that held it. If "A" is in summary-1 and again in
    // summary-2, the error is raised at summary-2's line and names summary-1.
    const auto [at, added] = rows.try_emplace(id, lines[i], file.string());
    if (!added) {
      std::cerr << file.string() << ":" << i + 1 << ": the id \"" << id << "\" is in "
                << at->second.second << " too\n";
      return ExitFailed;
    }
  }
  return ExitOk;
}

// The manifest's order as the folder of path keeps it (ids.txt): taken when
// every folder keeps the same.
void NoteOrder(const fs::path& path, std::vector<std::string>& order, bool& manifestOrder) {
  // ids.txt is taken from the folder itself, or from the folder of a summary file that was given.
  const auto ids = ReadWholeFile((fs::is_directory(path) ? path : path.parent_path()).string() + "/ids.txt");
  if (!ids) {
    manifestOrder = false;
    return;
  }
  auto list = SplitAt(*ids, '\n');
  // Dropping the empty piece after a final newline lets files with and without a trailing newline
  // compare equal.
  if (!list.empty() && list.back().empty()) list.pop_back();
  // The first list found becomes the order. A later different list, or a missing one, turns
  // manifestOrder off, and the caller then discards the order.
  if (order.empty()) order = list;
  else if (order != list) manifestOrder = false;
}

}  // namespace

int RegionalMergeCommand(int argc, char** argv) {
  std::string error;
  auto parsed = ParseArgs(argc, argv, CommandNamed("regional-merge"), error);
  if (!parsed) return UsageError(error);
  const TArgs& args = *parsed;
  if (args.Positional.empty())
    return UsageError("regional-merge takes the OUTDIR of each shard (or their summaries)");
  if (const std::string why = PlotFormatFault(args); !why.empty()) return UsageError(why);
  // The target is made absolute so that it compares with the absolute summary paths in
  // ReadSummary.
  const std::string target = AbsolutePath(args.Options.at("-o"));
  if (RefuseExisting(args, {target})) return ExitFailed;

  TRows rows;
  std::vector<std::string> order;  // the manifest's, when every folder has the same
  bool manifestOrder = true;
  std::size_t files = 0;
  for (const auto& given : args.Positional) {
    const fs::path path = AbsolutePath(given);
    const auto summaries = SummariesOf(path);
    if (summaries.empty()) {
      std::cerr << path.string() << ": holds no summary.csv of regional\n";
      return ExitFailed;
    }
    // The order is noted per given path, not per summary, so a folder holding several shards
    // contributes its one ids.txt.
    NoteOrder(path, order, manifestOrder);
    for (const auto& file : summaries) {
      ++files;
      if (const int status = ReadSummary(file, target, rows); status != ExitOk) return status;
    }
  }
  // The fallback is the map's order, which is the ids sorted as strings.
  if (!manifestOrder || order.empty()) {
    order.clear();
    for (const auto& [id, row] : rows) order.push_back(id);
  }
  std::string summary = SummaryHeader() + "\n";
  std::vector<std::string> missing;
  for (const auto& id : order) {
    const auto it = rows.find(id);
    if (it == rows.end()) missing.push_back(id);
    else summary += it->second.first + "\n";
  }
  // Example: a manifest of 5 ids and 4 rows, with 1 missing, gives 5 − 1 = 4, which passes. If one
  // row's id is not in the manifest, there are 5 rows against 4 found in the order, and the merge
  // is refused. When the order comes from the rows, the two counts always match.
  if (order.size() - missing.size() != rows.size()) {
    std::cerr << "a summary names catchments the manifest does not\n";
    return ExitFailed;
  }
  // The merged file and plots are written even when manifest ids are missing. That case still ends
  // with ExitFailed below.
  if (!WriteFileAtomically(target, summary, &error)) {
    std::cerr << "The file \"" << target << "\" could not be written: " << error << "\n";
    return ExitFailed;
  }
  std::cout << target << ": " << rows.size() << " catchments from " << files
            << (files == 1 ? " summary, " : " summaries, ")
            << (manifestOrder ? "in the manifest's order" : "in the order of their ids") << "\n";
  if (!PlotsOfArgs(args, summary, error)) {
    std::cerr << error << "\n";
    return ExitFailed;
  }
  if (missing.empty()) return ExitOk;
  std::cerr << missing.size() << " catchments of the manifest have no row (a shard not run?): "
            << missing.front() << (missing.size() > 1 ? " ..." : "") << "\n";
  return ExitFailed;
}
