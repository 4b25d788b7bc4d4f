/*
 * Reads and writes feed dates along two separate paths. ParseFeedDate tries three parsers over a
 * Cursor, each ending in Finish, which checks the fields and computes the instant; the resulting
 * FeedDate keeps the clock time as written beside that instant. ParseIsoDate is the stricter path
 * used for converting feeds: it yields a FeedTime, which FormatRfc822 prints with the feed's own
 * offset and epoch turns into seconds by calendar arithmetic, without the system's time zone.
 * FormatLocalDate and LocalFeedDate go the other way, from an instant to local time.
 */
#include "core/formats/FeedDate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/base/Utils.h"

namespace {

// A reading position within [p, end), which must outlive it. The parsers take it by value, so each
// attempt starts from the same place however far an earlier one got.
struct Cursor {
  const char* p;
  const char* end;
  bool done() const { return p >= end; }
  void SkipBlanks() {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  }
  bool Eat(char c) {
    if (p < end && *p == c) {
      ++p;
      return true;
    }
    return false;
  }
  // 1..maxDigits digits.
  bool Number(int& v, int minDigits, int maxDigits) {
    int n = 0;
    v = 0;
    while (p < end && n < maxDigits && std::isdigit(static_cast<unsigned char>(*p))) {
      v = v * 10 + (*p - '0');
      ++p;
      ++n;
    }
    // The digits read stay consumed even when there were too few; NumericZone relies on that to
    // see how far the reading went.
    return n >= minDigits;
  }
  std::string Word() {
    const char* s = p;
    while (p < end && std::isalpha(static_cast<unsigned char>(*p))) ++p;
    return std::string(s, p);
  }
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The early return also guards the table: days is indexed only once the month is known to be 1 to
// 12. Second 60 is let through for leap seconds.
bool ValidDate(const FeedDate& d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  int dim = days[d.month - 1] + (d.month == 2 && IsLeap(d.year) ? 1 : 0);
  return d.day <= dim && d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 && d.second >= 0 &&
         d.second <= 60;
}

std::tm ToTm(const FeedDate& d) {
  std::tm t{};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  t.tm_hour = d.hour;
  t.tm_min = d.minute;
  // A leap second is held at 59, since 60 would roll over into the next minute.
  t.tm_sec = d.second > 59 ? 59 : d.second;
  // A negative value lets mktime find out by itself whether daylight saving time applies.
  t.tm_isdst = -1;
  return t;
}

// The last step of each parser. With a zone the fields are read as UTC and the offset is taken
// off: 18:30 at +01:00 (60 minutes) becomes 17:30 UTC. Without one they are read as local time.
// The fields in d keep the time as the text wrote it.
bool Finish(FeedDate& d, bool hasZone, int offsetMinutes) {
  if (!ValidDate(d)) return false;
  std::tm t = ToTm(d);
  if (hasZone) {
    d.instant = timegm(&t) - static_cast<std::time_t>(offsetMinutes) * 60;
  } else {
    d.instant = mktime(&t);
  }
  if (d.second > 59) d.second = 59;
  return true;
}

// Compares only the first three letters in any case, so "Sept" and "December" are understood;
// returns 0 for no month.
int MonthOf(const std::string& word) {
  static const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  if (word.size() < 3) return 0;
  std::string w;
  for (size_t i = 0; i < 3; ++i) w += static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
  for (int i = 0; i < 12; ++i)
    if (w == names[i]) return i + 1;
  return 0;
}

// Zone names of RFC 822 and a few common ones; military letters count as UTC.
bool ZoneOffset(const std::string& name, int& minutes) {
  struct Z {
    const char* n;
    int h;
  };
  static const Z zones[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4},
                            {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7},
                            {"CET", 1},  {"CEST", 2}, {"BST", 1},  {"JST", 9},  {"KST", 9},  {"HKT", 8},
                            {"WET", 0},  {"WEST", 1}, {"EET", 2},  {"EEST", 3}};
  std::string u;
  for (char c : name) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Z& z : zones)
    if (u == z.n) {
      minutes = z.h * 60;
      return true;
    }
  // J is the one letter that the military zones leave out, so it is refused.
  if (u.size() == 1 && u[0] >= 'A' && u[0] <= 'Z' && u[0] != 'J') {
    minutes = 0;
    return true;
  }
  return false;
}

