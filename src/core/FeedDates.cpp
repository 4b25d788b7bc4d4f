/*
 * Turns ISO style dates into RFC 822 text and into seconds since 1970. ParseIsoDate fills a
 * FeedTime with the fields as written, and the offset is applied only in epoch(), so FormatRfc822
 * can print the feed's own clock time. DaysFromCivil serves both the epoch and the weekday.
 */
#include "FeedDates.h"

#include <cctype>
#include <cstdio>

#include "Utils.h"

namespace {

// Gives the days since 1970-01-01, negative before it. Years are counted from March, which puts
// the leap day last, and grouped into eras of 400 years or 146097 days. For 1970-01-01 the year
// becomes 1969: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 is 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads exactly n digits at s[pos].
bool Digits(const std::string& s, size_t& pos, size_t n, int& out) {
  // On failure neither pos nor out is changed.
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
  // The offset is subtracted to reach UTC: 18:30:02 at +01:00 counts as 17:30:02.
  return days * 86400 + hour * 3600 + minute * 60 + second - static_cast<int64_t>(offsetMinutes) * 60;
}

std::optional<FeedTime> ParseIsoDate(const std::string& textIn) {
  std::string s = TrimSpace(textIn);
  FeedTime t;
  size_t p = 0;
  if (!Digits(s, p, 4, t.year)) return std::nullopt;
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
  // A missing month or day keeps its default of 1, so "2003-12" is checked and returned as
  // 2003-12-01.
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
      // Fractions of a second are read over and dropped, but the mark needs at least one digit
      // after it.
      if (p < s.size() && (s[p] == '.' || s[p] == ',')) {
        ++p;
        size_t start = p;
        while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) ++p;
        if (p == start) return std::nullopt;
      }
    }
    // Second 60 is let through for leap seconds.
    if (t.hour > 23 || t.minute > 59 || t.second > 60) return std::nullopt;
    if (p < s.size() && s[p] == ' ') ++p;
    if (p < s.size()) {
      if (s[p] == 'Z' || s[p] == 'z') {
        t.zoneGiven = true;
        ++p;
      } else if (s[p] == '+' || s[p] == '-') {
        int sign = s[p] == '-' ? -1 : 1, hh = 0, mm = 0;
        ++p;
        if (!Digits(s, p, 2, hh)) return std::nullopt;
        if (p < s.size() && s[p] == ':') ++p;
        if (p < s.size() && !Digits(s, p, 2, mm)) return std::nullopt;
        if (hh > 23 || mm > 59) return std::nullopt;
        // The sign covers hours and minutes alike: "-0530" gives -330, and "+01" without minutes
        // gives 60.
        t.offsetMinutes = sign * (hh * 60 + mm);
        t.zoneGiven = true;
      }
    }
    // Leftover text makes the whole date unreadable instead of being ignored.
    if (p != s.size()) return std::nullopt;
  }
  return t;
}

std::string FormatRfc822(const FeedTime& t) {
  static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  // The second modulo keeps days before 1970 in range: 1969-12-31 is day -1, giving index 6,
  // "Wed". 2003-12-13 is day 12399, giving 2, "Sat".
  int weekday = static_cast<int>(((days % 7) + 7) % 7);  // 1970-01-01 was a Thursday
  char buf[64];
  std::string zone;
  if (t.offsetMinutes == 0) {
    zone = "GMT";
  } else {
    int off = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
    std::snprintf(buf, sizeof buf, "%c%02d%02d", t.offsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    zone = buf;
  }
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d ", kDays[weekday], t.day, kMonths[t.month - 1],
                t.year, t.hour, t.minute, t.second);
  return buf + zone;
}

// "2003-12" becomes "Mon, 01 Dec 2003 00:00:00 GMT".
std::string ToRssDate(const std::string& text) {
  std::optional<FeedTime> t = ParseIsoDate(text);
  return t ? FormatRfc822(*t) : TrimSpace(text);
}
