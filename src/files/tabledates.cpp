/*
 * Parses dates of fixed forms and of strftime-like formats into civil seconds since 1970-01-01
 * 00:00, writes them back as yyyy-mm-dd, and maps a record's time values to dates through its
 * second title. The helpers Digits and Expect advance a shared index through the text, and each
 * parser returns empty at the first mismatch. TableDateOf does the calendar check for both
 * parsers, and DayOfYear and FormatTableDate floor negative seconds so that dates before 1970 land
 * on the right day.
 */
#include "files/tabledates.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Reads minDigits to maxDigits decimal digits at text[i].
std::optional<int> Digits(std::string_view text, std::size_t& i, std::size_t minDigits,
                          std::size_t maxDigits) {
  // Stops after maxDigits even when more digits follow, leaving them to the next step. i has moved
  // even when it returns empty. With at most four digits, value cannot overflow.
  int value = 0;
  std::size_t n = 0;
  while (i < text.size() && n < maxDigits && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    ++i;
    ++n;
  }
  if (n < minDigits) return std::nullopt;
  return value;
}

bool Expect(std::string_view text, std::size_t& i, char c) {
  if (i >= text.size() || text[i] != c) return false;
  ++i;
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<TTableDate> TableDateOf(int year, int month, int day) {
  using namespace std::chrono;
  // Keeps the year to four digits. ymd.ok() then refuses days that the month lacks, such as
  // 1985-02-30.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
    return std::nullopt;
  const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                           std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  TTableDate date;
  // Whole days since 1970-01-01 times 86400; dates before 1970 are negative.
  date.Seconds = static_cast<long long>(sys_days{ymd}.time_since_epoch().count()) * SecondsPerDay;
  return date;
}

std::optional<TTableDate> ParseTableDate(std::string_view text) {
  text = TrimBlanks(text);
  std::size_t i = 0;
  std::optional<int> year, month, day;
  // The first group tells the form: four digits lead the year first.
  std::size_t probe = 0;
  // Reads on a separate index, so i still stands at the start. "1985-01-02" gives 4 digits (year
  // first), and "02.01.1985" gives 2 (day first). Five leading digits also give 4, and then the
  // fifth digit fails as a separator.
  const auto lead = Digits(text, probe, 1, 4);
  if (!lead) return std::nullopt;
  if (probe == 4) {
    year = Digits(text, i, 4, 4);
    const char sep = i < text.size() ? text[i] : '\0';
    if (sep != '-' && sep != '/') return std::nullopt;
    ++i;
    month = Digits(text, i, 1, 2);
    // The second separator must equal the first, so "1985-01/02" is refused.
    if (!month || !Expect(text, i, sep)) return std::nullopt;
    day = Digits(text, i, 1, 2);
  } else {
    day = Digits(text, i, 1, 2);
    if (!day || !Expect(text, i, '.')) return std::nullopt;
    month = Digits(text, i, 1, 2);
    if (!month || !Expect(text, i, '.')) return std::nullopt;
    year = Digits(text, i, 4, 4);
  }
  if (!year || !month || !day) return std::nullopt;
  auto date = TableDateOf(*year, *month, *day);
  if (!date) return std::nullopt;
  if (i == text.size()) return date;

  // A T must be single, but blanks may be one or more.
  if (text[i] == 'T') {
    ++i;
  } else {
    if (text[i] != ' ') return std::nullopt;
    while (i < text.size() && text[i] == ' ') ++i;
  }
  const auto hour = Digits(text, i, 1, 2);
  if (!hour || !Expect(text, i, ':')) return std::nullopt;
  const auto minute = Digits(text, i, 2, 2);
  if (!minute) return std::nullopt;
  int second = 0;
  // After the minutes, only ":ss" reaching the end of the text is accepted, so any trailing text
  // is refused.
  if (i < text.size()) {
    if (!Expect(text, i, ':')) return std::nullopt;
    const auto s = Digits(text, i, 2, 2);
    if (!s || i != text.size()) return std::nullopt;
    second = *s;
  }
  if (*minute > 59 || second > 59) return std::nullopt;
  // 24:00 adds a full 86400 seconds: "1985-01-31 24:00" becomes 1985-02-01 00:00.
  if (*hour > 24 || (*hour == 24 && (*minute != 0 || second != 0))) return std::nullopt;
  date->Seconds += *hour * SecondsPerHour + *minute * 60LL + second;
  date->HasTime = true;
  return date;
}

std::string FormatTableDate(long long seconds, bool withTime) {
  using namespace std::chrono;
  long long days = seconds / SecondsPerDay;
  long long rest = seconds % SecondsPerDay;
  // Floors the division for negative seconds: -1 becomes day -1 with 86399 seconds left, that is
  // 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += SecondsPerDay;
    --days;
  }
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  std::string out = text;
  if (withTime) {
    const auto h = static_cast<int>(rest / SecondsPerHour);
    const auto m = static_cast<int>(rest % SecondsPerHour / 60);
    const auto s = static_cast<int>(rest % 60);
    std::snprintf(text, sizeof text, " %02d:%02d", h, m);
    out += text;
    if (s != 0) {
      std::snprintf(text, sizeof text, ":%02d", s);
      out += text;
    }
  }
  return out;
}