// "+hhmm", "-hh:mm", "+hh".
bool NumericZone(Cursor& c, int& minutes) {
  if (c.done() || (*c.p != '+' && *c.p != '-')) return false;
  int sign = *c.p == '-' ? -1 : 1;
  ++c.p;
  int h = 0, m = 0;
  const char* s = c.p;
  if (!c.Number(h, 2, 2)) return false;
  c.Eat(':');
  if (!c.Number(m, 2, 2)) {
    // Minutes may be missing only right after the hour: "+08" leaves the cursor at s + 2 and is
    // accepted, while "+08:" and "+081" have moved it further and fail.
    if (c.p != s + 2) return false;
    m = 0;
  }
  if (h > 23 || m > 59) return false;
  minutes = sign * (h * 60 + m);
  return true;
}

// Reads the shape only; an hour such as 25 passes here and is refused later by ValidDate.
bool Time(Cursor& c, FeedDate& d, bool secondsRequired) {
  if (!c.Number(d.hour, 1, 2) || !c.Eat(':') || !c.Number(d.minute, 2, 2)) return false;
  d.second = 0;
  if (c.Eat(':')) {
    if (!c.Number(d.second, 2, 2)) return false;
  } else if (secondsRequired) {
    return false;
  }
  return true;
}

bool EatText(Cursor& c, const char* text) {
  size_t n = std::strlen(text);
  if (static_cast<size_t>(c.end - c.p) < n || std::memcmp(c.p, text, n) != 0) return false;
  c.p += n;
  return true;
}

// The date of the local form: yyyy-m-d, yyyy/m/d, yyyy.m.d or yyyy年m月d日.
bool LocalDay(Cursor& c, FeedDate& d) {
  if (!c.Number(d.year, 4, 4)) return false;
  if (EatText(c, "\xE5\xB9\xB4")) {  // 年
    c.SkipBlanks();
    if (!c.Number(d.month, 1, 2) || !EatText(c, "\xE6\x9C\x88")) return false;  // 月
    c.SkipBlanks();
    if (!c.Number(d.day, 1, 2)) return false;
    // The closing day character is optional, so its result is ignored.
    EatText(c, "\xE6\x97\xA5");  // 日
    return true;
  }
  char sep = c.done() ? 0 : *c.p;
  if (sep != '-' && sep != '/' && sep != '.') return false;
  ++c.p;
  // The second separator must equal the first: "2020-1/10" is refused.
  return c.Number(d.month, 1, 2) && c.Eat(sep) && c.Number(d.day, 1, 2);
}

// yyyy-mm-dd[ hh:nn[:ss]] and the other separators of LocalDay; no zone: local
// time. A zone after the time ("Z", "+08:00", "+0800") makes it absolute.
bool ParseLocal(Cursor c, FeedDate& d) {
  if (!LocalDay(c, d)) return false;
  d.hour = d.minute = d.second = 0;
  bool hasZone = false;
  int offset = 0;
  if (!c.done()) {
    const char* before = c.p;
    c.SkipBlanks();
    // A time may follow the day without a blank only if it starts with a digit, as after the
    // Chinese day character. A "T" fails here, which leaves the ISO form to ParseIso.
    if (c.p == before && !(c.end - c.p >= 3 && std::isdigit(static_cast<unsigned char>(c.p[0])))) return false;
    if (!Time(c, d, false)) return false;
    c.SkipBlanks();
    if (c.Eat('Z') || c.Eat('z') || NumericZone(c, offset)) {
      hasZone = true;
    } else if (!c.done()) {
      std::string zone = c.Word();
      if (zone.empty() || !ZoneOffset(zone, offset)) return false;
      hasZone = true;
    }
    c.SkipBlanks();
    if (!c.done()) return false;
  }
  return Finish(d, hasZone, offset);
}

