#include "core/sync/AccountTree.h"

#include <cstdlib>
#include <map>

#include "core/base/Paths.h"
#include "core/store/LocalFeedFile.h"

namespace {

std::string CategoryLid(const std::string& accountKey, long long categoryId) {
  return accountKey + "-c" + std::to_string(categoryId);
}

TREE_INFO_OPMLSTRUCT Record(const std::string& title, const char* type, const std::string& lid) {
  TREE_INFO_OPMLSTRUCT r;
  r.text = title;
  r.title = title;
  r.type = type;
  r.lid = lid;
  return r;
}

// The nodes of a subtree (the subtree's root excluded), in tree order.
std::vector<NodeId> Below(const ChannelTree& tree, NodeId top) {
  std::vector<NodeId> out;
  for (NodeId n = tree.NextInTreeOrder(top); n != NoNode && tree.IsInSubtree(n, top); n = tree.NextInTreeOrder(n))
    out.push_back(n);
  return out;
}

}  // namespace

std::string AccountChannelLid(const std::string& accountKey, long long feedId) {
  return accountKey + "-f" + std::to_string(feedId);
}

long long AccountFeedIdOfLid(const std::string& accountKey, const std::string& lid) {
  const std::string prefix = accountKey + "-f";
  if (lid.compare(0, prefix.size(), prefix) != 0 || lid.size() == prefix.size()) return 0;
  char* end = nullptr;
  long long id = std::strtoll(lid.c_str() + prefix.size(), &end, 10);
  return end && *end == '\0' && id > 0 ? id : 0;
}

std::string AccountFeedPath(const std::string& accountKey, long long feedId) {
  return FeedsFolder() + AccountChannelLid(accountKey, feedId) + ".xml";
}

NodeId FindAccountFolder(const ChannelTree& tree, const std::string& accountKey) {
  for (NodeId n = tree.FirstChild(tree.Root()); n != NoNode; n = tree.NextSibling(n)) {
    const ChannelNode* node = tree.Node(n);
    if (node && node->hasRecord && node->info.type == AccountFolderType && node->info.lid == accountKey) return n;
  }
  return NoNode;
}

AccountTreeChanges MirrorAccountTree(ChannelTree& tree, const std::string& accountKey, const std::string& title,
                                     const std::vector<RemoteCategory>& categories,
                                     const std::vector<RemoteFeed>& feeds) {
  AccountTreeChanges changes;
  tree.LoadAllFolders();
  NodeId account = FindAccountFolder(tree, accountKey);
  if (account == NoNode) {
    account = tree.AddOutlineChild(tree.Root(), Record(title, AccountFolderType, accountKey));
    ++changes.added;
  }
  auto rename = [&](NodeId n, const std::string& caption) {
    const ChannelNode* node = tree.Node(n);
    if (node->info.text == caption && node->info.title == caption) return;
    tree.SetAttrs(n, {{"text", caption}, {"title", caption}});
    ++changes.renamed;
  };

  // What the folder holds now, by lid.
  std::map<std::string, NodeId> folders, channels;
  for (NodeId n : Below(tree, account)) {
    const ChannelNode* node = tree.Node(n);
    if (!node || !node->hasRecord) continue;
    if (node->info.type == AccountCategoryType) folders.emplace(node->info.lid, n);
    if (node->info.type == AccountChannelType) channels.emplace(node->info.lid, n);
  }

  std::map<long long, NodeId> folderOf;
  for (const RemoteCategory& c : categories) {
    std::string lid = CategoryLid(accountKey, c.id);
    auto f = folders.find(lid);
    if (f == folders.end()) {
      folderOf[c.id] = tree.AddOutlineChild(account, Record(c.title, AccountCategoryType, lid));
      ++changes.added;
    } else {
      folderOf[c.id] = f->second;
      rename(f->second, c.title);
      folders.erase(f);
    }
  }

  std::vector<std::pair<NodeId, std::vector<std::string>>> counts;
  for (const RemoteFeed& feed : feeds) {
    std::string lid = AccountChannelLid(accountKey, feed.id);
    auto inFolder = folderOf.find(feed.categoryId);
    NodeId parent = inFolder == folderOf.end() ? account : inFolder->second;
    std::string path = AccountFeedPath(accountKey, feed.id);
    std::string all = std::to_string(CountItems(path, false)), unread = std::to_string(CountItems(path, true));
    auto c = channels.find(lid);
    NodeId node;
    if (c == channels.end()) {
      TREE_INFO_OPMLSTRUCT r = Record(feed.title, AccountChannelType, lid);
      r.xmlUrl = feed.url;
      r.allinfo = all;
      r.unreadinfo = unread;
      node = tree.AddOutlineChild(parent, r);
      ++changes.added;
      continue;
    }
    node = c->second;
    channels.erase(c);
    if (tree.Parent(node) != parent) {
      // Another category on the server: the same outline, in its new folder.
      TREE_INFO_OPMLSTRUCT r = tree.Node(node)->info;
      tree.RemoveNode(node);
      node = tree.AddOutlineChild(parent, r);
      ++changes.moved;
    }
    rename(node, feed.title);
    const ChannelNode* n = tree.Node(node);
    if (n->info.allinfo != all || n->info.unreadinfo != unread) {
      TREE_INFO_OPMLSTRUCT r = n->info;
      r.allinfo = all;
      r.unreadinfo = unread;
      tree.SetRecord(node, r);
      counts.push_back({node, {"allinfo", "unreadinfo"}});
    }
  }
  if (!counts.empty()) tree.SaveRecordAttrs(counts);

  // What the server no longer has: channels first, then their folders.
  for (const auto& [lid, node] : channels) {
    if (tree.Exists(node) && tree.RemoveNode(node)) ++changes.removed;
  }
  for (const auto& [lid, node] : folders) {
    if (tree.Exists(node) && tree.RemoveNode(node)) ++changes.removed;
  }
  return changes;
}
