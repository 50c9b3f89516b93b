#include "files/hypsometry.h"

#include <algorithm>
#include <cctype>

#include "base/numparse.h"
#include "files/extensions.h"
#include "files/filepaths.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The numbers of text between blanks, commas and semicolons; false at a
// token that is none, named in bad.
bool Numbers(const std::string& text, std::vector<double>& into, std::string& bad) {
  std::string token;
  const auto flush = [&] {
    if (token.empty()) return true;
    const auto v = ParseReal(token);
    if (!v) {
      bad = token;
      return false;
    }
    into.push_back(*v);
    token.clear();
    return true;
  };
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';') {
      if (!flush()) return false;
    } else {
      token += c;
    }
  }
  return flush();
}

// The text after the colon of the line keyed "hypsometry...", or the whole
// text when no line is.
std::string CurveText(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string key = Lower(line.substr(0, colon));
      key.erase(0, key.find_first_not_of(" \t"));
      if (key.starts_with("hypsometry")) return line.substr(colon + 1);
    }
    start = end + 1;
  }
  return text;
}

}  // namespace

THypsometry ParseHypsometry(const std::string& text) {
  THypsometry h;
  std::string bad;
  // A byte-order mark is passed over, as a model file's or a manifest's is.
  if (!Numbers(CurveText(std::string(WithoutByteOrderMark(text))), h.Curve, bad)) {
    h.Error = "\"" + bad.substr(0, 40) + "\" is no elevation: give the elevations (m) at equal "
              "shares of the area, lowest first, or a line \"hypsometry: ...\" of them";
    h.Curve.clear();
    return h;
  }
  if (h.Curve.size() < 2) {
    h.Error = "holds " + std::to_string(h.Curve.size()) +
              " elevations; a hypsometric curve needs at least two, lowest first";
  } else if (!std::is_sorted(h.Curve.begin(), h.Curve.end()) || !(h.Curve.back() > h.Curve.front())) {
    h.Error = "the elevations do not rise from the first to the last: a hypsometric curve lists "
              "them lowest first";
  } else if (h.Curve.front() < LowestElevation || h.Curve.back() > HighestElevation) {
    h.Error = "an elevation lies outside -500 to 9000 m";
  }
  if (!h.Error.empty()) h.Curve.clear();
  return h;
}