// [Wkd,] d Mon yy[yy] hh:mm[:ss] [zone]
bool ParseRfc(Cursor c, FeedDate& d) {
  c.SkipBlanks();
  // Any leading word is skipped as the weekday, without checking that it fits the date.
  if (!c.done() && std::isalpha(static_cast<unsigned char>(*c.p))) {
    c.Word();
    c.Eat(',');
    c.SkipBlanks();
  }
  if (!c.Number(d.day, 1, 2)) return false;
  c.SkipBlanks();
  // The optional dashes admit "13-Dec-2003".
  c.Eat('-');
  d.month = MonthOf(c.Word());
  if (d.month == 0) return false;
  c.SkipBlanks();
  c.Eat('-');
  const char* ys = c.p;
  if (!c.Number(d.year, 2, 4)) return false;
  // Two digits are split at 50: 49 becomes 2049 and 50 becomes 1950. Three digits count from 1900,
  // so 103 becomes 2003.
  if (c.p - ys == 2) d.year += d.year < 50 ? 2000 : 1900;
  if (c.p - ys == 3) d.year += 1900;
  c.SkipBlanks();
  d.hour = d.minute = d.second = 0;
  bool hasZone = true;  // a time without a zone is GMT
  int offset = 0;
  if (!c.done()) {
    if (!Time(c, d, false)) return false;
    c.SkipBlanks();
    if (!c.done()) {
      if (!NumericZone(c, offset)) {
        std::string z = c.Word();
        if (z.empty() || !ZoneOffset(z, offset)) return false;
        c.SkipBlanks();
        // A zone name may carry a further offset: "GMT+0800" gives 0 + 480 minutes.
        if (!c.done() && (*c.p == '+' || *c.p == '-')) {
          int extra = 0;
          if (!NumericZone(c, extra)) return false;
          offset += extra;
        }
      }
      c.SkipBlanks();
      // A trailing comment such as "(PST)" is allowed.
      if (!c.done() && *c.p == '(') c.p = c.end;
      if (!c.done()) return false;
    }
  }
  return Finish(d, hasZone, offset);
}

// yyyy-mm-ddThh:nn[:ss[.fff]][Z|+hh:mm]
bool ParseIso(Cursor c, FeedDate& d) {
  if (!c.Number(d.year, 4, 4) || !c.Eat('-') || !c.Number(d.month, 2, 2) || !c.Eat('-') || !c.Number(d.day, 2, 2))
    return false;
  if (!c.Eat('T') && !c.Eat('t')) return false;
  if (!Time(c, d, false)) return false;
  if (c.Eat('.') || c.Eat(',')) {
    // Nine digits still fit an int; the loop below passes over any more. The fraction itself is
    // not kept.
    int frac = 0;
    if (!c.Number(frac, 1, 9)) return false;
    while (!c.done() && std::isdigit(static_cast<unsigned char>(*c.p))) ++c.p;
  }
  bool hasZone = false;
  int offset = 0;
  if (c.Eat('Z') || c.Eat('z')) {
    hasZone = true;
  } else if (NumericZone(c, offset)) {
    hasZone = true;
  }
  c.SkipBlanks();
  if (!c.done()) return false;
  return Finish(d, hasZone, offset);
}

}  // namespace

bool ParseFeedDate(const std::string& text, FeedDate& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(*b))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(e[-1]))) --e;
  if (b == e || e - b > 200) return false;
  FeedDate d;
  // The order is free of clashes: for "2003-12-13T18:30Z" the local form stops at the "T", the RFC
  // form reads "20" as a day and finds no month, and ParseIso accepts. Each parser sets all the
  // fields it hands to Finish, so leftovers in d from a failed attempt do no harm, and out changes
  // only on success.
  if (ParseLocal(Cursor{b, e}, d) || ParseRfc(Cursor{b, e}, d) || ParseIso(Cursor{b, e}, d)) {
    out = d;
    return true;
  }
  return false;
}

