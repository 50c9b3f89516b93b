// Every function of the program short enough to read in one sitting, and
// every source file too: the lengths are measured here, so that a long one
// is found when it is written, not at the next review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr int MaxFunctionLines = 80;
constexpr int MaxFileLines = 600;

struct TDefinition {
  std::string Head;  // the text before its body, blanks folded
  int First = 0, Last = 0;
  int Lines() const { return Last - First + 1; }
};

// The text with comments, strings and characters blanked (lines kept), so
// that only the code's own braces count.
std::string CodeOnly(const std::string& text) {
  std::string code = text;
  enum { Code, Line, Block, String, Char, Raw } state = Code;
  std::string rawEnd;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i], next = i + 1 < code.size() ? code[i + 1] : '\0';
    switch (state) {
      case Code:
        if (c == '/' && next == '/') state = Line;
        else if (c == '/' && next == '*') state = Block;
        else if (c == 'R' && next == '"' && (i == 0 || !std::isalnum(static_cast<unsigned char>(code[i - 1])))) {
          const std::size_t open = code.find('(', i);
          rawEnd = ")" + code.substr(i + 2, open - i - 2) + "\"";
          state = Raw;
        } else if (c == '"') state = String;
        else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(code[i - 1])))) state = Char;
        else continue;
        break;
      case Line:
        if (c == '\n') state = Code;
        break;
      case Block:
        if (c == '*' && next == '/') {
          code[i] = code[i + 1] = ' ';
          ++i;
          state = Code;
          continue;
        }
        break;
      case String:
      case Char:
        if (c == '\\') {
          code[i] = ' ';
          if (code[i + 1] != '\n') code[i + 1] = ' ';
          ++i;
          continue;
        }
        if (c == (state == String ? '"' : '\'')) {
          state = Code;
          code[i] = ' ';
          continue;
        }
        break;
      case Raw:
        if (code.compare(i, rawEnd.size(), rawEnd) == 0) {
          for (std::size_t k = 0; k < rawEnd.size(); ++k)
            if (code[i + k] != '\n') code[i + k] = ' ';
          i += rawEnd.size() - 1;
          state = Code;
          continue;
        }
        break;
    }
    if (code[i] != '\n') code[i] = ' ';
  }
  return code;
}

// Whether the text before a brace at namespace level opens a function's
// body: it has a parameter list, and is no class, namespace, enum or
// initialised variable.
bool OpensFunction(const std::string& head) {
  if (head.find('(') == std::string::npos) return false;
  for (const char* word : {"namespace", "class ", "struct ", "enum ", "union ", "extern \""})
    if (head.rfind(word, 0) == 0) return false;
  const std::size_t paren = head.find('(');
  return head.find('=') > paren || head.find("operator") != std::string::npos;
}

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The functions defined at namespace level (free functions, methods defined
// outside their class, constructors), each with its first and last line.
// Bodies inside a class are left to the class.
std::vector<TDefinition> Definitions(const std::string& text) {
  const std::string code = CodeOnly(text);
  std::vector<TDefinition> found;
  TDefinition current;
  std::string head;
  int line = 1, headLine = 0;
  int nested = 0;        // depth inside a body skipped or measured
  int initDepth = 0;     // depth inside a constructor's member initialiser
  bool function = false, preprocessor = false, lineStart = true;
  for (const char c : code) {
    if (c == '\n') {
      ++line;
      preprocessor = false;
      lineStart = true;
      continue;
    }
    const bool first = lineStart && !std::isspace(static_cast<unsigned char>(c));
    if (first) lineStart = false;
    if (nested > 0) {
      if (c == '{') ++nested;
      if (c == '}' && --nested == 0 && function) {
        current.Last = line;
        found.push_back(current);
      }
      continue;
    }
    if (first && c == '#') preprocessor = true;
    if (preprocessor) continue;
    if (initDepth > 0) {
      if (c == '{') ++initDepth;
      if (c == '}') --initDepth;
      head += c;
      continue;
    }
    if (c == '{') {
      if (StartsWith(head, "namespace") || StartsWith(head, "extern \"")) {
        head.clear();  // a scope: its contents are at namespace level too
        continue;
      }
      const char last = head.empty() ? ' ' : head.back();
      if (OpensFunction(head) && head.find(") :") != std::string::npos &&
          (std::isalnum(static_cast<unsigned char>(last)) || last == '_' || last == '>')) {
        initDepth = 1;  // a member initialised with braces
        head += c;
        continue;
      }
      function = OpensFunction(head);
      current = {head, headLine, 0};
      nested = 1;
      head.clear();
      continue;
    }
    if (c == ';' || c == '}') {
      head.clear();
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!head.empty() && head.back() != ' ') head += ' ';
      continue;
    }
    if (head.empty()) headLine = line;
    head += c;
  }
  return found;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FunctionLength, TheScannerFindsDefinitions) {
  struct TCase {
    const char* Text;
    std::vector<std::pair<int, int>> Spans;  // first and last line of each function
  };
  const TCase cases[] = {
      {"int f(int a) {\n  return a;\n}\n", {{1, 3}}},
      {"namespace {\nvoid g() {\n  if (x) { y(); }\n}\n}  // namespace\n", {{2, 4}}},
      {"struct S {\n  void m() {\n  }\n};\nvoid S::n()\n{\n}\n", {{5, 7}}},
      {"const std::map<int, int> T = {\n  {1, 2},\n};\nint h() { return 0; }\n", {{4, 4}}},
      {"#include <vector>\nT::T(int a)\n    : A{a}, B(a) {\n  Go();\n}\n", {{2, 5}}},
      {"void s() {\n  const char* t = \"}\";  // }\n  char c = '{';\n}\n", {{1, 4}}},
      {"void r() {\n  auto t = R\"(}\n)\";\n}\nenum class E { A, B };\n", {{1, 4}}},
      {"template <class T>\nT Max(T a, T b) {\n  return a < b ? b : a;\n}\n", {{1, 4}}},
  };
  for (const TCase& c : cases) {
    std::vector<std::pair<int, int>> spans;
    for (const TDefinition& d : Definitions(c.Text)) spans.emplace_back(d.First, d.Last);
    EXPECT_EQ(spans, c.Spans) << c.Text;
  }
}

// The name a definition is known by: the word before its parameters.
std::string NameOf(const std::string& head) {
  std::string before = head.substr(0, head.find('('));
  while (!before.empty() && before.back() == ' ') before.pop_back();
  const std::size_t space = before.find_last_of(" *&");
  return space == std::string::npos ? before : before.substr(space + 1);
}

// Functions that are tables of texts or of values: long, but read as a list
// (file and name).
const std::set<std::string> Tables = {};

TEST(FunctionLength, NoFunctionOrFileIsTooLong) {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(SourceDir()) / "src";
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const std::string name = entry.path().lexically_relative(src).generic_string();
    const std::string text = ReadAll(entry.path());
    const auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_LE(lines, MaxFileLines) << name << " has " << lines << " lines";
    for (const TDefinition& d : Definitions(text)) {
      if (d.Lines() <= MaxFunctionLines) continue;
      EXPECT_TRUE(Tables.count(name + " " + NameOf(d.Head)))
          << name << ":" << d.First << ": " << NameOf(d.Head) << " has " << d.Lines() << " lines";
    }
    ++files;
  }
  EXPECT_GT(files, 100);
}

}  // namespace
