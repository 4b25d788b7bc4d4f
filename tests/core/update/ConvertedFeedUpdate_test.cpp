// An Atom feed downloaded by the scheduler is stored as RSS 2.0, so the watch
// that runs on every changed feed and the news-bin copy read it like any other.
#include <gtest/gtest.h>

#include <chrono>

#include "LoopbackHttpServer.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/NewsBin.h"
#include "core/extended/Watch.h"
#include "core/net/DownloadQueue.h"
#include "core/settings/Settings.h"
#include "core/update/UpdateScheduler.h"
#include "core/xml/XmlFile.h"

namespace {

using namespace std::chrono_literals;

struct StoredItem {
  std::string title, link, description;
};

std::vector<StoredItem> ItemsOf(const std::string& file) {
  pugi::xml_document doc;
  std::string encoding, error;
  EXPECT_TRUE(LoadXmlFile(file, doc, encoding, error)) << file << ": " << error;
  std::vector<StoredItem> items;
  for (pugi::xml_node i : doc.child("rss").child("channel").children("item"))
    items.push_back({NodeText(i.child("title")), NodeText(i.child("link")), NodeText(i.child("description"))});
  return items;
}

}  // namespace

TEST(ConvertedFeedUpdate, AtomFeedIsFoundByWatchesAndCopiedToBins) {
  TempHome home;
  LoopbackHttpServer server;
  server.ServeFile("/blog.atom", FixturePath("formats/atom10-xmlbase.xml"), "application/atom+xml");
  WriteAll(ChannelsFilePath(),
           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><body>\n"
           "<outline text=\"Blog\" xmlUrl=\"" +
               server.Url("/blog.atom") + "\" lid=\"{LID-BLOG}\"/>\n</body></opml>\n");
  WriteAll(
      ExtendedFilePath(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Extended version=\"1.0\"><body>"
      "<outline text=\"剪报室\" ExtendedType=\"Stuff\"><outline text=\"Keep\" path=\"Keep\" extendedtype=\"Stuff\"/>"
      "</outline><outline text=\"监视室\" ExtendedType=\"Watch\">"
      "<outline text=\"Releases\" path=\"Releases\" extendedtype=\"Watch\" keywords=\"release\" location=\"11\" "
      "options=\"000\"/></outline></body></Extended>\r\n");

  ChannelTree tree{ChannelsFilePath()};
  ASSERT_TRUE(tree.LoadChannelTree());
  DownloadQueue queue;
  UpdateScheduler scheduler{tree, QueueStarter(queue)};
  UpdateSchedulerHooks hooks;
  hooks.desktopNotice = [](const std::string&) {};
  // The watch stage searches every changed feed; the window shows what it reports.
  std::vector<EXTENDED_TREE_INFO_STRUCT> searched;
  hooks.watchesChanged = [&](const std::vector<EXTENDED_TREE_INFO_STRUCT>& watches) { searched = watches; };
  scheduler.SetHooks(hooks);

  ASSERT_TRUE(scheduler.StartChannelUpdate(tree.FindNodeByName("Blog")));
  auto until = std::chrono::steady_clock::now() + 10s;
  while (scheduler.RunningUpdates() > 0 && std::chrono::steady_clock::now() < until)
    if (queue.WaitForFinished(50ms)) queue.Drain();
  ASSERT_EQ(scheduler.RunningUpdates(), 0);
  const std::string feed = FeedsFolder() + "{LID-BLOG}.xml";
  ASSERT_TRUE(FileExists(feed));
  EXPECT_EQ(Unwrap(GetOutlineAttr(ChannelsFilePath(), R"("Blog")", "allinfo")), "3");

  // The watch found the one entry about a release, with its resolved link.
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_EQ(searched[0].allinfo, "1");
  std::vector<StoredItem> watched = ItemsOf(ExtendedFolder() + "Releases.wah");
  ASSERT_EQ(watched.size(), 1u);
  EXPECT_EQ(watched[0].title.rfind("Release 2.0 & more", 0), 0u) << watched[0].title;
  EXPECT_EQ(watched[0].link.rfind("http://example.org/archive/posts/2", 0), 0u) << watched[0].link;

  // The reader copies the third entry into a bin: its text arrives whole.
  const std::string bin = ExtendedFolder() + "Keep.bin";
  // ("]]>" cannot stand in the stored title's CDATA section: it is kept escaped.)
  ASSERT_EQ(CopyItemToBin(feed, "Plain ]]&gt; title ", bin, "Keep"), BinCopyResult::Copied);
  std::vector<StoredItem> kept = ItemsOf(bin);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].title.rfind("Plain ]]&gt; title", 0), 0u) << kept[0].title;
  EXPECT_EQ(kept[0].link.rfind("http://example.org/paper.html", 0), 0u) << kept[0].link;
  EXPECT_NE(kept[0].description.find("<p>An <i>escaped</i> body</p>"), std::string::npos) << kept[0].description;
  // The XHTML content of the first entry keeps its markup when copied too.
  ASSERT_EQ(CopyItemToBin(feed, "Release 2.0 & more ", bin, "Keep"), BinCopyResult::Copied);
  kept = ItemsOf(bin);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_NE(kept[1].description.find("Hello <b>world</b> &amp; friends"), std::string::npos) << kept[1].description;
}
