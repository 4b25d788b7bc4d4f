// The format conversion, feed discovery and the scrubbing of item HTML on
// arbitrary bytes: no crash, no hang; a well-formed feed (or a JSON Feed) is
// converted to a well-formed RSS 2.0 document that the rewrite keeps
// well-formed; scrubbed HTML has nothing left for a second scrub to remove.
#include <libxml/parser.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "core/base/Encoding.h"
#include "core/base/Utils.h"
#include "core/formats/FeedFormats.h"
#include "core/formats/FeedNormalizer.h"
#include "core/net/FeedDiscovery.h"
#include "core/reader/HtmlScrub.h"

namespace {

void Quiet(void*, const char*, ...) {}

[[noreturn]] void Fail(const char* what, const std::string& in, const std::string& out) {
  std::fprintf(stderr, "%s:\n%s\n---\n%s\n", what, in.c_str(), out.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlSetGenericErrorFunc(nullptr, Quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);

  FeedConversion c = ConvertFeedToRss20(in, "http://example.test/dir/feed.xml");
  if (c.converted) {
    const std::string encoding = AsciiLower(DeclaredEncoding(c.bytes));
    const bool byteCompatible = encoding.empty() || encoding == "utf-8" || encoding == "iso-8859-1" ||
                                encoding == "windows-1252" || encoding == "gb2312" || encoding == "gbk";
    if (byteCompatible && (c.kind == FeedKind::JsonFeed || StrictlyWellFormed(in))) {
      if (!StrictlyWellFormed(c.bytes)) Fail("converted feed is not well-formed", in, c.bytes);
      if (DetectFeedKind(c.bytes) != FeedKind::Rss20) Fail("converted feed is not RSS 2.0", in, c.bytes);
      std::string normalized = NormalizeFeedText(c.bytes, "2024-01-01 00:00:00");
      if (!StrictlyWellFormed(normalized)) Fail("rewrite broke a converted feed", c.bytes, normalized);
    }
  }

  for (const DiscoveredFeed& f : FindFeedLinks(in, "http://example.test/dir/page.html")) {
    if (f.url.empty()) Fail("discovered an empty address", in, f.url);
  }
  LooksLikeHtml(in);

  const std::string scrubbed = RemoveActiveContent(in);
  const std::string again = RemoveActiveContent(scrubbed);
  if (again != scrubbed) Fail("a second scrub removed more", scrubbed, again);
  if (scrubbed.find('\0') != std::string::npos) Fail("NUL left in scrubbed HTML", in, scrubbed);
  return 0;
}
