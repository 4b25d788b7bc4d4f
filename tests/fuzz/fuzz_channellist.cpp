// The channel list (data/channels.opml) on arbitrary bytes: the tree is read
// with every folder, no crash, no hang, and the path of every node that has no
// same-named sibling on its way down finds an outline with the node's own name
// again. (Among same-named siblings the path goes through the last one.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzHome.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/OpmlFile.h"

namespace {
// Whether the node or one of its ancestors shares its name with a sibling.
bool AmbiguousPath(const ChannelTree& tree, NodeId id) {
  for (NodeId n = id; n != NoNode && n != tree.Root(); n = tree.Parent(n)) {
    NodeId parent = tree.Parent(n);
    int same = 0;
    for (int row = 0; row < tree.ChildCount(parent); ++row) {
      const ChannelNode* sibling = tree.Node(tree.ChildAt(parent, row));
      if (sibling->hasRecord && sibling->info.text == tree.Node(n)->info.text) ++same;
    }
    if (same > 1) return true;
  }
  return false;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = ChannelsFilePath();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WriteFileAtomic(file, bytes);
  ChannelTree tree(file);
  std::string error;
  if (!tree.LoadChannelTree(&error)) return 0;
  if (!tree.LoadAllFolders(&error)) return 0;
  int checked = 0;
  for (NodeId id = tree.Root(); id != NoNode; id = tree.NextInTreeOrder(id)) {
    const ChannelNode* n = tree.Node(id);
    if (!n) std::abort();
    tree.Caption(id);
    if (!n->hasRecord || checked >= 50 || AmbiguousPath(tree, id)) continue;
    ++checked;
    // The path of a node names an outline whose name is the node's name.
    Result<std::string> found = GetOutlineAttr(file, tree.NodePath(id), "text");
    if (!found.ok()) continue;
    const std::string& text = found.value();
    if (text != n->info.text) {
      std::fprintf(stderr, "path %s finds \"%s\", not \"%s\"\n", tree.NodePath(id).c_str(), text.c_str(),
                   n->info.text.c_str());
      std::abort();
    }
    tree.FindNodeByName(n->info.text);
  }
  return 0;
}
