/*
 * Copies the first feed item with the wanted title into a bin file, which is created before the
 * feed is read and so exists even when nothing is copied.
 */
#include "core/extended/NewsBin.h"

#include "core/extended/ItemFile.h"

BinCopyResult CopyItemToBin(const std::string& feedPath, const std::string& title, const std::string& binFile,
                            const std::string& binName, std::string* error) {
  if (!CreateItemFile(binFile, "\t\t\t", binName, error)) return BinCopyResult::WriteFailed;
  FeedText feed;
  if (!ReadFeedText(feedPath, feed)) {
    if (error) *error = feedPath + ": cannot be read";
    return BinCopyResult::FeedUnreadable;
  }
  for (std::string_view item : ItemTexts(feed.text)) {
    ItemIdentity id = ReadItemIdentity(item);
    // An item that does not parse is skipped, and the search goes on.
    if (!id.ok || id.title != title) continue;
    if (!AddItemTexts(binFile, "\t\t\t", binName, {std::string(item)}, error)) return BinCopyResult::WriteFailed;
    return BinCopyResult::Copied;
  }
  return BinCopyResult::NoItem;
}
