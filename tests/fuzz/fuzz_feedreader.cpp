// The readers of feed-layout files on arbitrary bytes: channel, root
// information, item lists, marks and counts. No crash, no hang.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHome.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/formats/FeedNormalizer.h"
#include "core/formats/Rss20parser.h"
#include "core/store/ItemSelection.h"
#include "core/store/LocalFeedFile.h"

namespace {
// Set once before the first input. The path ends in a slash, so file names are appended directly,
// and it holds the process id, so fuzzers running side by side do not share files.
std::string g_folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = FuzzHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string path = g_folder + "data/feeds/f.xml";
  std::string fresh = g_folder + "data/feeds/f.xml_";
  // Both files lie in data/feeds, which FuzzHome() has already made.
  WriteFileAtomic(path, bytes);
  TRSS20Parser parser(path);
  // A failed read does not end the run: an empty channel stands in, and the calls below still get
  // the same bytes.
  RSS20_ChannelStruct channel = parser.ReadChannel().value_or({});
  std::string err;
  (void)ReadRootInfo(path, &err);
  parser.SetViewFlags(VIEW_ALL);
  ItemListResult list = FillListView(parser, 1700000000).value_or({});
  (void)FillListViewFiltered(parser, "a", 1700000000);
  // Counted before SetItemField below can change a mark, so both counts are of the same stored
  // bytes.
  int all = CountItems(path, false);
  int unread = CountItems(path, true);
  if (unread > all) std::abort();
  // With no rows the channel title is used, so the field calls run for an input without items too.
  std::string title = list.rows.empty() ? channel.title : list.rows.front().item.title;
  GetItemField(path, title, "read");
  SetItemField(path, title, "read", "Y");
  // The normalised bytes as a download replacing the stored file.
  WriteFileAtomic(fresh, NormalizeFeedText(bytes, "2024-01-01 00:00:00"));
  FeedReplaceResult r = ReplaceStoredFeed(path, fresh);
  // The counts are checked only for a replacement that took place; 3 unread of 2 items would
  // abort.
  if (r.outcome == FeedReplaceResult::Replaced && (r.unreadinfo > r.allinfo || r.allinfo < 0)) std::abort();
  // Done whatever the outcome, so no download is left over for the next input.
  RemoveFile(fresh);
  return 0;
}