std::string TRecordDates::DateOf(double time) const {
  // Time 1 is the first date. In day units, time 2.5 lies 1.5 days, or 129600 s, after it.
  const double offset = (time - 1) * static_cast<double>(UnitSeconds);
  // Beyond some 30 000 years either way the calendar has no date for it.
  if (!(std::fabs(offset) < 1e12)) return "";
  return FormatTableDate(FirstSeconds + std::llround(offset), WithTime);
}

std::optional<TRecordDates> RecordDatesOf(std::string_view title2) {
  // Only "day" or "hour" may follow the unit text, with nothing after it. The dates carry a time
  // of day when the first date had one or the unit is the hour.
  constexpr std::string_view lead = "time 1 = ", unit = ", time unit 1 ";
  title2 = TrimBlanks(title2);
  if (!title2.starts_with(lead)) return std::nullopt;
  title2.remove_prefix(lead.size());
  const auto at = title2.find(unit);
  if (at == std::string_view::npos) return std::nullopt;
  const auto date = ParseTableDate(title2.substr(0, at));
  const std::string_view word = title2.substr(at + unit.size());
  if (!date || (word != "day" && word != "hour")) return std::nullopt;
  TRecordDates dates;
  dates.FirstSeconds = date->Seconds;
  dates.UnitSeconds = word == "hour" ? SecondsPerHour : SecondsPerDay;
  dates.WithTime = date->HasTime || word == "hour";
  return dates;
}

namespace {

bool IsIso(std::string_view format) { return format.empty() || format == "iso"; }

// The slot of a field letter.
constexpr std::size_t Slot(char c) { return static_cast<unsigned char>(c); }

}  // namespace

std::string DateFormatFault(std::string_view format) {
  if (IsIso(format)) return "";
  // Indexed by the letter's byte value, to catch a field given twice.
  bool fields[256] = {};
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // A trailing % has no letter and is refused.
    if (i + 1 >= format.size()) return "the date format ends in %";
    const char f = format[++i];
    if (f != 'Y' && f != 'm' && f != 'd' && f != 'H' && f != 'M')
      return std::string("the date format takes %Y, %m, %d, %H and %M, not %") + f;
    if (fields[Slot(f)]) return std::string("the date format has %") + f + " twice";
    fields[Slot(f)] = true;
  }
  if (!fields[Slot('Y')] || !fields[Slot('m')] || !fields[Slot('d')]) return "the date format needs %Y, %m and %d";
  // %H without %M is allowed, and the minutes then stay 0.
  if (fields[Slot('M')] && !fields[Slot('H')]) return "the date format has %M without %H";
  return "";
}

std::optional<TTableDate> ParseDateAs(std::string_view text, std::string_view format) {
  if (IsIso(format)) return ParseTableDate(text);
  // After this check every % has a letter after it, so format[++f] stays inside the format.
  if (!DateFormatFault(format).empty()) return std::nullopt;
  text = TrimBlanks(text);
  int parts[256] = {};
  std::size_t i = 0;
  for (std::size_t f = 0; f < format.size(); ++f) {
    if (format[f] != '%') {
      if (!Expect(text, i, format[f])) return std::nullopt;
      continue;
    }
    const char field = format[++f];
    // A field directly followed by another % needs two digits, or the boundary would be ambiguous:
    // with "%Y%m%d", "19850102" reads month 01 and day 02.
    const bool joined = f + 1 < format.size() && format[f + 1] == '%';
    const std::size_t least = field == 'Y' ? 4 : joined || field == 'H' || field == 'M' ? 2 : 1;
    const std::size_t most = field == 'Y' ? 4 : 2;
    const auto value = Digits(text, i, least, most);
    if (!value) return std::nullopt;
    parts[Slot(field)] = *value;
  }
  // The whole text must be used up.
  if (i != text.size()) return std::nullopt;
  auto date = TableDateOf(parts[Slot('Y')], parts[Slot('m')], parts[Slot('d')]);
  const int hour = parts[Slot('H')], minute = parts[Slot('M')];
  // Fields absent from the format stay 0, so a format without %H gives midnight. Unlike
  // ParseTableDate, 24:00 is refused here.
  if (!date || hour > 23 || minute > 59) return std::nullopt;
  date->Seconds += hour * SecondsPerHour + minute * 60LL;
  date->HasTime = format.find("%H") != std::string_view::npos;
  return date;
}

int DayOfYear(long long seconds) {
  using namespace std::chrono;
  // Floors toward the earlier day, so -1 second falls on 1969-12-31.
  const long long days = seconds >= 0 ? seconds / SecondsPerDay : (seconds - SecondsPerDay + 1) / SecondsPerDay;
  const sys_days day{std::chrono::days{days}};
  const year_month_day ymd{day};
  // Days since 1 January of the same year, plus one.
  return static_cast<int>((day - sys_days{ymd.year() / January / 1}).count()) + 1;
}
