#include <utility>

#include "core/channels/OpmlFile.h"
#include "core/extended/Watch.h"
#include "core/store/LocalFeedFile.h"

Result<> StoreExtendedCounts(EXTENDED_TREE_INFO_STRUCT& record, const std::string& extendedFile, bool onlyChanged) {
  std::string file = ItemFileOf(record);
  std::string unread = std::to_string(file.empty() ? 0 : CountItems(file, true));
  std::string all = std::to_string(file.empty() ? 0 : CountItems(file, false));
  const bool same = unread == record.unreadinfo && all == record.allinfo;
  record.unreadinfo = std::move(unread);
  record.allinfo = std::move(all);
  std::string path = OutlinePathOf(record);
  if (path.empty() || (onlyChanged && same)) return {};
  Result<bool> stored = SetOutlineAttrsAt(extendedFile, record.place, record.text, path,
                                          {{"unreadinfo", record.unreadinfo}, {"allinfo", record.allinfo}});
  if (!stored.ok()) return Fail(stored.reason());
  return {};
}
