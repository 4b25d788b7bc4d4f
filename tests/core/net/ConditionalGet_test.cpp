// Conditional and compressed downloads, permanent redirects and the icon age
// rule, against the loopback server.
#include "core/net/ConditionalGet.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/net/InetGetFileThread.h"

namespace {

const std::string kEtag = "\"v1-abc\"";
const std::string kModified = "Tue, 05 Mar 2024 09:30:00 GMT";

std::string Feed() {
  std::string f = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>T</title>\n";
  for (int i = 0; i < 200; ++i) f += "<item><title>Item " + std::to_string(i) + "</title></item>\n";
  return f + "</channel></rss>\n";
}

class ConditionalGetTest : public ::testing::Test {
 protected:
  FetchResult Fetch(const std::string& path, std::vector<std::string> headers = {}, bool compressed = true) {
    FetchRequest r;
    r.url = server.Url(path);
    r.targetFile = target;
    r.extraHeaders = std::move(headers);
    r.acceptCompressed = compressed;
    return FetchToFile(r);
  }
  TempHome home;
  LoopbackHttpServer server;
  std::string target = home.data() + "feeds/{LID}.xml_";
};

}  // namespace

TEST(ConditionalHeaders, OnlyTheValidatorsKnown) {
  EXPECT_TRUE(ConditionalHeaders("", "").empty());
  EXPECT_EQ(ConditionalHeaders(kEtag, ""), std::vector<std::string>{"If-None-Match: \"v1-abc\""});
  EXPECT_EQ(ConditionalHeaders("", kModified), std::vector<std::string>{"If-Modified-Since: " + kModified});
  // A stored value can never add a header line of its own.
  EXPECT_EQ(ConditionalHeaders("\"x\"\r\nX-Evil: 1", "")[0], "If-None-Match: \"x\"X-Evil: 1");
}

TEST_F(ConditionalGetTest, AnUnchangedFeedAnswers304AndNothingIsWritten) {
  server.ServeConditional("/feed.xml", Feed(), kEtag, kModified);
  FetchResult first = Fetch("/feed.xml");
  ASSERT_EQ(first.code, DownloadOk) << first.error;
  EXPECT_EQ(first.httpStatus, 200);
  EXPECT_EQ(first.Header("etag"), kEtag);
  EXPECT_EQ(first.Header("last-modified"), kModified);
  ASSERT_TRUE(RemoveFile(target));

  server.ResetBytesSent();
  FetchResult second = Fetch("/feed.xml", ConditionalHeaders(first.Header("etag"), first.Header("last-modified")));
  EXPECT_EQ(second.code, DownloadOk) << second.error;
  EXPECT_EQ(second.httpStatus, 304);
  EXPECT_FALSE(second.written);
  EXPECT_FALSE(FileExists(target));
  EXPECT_LT(server.BytesSent(), 300);
  std::vector<HttpRequest> seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Header("if-none-match"), "");
  EXPECT_EQ(seen[1].Header("if-none-match"), kEtag);
  EXPECT_EQ(seen[1].Header("if-modified-since"), kModified);
}

TEST_F(ConditionalGetTest, LastModifiedAloneAndAChangedFeed) {
  server.ServeConditional("/feed.xml", Feed(), kEtag, kModified);
  EXPECT_EQ(Fetch("/feed.xml", ConditionalHeaders("", kModified)).httpStatus, 304);
  EXPECT_EQ(Fetch("/feed.xml", ConditionalHeaders("", "Mon, 04 Mar 2024 09:30:00 GMT")).httpStatus, 200);
  // The feed changes: its new ETag no longer matches the one remembered.
  server.ServeConditional("/feed.xml", Feed() + "<!-- new -->", "\"v2\"", "Wed, 06 Mar 2024 09:30:00 GMT");
  FetchResult changed = Fetch("/feed.xml", ConditionalHeaders(kEtag, kModified));
  EXPECT_EQ(changed.httpStatus, 200);
  EXPECT_TRUE(changed.written);
  EXPECT_EQ(ReadAll(target), Feed() + "<!-- new -->");
  EXPECT_EQ(changed.Header("etag"), "\"v2\"");
}

TEST_F(ConditionalGetTest, CompressedTransferIsDecoded) {
  server.ServeConditional("/feed.xml", Feed(), kEtag, kModified, true);
  FetchResult r = Fetch("/feed.xml");
  ASSERT_EQ(r.code, DownloadOk) << r.error;
  EXPECT_EQ(ReadAll(target), Feed());
  EXPECT_NE(server.Requests()[0].Header("accept-encoding").find("gzip"), std::string::npos);
  EXPECT_LT(server.BytesSent(), static_cast<long long>(Feed().size()) / 4);

  server.ClearRequests();
  FetchResult plain = Fetch("/feed.xml", {}, false);
  ASSERT_EQ(plain.code, DownloadOk);
  EXPECT_EQ(server.Requests()[0].Header("accept-encoding"), "");
  EXPECT_EQ(ReadAll(target), Feed());
}

TEST_F(ConditionalGetTest, PermanentRedirects) {
  LoopbackHttpServer other;
  other.ServeText("/new.xml", Feed());
  server.Redirect("/moved", other.Url("/new.xml"), 301);
  server.Redirect("/moved308", "/moved", 308);  // relative, then 301
  server.Redirect("/temporary", other.Url("/new.xml"), 302);
  server.Redirect("/mixed", "/temporary", 301);  // permanent to /temporary, which redirects for now

  struct Case {
    const char* path;
    std::string permanent;
  };
  const Case cases[] = {
      {"/moved", other.Url("/new.xml")},
      {"/moved308", other.Url("/new.xml")},
      {"/temporary", ""},
      {"/mixed", server.Url("/temporary")},
  };
  for (const Case& c : cases) {
    FetchResult r = Fetch(c.path);
    EXPECT_EQ(r.code, DownloadOk) << c.path << " " << r.error;
    EXPECT_EQ(r.httpStatus, 200) << c.path;
    EXPECT_EQ(r.permanentUrl, c.permanent) << c.path;
    EXPECT_EQ(r.effectiveUrl, other.Url("/new.xml")) << c.path;
  }
}

TEST(IconAge, FetchedWhenMissingOrOlderThanSevenDays) {
  TempHome home;
  std::string icon = home.path() + "a.ico";
  std::time_t now = std::time(nullptr);
  EXPECT_TRUE(IconNeedsFetch(icon, now));
  EXPECT_TRUE(IconNeedsFetch("", now));
  WriteAll(icon, "");
  EXPECT_TRUE(IconNeedsFetch(icon, now)) << "an empty icon file is no icon";
  WriteAll(icon, "icon");
  EXPECT_FALSE(IconNeedsFetch(icon, now));
  auto age = [&](int days) {
    utimbuf t{now - days * 86400 - 60, now - days * 86400 - 60};
    ::utime(icon.c_str(), &t);
  };
  age(6);
  EXPECT_FALSE(IconNeedsFetch(icon, now));
  age(7);
  EXPECT_TRUE(IconNeedsFetch(icon, now));
  EXPECT_FALSE(IconNeedsFetch(icon, now, 30));
}
