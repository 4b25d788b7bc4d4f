#include "core/channels/OpmlFile.h"
#include "core/extended/Watch.h"
#include "core/store/LocalFeedFile.h"
#include "core/xml/XmlFile.h"

bool StoreExtendedCounts(EXTENDED_TREE_INFO_STRUCT& record, const std::string& extendedFile) {
  std::string file = ItemFileOf(record);
  record.unreadinfo = std::to_string(file.empty() ? 0 : CountItems(file, true));
  record.allinfo = std::to_string(file.empty() ? 0 : CountItems(file, false));
  std::string path = OutlinePathOf(record);
  if (path.empty()) return true;
  try {
    SetOutlineAttrsAt(extendedFile, record.place, record.text, path,
                      {{"unreadinfo", record.unreadinfo}, {"allinfo", record.allinfo}});
  } catch (const XmlFileError&) {
    return false;
  }
  return true;
}