FeedDate LocalFeedDate(std::time_t instant) {
  std::tm t{};
  localtime_r(&instant, &t);
  FeedDate d;
  d.year = t.tm_year + 1900;
  d.month = t.tm_mon + 1;
  d.day = t.tm_mday;
  d.hour = t.tm_hour;
  d.minute = t.tm_min;
  d.second = t.tm_sec;
  d.instant = instant;
  return d;
}

std::string FormatFeedDate(const FeedDate& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
  return buf;
}

namespace {

// Days from 1970-01-01 to a Gregorian date, negative before it. Years are counted from March,
// which puts the leap day at the end, and grouped in eras of 400 years or 146097 days. For
// 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 is
// 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: January of
  // year 0 gives y = -1 and era -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The -3 wraps around as unsigned, but the sum comes out right: March is 0, December 9 and
  // February 11.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads exactly n digits at s[pos].
bool Digits(const std::string& s, size_t& pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  pos += n;
  return true;
}

}  // namespace

int64_t FeedTime::epoch() const {
  int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // Subtracting the offset turns the feed's clock time into UTC; an offset east of Greenwich is
  // positive.
  return days * 86400 + hour * 3600 + minute * 60 + second - static_cast<int64_t>(offsetMinutes) * 60;
}

std::optional<FeedTime> ParseIsoDate(const std::string& textIn) {
  std::string s = TrimSpace(textIn);
  FeedTime t;
  size_t p = 0;
  if (!Digits(s, p, 4, t.year)) return std::nullopt;
  // The text may end after the year or the month, and the defaults of FeedTime fill in the rest:
  // "2003-12" is 2003-12-01 00:00. A time is accepted only after a full date.
  if (p < s.size()) {
    if (s[p] != '-') return std::nullopt;
    ++p;
    if (!Digits(s, p, 2, t.month)) return std::nullopt;
    if (p < s.size()) {
      if (s[p] != '-') return std::nullopt;
      ++p;
      if (!Digits(s, p, 2, t.day)) return std::nullopt;
    }
  }
  // The month is tested before DaysInMonth uses it as an index.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return std::nullopt;
  if (p < s.size()) {
    if (s[p] != 'T' && s[p] != 't' && s[p] != ' ') return std::nullopt;
    ++p;
    if (!Digits(s, p, 2, t.hour) || p >= s.size() || s[p] != ':') return std::nullopt;
    ++p;
    if (!Digits(s, p, 2, t.minute)) return std::nullopt;
    if (p < s.size() && s[p] == ':') {
      ++p;
      if (!Digits(s, p, 2, t.second)) return std::nullopt;
      if (p < s.size() && (s[p] == '.' || s[p] == ',')) {
        ++p;
        size_t start = p;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
        // A point or comma needs at least one digit after it; the fraction is dropped.
        if (p == start) return std::nullopt;
      }
    }
    if (t.hour > 23 || t.minute > 59 || t.second > 60) return std::nullopt;
    if (p < s.size() && s[p] == ' ') ++p;
    if (p < s.size()) {
      if (s[p] == 'Z' || s[p] == 'z') {
        // Tells an explicit UTC from a missing zone, as offsetMinutes is 0 in both cases.
        t.zoneGiven = true;
        ++p;
      } else if (s[p] == '+' || s[p] == '-') {
        int sign = s[p] == '-' ? -1 : 1, hh = 0, mm = 0;
        ++p;
        if (!Digits(s, p, 2, hh)) return std::nullopt;
        if (p < s.size() && s[p] == ':') ++p;
        if (p < s.size() && !Digits(s, p, 2, mm)) return std::nullopt;
        if (hh > 23 || mm > 59) return std::nullopt;
        // The sign covers hours and minutes alike: "-05:30" gives -(5 * 60 + 30) = -330.
        t.offsetMinutes = sign * (hh * 60 + mm);
        t.zoneGiven = true;
      }
    }
    if (p != s.size()) return std::nullopt;
  }
  return t;
}

