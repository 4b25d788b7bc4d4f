// Feed dates on arbitrary text: no crash, no hang; what parses has fields in
// range and reads back the same from its own local form; an ISO date written
// as an RSS date names the same instant.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/formats/FeedDate.h"

namespace {
[[noreturn]] void Fail(const char* what, const std::string& in, const std::string& out) {
  std::fprintf(stderr, "%s:\n%s\n---\n%s\n", what, in.c_str(), out.c_str());
  std::abort();
}
bool FieldsInRange(const FeedDate& d) {
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31 && d.hour >= 0 && d.hour <= 24 && d.minute >= 0 &&
         d.minute <= 59 && d.second >= 0 && d.second <= 60;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  FeedDate d;
  if (ParseFeedDate(in, d)) {
    if (!FieldsInRange(d)) Fail("fields out of range", in, FormatFeedDate(d));
    const std::string local = FormatFeedDate(d);
    FeedDate again;
    if (!ParseFeedDate(local, again)) Fail("the local form does not parse", in, local);
    if (again.year != d.year || again.month != d.month || again.day != d.day || again.hour != d.hour ||
        again.minute != d.minute || again.second != d.second)
      Fail("the local form reads back differently", in, local);
  }
  if (auto iso = ParseIsoDate(in)) {
    const std::string rss = FormatRfc822(*iso);
    FeedDate back;
    // Leap seconds are read as :59 by the RSS side; offsets of a day or more
    // are no zone.
    if (iso->year >= 1000 && iso->year <= 9999 && iso->second < 60 && iso->offsetMinutes > -24 * 60 &&
        iso->offsetMinutes < 24 * 60) {
      if (!ParseFeedDate(rss, back)) Fail("an ISO date written as RSS does not parse", in, rss);
      if (static_cast<int64_t>(back.instant) != iso->epoch()) Fail("an ISO date moved", in, rss);
    }
  }
  ToRssDate(in);
  return 0;
}
