// Extended.ext on arbitrary bytes: the two-level tree of news bins and
// watches is read, no crash, no hang, and no node names an item file outside
// the Extended folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzHome.h"
#include "core/extended/ExtendedFile.h"
#include "core/xml/BrokenFile.h"

namespace {
void Check(const ExtendedNode& n) {
  const std::string file = ItemFileOf(n.record);
  const std::string folder = ExtendedFolder();
  if (!file.empty()) {
    const std::string name = file.substr(0, folder.size()) == folder ? file.substr(folder.size()) : "";
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
      std::fprintf(stderr, "item file outside the folder: %s\n", file.c_str());
      std::abort();
    }
  }
  OutlinePathOf(n.record);
  CheckExtendedName(n.record.path);
  for (const ExtendedNode& c : n.children) Check(c);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = ExtendedFilePath();
  WriteFileAtomic(file, std::string(reinterpret_cast<const char*>(data), size));
  std::vector<ExtendedNode> nodes;
  std::string error;
  const bool loaded = LoadExtendedNodes(file, nodes, error);
  // A broken file is set aside and told about: the copies and notices of one
  // input must not pile up over the next ones.
  for (const BrokenFileNotice& notice : TakeBrokenFileNotices())
    if (!notice.keptAs.empty()) std::remove(notice.keptAs.c_str());
  if (!loaded) return 0;
  for (const ExtendedNode& n : nodes) {
    Check(n);
    FindExtendedNode(nodes, n.caption);
  }
  return 0;
}