std::string FormatRfc822(const FeedTime& t) {
  static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  // The second modulo keeps dates before 1970 in range: day -1 gives 6, "Wed". For 2003-12-13, day
  // 12399 leaves 2, "Sat".
  int weekday = static_cast<int>(((days % 7) + 7) % 7);  // 1970-01-01 was a Thursday
  char buf[64];
  std::string zone;
  if (t.offsetMinutes == 0) {
    zone = "GMT";
  } else {
    // The sign is printed separately, because dividing -330 directly would put a minus on both
    // parts; 330 gives "05" and "30".
    int off = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
    std::snprintf(buf, sizeof buf, "%c%02d%02d", t.offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    // Copied out now, as the next snprintf overwrites buf.
    zone = buf;
  }
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d ", kDays[weekday], t.day, kMonths[t.month - 1],
                t.year, t.hour, t.minute, t.second);
  return buf + zone;
}

std::string ToRssDate(const std::string& text) {
  std::optional<FeedTime> t = ParseIsoDate(text);
  return t ? FormatRfc822(*t) : TrimSpace(text);
}

std::string FormatLocalDate(std::time_t instant, const std::string& pattern) {
  std::tm t{};
  localtime_r(&instant, &t);
  // Settled before the loop, because h normally stands before the marker that changes its meaning:
  // at 15:00 it prints 3 with a marker and 15 without.
  const bool twelve = pattern.find("AP") != std::string::npos || pattern.find("ap") != std::string::npos;
  std::string out;
  char buf[16];
  auto num = [&](int v, int width) {
    std::snprintf(buf, sizeof buf, width == 4 ? "%04d" : width == 2 ? "%02d" : "%d", v);
    out += buf;
  };
  for (size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    // Length of the run of equal letters. A field may use only part of it, and the rest is read
    // again as a new field: "MMM" in March prints "03" and then "3".
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    if (c == '\'') {
      // Quoted text, to the next lone quote; '' is one quote, inside or out.
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      // A quote that is never closed takes in the rest of the pattern.
      for (++i; i < pattern.size(); ++i) {
        if (pattern[i] != '\'') {
          out += pattern[i];
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    // Midnight and noon both show as 12, and 13 as 1.
    int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    size_t used = run;
    switch (c) {
      case 'y':
        if (run >= 4) {
          num(t.tm_year + 1900, 4);
          used = 4;
        } else if (run >= 2) {
          // A run of three uses two letters and leaves one, which is printed as it stands: "yyy"
          // in 2003 gives "03y".
          num((t.tm_year + 1900) % 100, 2);
          used = 2;
        } else {
          out += c;
        }
        break;
      case 'M':
        used = std::min<size_t>(run, 2);
        num(t.tm_mon + 1, static_cast<int>(used));
        break;
      case 'd':
        used = std::min<size_t>(run, 2);
        num(t.tm_mday, static_cast<int>(used));
        break;
      case 'H':
        used = std::min<size_t>(run, 2);
        num(t.tm_hour, static_cast<int>(used));
        break;
      case 'h':
        used = std::min<size_t>(run, 2);
        num(twelve ? hour12 : t.tm_hour, static_cast<int>(used));
        break;
      case 'm':
        used = std::min<size_t>(run, 2);
        num(t.tm_min, static_cast<int>(used));
        break;
      case 's':
        used = std::min<size_t>(run, 2);
        num(t.tm_sec, static_cast<int>(used));
        break;
      case 'A':
      case 'a':
        // Without a following P the letter is ordinary text. The case of the first letter decides
        // the case of the marker.
        if (i + 1 < pattern.size() && (pattern[i + 1] == 'P' || pattern[i + 1] == 'p')) {
          bool pm = t.tm_hour >= 12;
          out += c == 'A' ? (pm ? "PM" : "AM") : (pm ? "pm" : "am");
          used = 2;
        } else {
          out += c;
          used = 1;
        }
        break;
      default:
        out += c;
        used = 1;
        break;
    }
    // used is at least 1 in every branch, so the loop always advances.
    i += used;
  }
  return out;
}
