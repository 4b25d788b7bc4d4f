/*
 * Counts the items in a bin's or watch's file and turns the two numbers into an edit of its
 * outline in the extended file. A record without a usable item file counts 0 and 0.
 */
#include <utility>

#include "core/channels/OpmlFile.h"
#include "core/extended/Watch.h"
#include "core/store/LocalFeedFile.h"

bool RecountExtended(EXTENDED_TREE_INFO_STRUCT& record) {
  std::string file = ItemFileOf(record);
  std::string unread = std::to_string(file.empty() ? 0 : CountItems(file, true));
  std::string all = std::to_string(file.empty() ? 0 : CountItems(file, false));
  // Compared as text, so an empty count differs from "0" and a record without counts reports a
  // change even when its file holds nothing.
  const bool changed = unread != record.unreadinfo || all != record.allinfo;
  record.unreadinfo = std::move(unread);
  record.allinfo = std::move(all);
  return changed;
}

PlacedOutlineAttrs CountsEditOf(const EXTENDED_TREE_INFO_STRUCT& record) {
  return {record.place,
          record.text,
          OutlinePathOf(record),
          {{"unreadinfo", record.unreadinfo}, {"allinfo", record.allinfo}}};
}

Result<> StoreExtendedCounts(EXTENDED_TREE_INFO_STRUCT& record, const std::string& extendedFile, bool onlyChanged) {
  // Must run before CountsEditOf, which copies the counts out of the record.
  const bool changed = RecountExtended(record);
  PlacedOutlineAttrs edit = CountsEditOf(record);
  if (edit.fallbackPath.empty() || (onlyChanged && !changed)) return {};
  Result<size_t> stored = SetOutlinesAttrsAt(extendedFile, {std::move(edit)});
  if (!stored.ok()) return Fail(stored.reason());
  return {};
}
