#include "core/channels/OpmlFile.h"
#include "core/extended/Watch.h"
#include "core/store/LocalFeedFile.h"

Result<> StoreExtendedCounts(EXTENDED_TREE_INFO_STRUCT& record, const std::string& extendedFile) {
  std::string file = ItemFileOf(record);
  record.unreadinfo = std::to_string(file.empty() ? 0 : CountItems(file, true));
  record.allinfo = std::to_string(file.empty() ? 0 : CountItems(file, false));
  std::string path = OutlinePathOf(record);
  if (path.empty()) return {};
  Result<bool> stored = SetOutlineAttrsAt(extendedFile, record.place, record.text, path,
                                          {{"unreadinfo", record.unreadinfo}, {"allinfo", record.allinfo}});
  if (!stored.ok()) return Fail(stored.reason());
  return {};
}
