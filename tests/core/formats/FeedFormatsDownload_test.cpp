// Feeds of other formats arrive as RSS 2.0: the download converts them, with
// relative links resolved against the address the feed finally came from.
#include <gtest/gtest.h>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "core/base/Paths.h"
#include "core/formats/FeedFormats.h"
#include "core/net/InetGetFileThread.h"
#include "core/xml/XmlFile.h"

namespace {

// Both links are relative, so the converted addresses show which base was used.
const char* kAtom =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
    "<title>Loopback</title><link href=\"./\"/><updated>2024-01-02T03:04:05Z</updated>\n"
    "<entry><title>One</title><link href=\"posts/1.html\"/><updated>2024-01-02T03:04:05Z</updated></entry>\n"
    "</feed>\n";

}  // namespace

TEST(FeedFormatsDownload, AtomArrivesAsRss20WithLinksResolvedAgainstTheFinalAddress) {
  TempHome home;
  LoopbackHttpServer server;
  server.ServeText("/blog/atom.xml", kAtom, "application/atom+xml");
  server.Redirect("/old-feed", "/blog/atom.xml", 302);
  server.ServeText("/favicon.ico", "ico", "image/x-icon");

  // The request goes to /old-feed and is redirected to /blog/atom.xml. From there "./" gives
  // /blog/ and "posts/1.html" gives /blog/posts/1.html; resolved against the requested address
  // they would lose the /blog/ part.
  TInetGetFileThread t(FeedsFolder() + "{A}.xml_", server.Url("/old-feed"));
  t.Execute();
  // Execute is called directly, so the result fields can be read as soon as it returns.
  ASSERT_EQ(t.ResultCode, DownloadOk) << t.Error;
  pugi::xml_document doc;
  std::string enc, error;
  ASSERT_TRUE(LoadXmlFile(t.TargetFile, doc, enc, error)) << error;
  pugi::xml_node ch = doc.child("rss").child("channel");
  EXPECT_EQ(NodeText(ch.child("title")), "Loopback");
  EXPECT_EQ(NodeText(ch.child("link")), server.Url("/blog/"));
  EXPECT_EQ(NodeText(ch.child("item").child("link")), server.Url("/blog/posts/1.html"));
  EXPECT_EQ(NodeText(ch.child("lastBuildDate")), "Tue, 02 Jan 2024 03:04:05 GMT");

  // Switched off, the download stays as it came.
  TInetGetFileThread raw(FeedsFolder() + "{B}.xml_", server.Url("/blog/atom.xml"));
  // Both switches have to be set before Execute runs. With conversion off the target file must
  // equal the served Atom text byte for byte, relative links included.
  raw.ConvertFeed = false;
  raw.FetchIcon = false;
  raw.Execute();
  ASSERT_EQ(raw.ResultCode, DownloadOk);
  EXPECT_EQ(ReadAll(raw.TargetFile), kAtom);
}
