/*
 * Builds and edits the part of the channel tree that stands for an online account, and reads a
 * node's lid back into server ids. Outlines are matched by type and lid, never by caption, so a
 * renamed feed keeps its outline. MirrorAccountTree indexes what the account's folder holds,
 * strikes off each entry the server still lists, and removes what is left over. Nothing is
 * remembered between calls: the state is the caller's tree and the files on disk, and the stored
 * feeds must be up to date before mirroring because the counts are read from them.
 */
#include "core/sync/AccountTree.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/store/LocalFeedFile.h"
#include "core/sync/AccountSettings.h"

namespace {

// The "-c" keeps a category apart from a feed with the same number: for key "home", category 7 is
// "home-c7" and feed 7 is "home-f7".
std::string CategoryLid(const std::string& accountKey, long long categoryId) {
  return accountKey + "-c" + std::to_string(categoryId);
}

// Text and title both get the caption, the pair that the later caption checks compare.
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
  // Stops at the first node outside the subtree, which works because a subtree is one unbroken run
  // in tree order.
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
  // A lid that ends right after the prefix has no number and gives 0, like a lid of another
  // account.
  if (lid.compare(0, prefix.size(), prefix) != 0 || lid.size() == prefix.size()) return 0;
  char* end = nullptr;
  long long id = std::strtoll(lid.c_str() + prefix.size(), &end, 10);
  // The number must run to the end of the lid and be positive: with key "home", "home-f12" gives
  // 12, while "home-f12x" and "home-f0" give 0.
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

Result<AccountTreeChanges> MirrorAccountTree(ChannelTree& tree, const std::string& accountKey, const std::string& title,
                                             const std::vector<RemoteCategory>& categories,
                                             const std::vector<RemoteFeed>& feeds) {
  AccountTreeChanges changes;
  // Outlines are looked up by lid below, and one that was not loaded would count as missing and be
  // added a second time.
  tree.LoadAllFolders();
  NodeId account = FindAccountFolder(tree, accountKey);
  // The title is used only when the folder is made here; an existing folder keeps its caption,
  // which EnsureAccountFolder can change.
  if (account == NoNode) {
    Result<NodeId> made = tree.AddOutlineChild(tree.Root(), Record(title, AccountFolderType, accountKey));
    if (!made) return Fail(made.reason());
    account = made.value();
    ++changes.added;
  }
  auto rename = [&](NodeId n, const std::string& caption) -> Result<> {
    const ChannelNode* node = tree.Node(n);
    // No edit is made when both captions match already, so changes.renamed counts real changes
    // only.
    if (node->info.text == caption && node->info.title == caption) return {};
    if (Result<bool> set = tree.SetAttrs(n, {{"text", caption}, {"title", caption}}); !set.ok())
      return Fail(set.reason());
    ++changes.renamed;
    return {};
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
      Result<NodeId> made = tree.AddOutlineChild(account, Record(c.title, AccountCategoryType, lid));
      if (!made) return Fail(made.reason());
      folderOf[c.id] = made.value();
      ++changes.added;
    } else {
      folderOf[c.id] = f->second;
      if (Result<> renamed = rename(f->second, c.title); !renamed) return Fail(renamed.reason());
      // What stays in the map after the loop is what the server dropped. Each id is expected once
      // in the list, since a repeated one would no longer be found here and would be added again.
      folders.erase(f);
    }
  }

  std::vector<std::pair<NodeId, std::vector<std::string>>> counts;
  for (const RemoteFeed& feed : feeds) {
    std::string lid = AccountChannelLid(accountKey, feed.id);
    auto inFolder = folderOf.find(feed.categoryId);
    // A feed whose category is not in the list goes directly into the account's folder.
    NodeId parent = inFolder == folderOf.end() ? account : inFolder->second;
    std::string path = AccountFeedPath(accountKey, feed.id);
    // Counted from the stored file, not taken from feed.unread, so the tree shows what the reader
    // will find on opening the channel.
    std::string all = std::to_string(CountItems(path, false)), unread = std::to_string(CountItems(path, true));
    auto c = channels.find(lid);
    NodeId node;
    if (c == channels.end()) {
      TREE_INFO_OPMLSTRUCT r = Record(feed.title, AccountChannelType, lid);
      r.xmlUrl = feed.url;
      r.allinfo = all;
      r.unreadinfo = unread;
      if (Result<NodeId> made = tree.AddOutlineChild(parent, r); !made) return Fail(made.reason());
      ++changes.added;
      // A new outline already carries its caption and counts, so the steps below are for existing
      // ones.
      continue;
    }
    node = c->second;
    channels.erase(c);
    if (tree.Parent(node) != parent) {
      // Another category on the server: the same outline, in its new folder.
      TREE_INFO_OPMLSTRUCT r = tree.Node(node)->info;
      if (Result<bool> removed = tree.RemoveNode(node); !removed.ok()) return Fail(removed.reason());
      Result<NodeId> made = tree.AddOutlineChild(parent, r);
      if (!made) return Fail(made.reason());
      node = made.value();
      ++changes.moved;
    }
    if (Result<> renamed = rename(node, feed.title); !renamed) return Fail(renamed.reason());
    const ChannelNode* n = tree.Node(node);
    if (n->info.allinfo != all || n->info.unreadinfo != unread) {
      TREE_INFO_OPMLSTRUCT r = n->info;
      r.allinfo = all;
      r.unreadinfo = unread;
      tree.SetRecord(node, r);
      // Only the channels whose counts differ are gathered, and they are saved together in one
      // call after the loop.
      counts.push_back({node, {"allinfo", "unreadinfo"}});
    }
  }
  if (!counts.empty()) {
    if (Result<size_t> saved = tree.SaveRecordAttrs(counts); !saved) return Fail(saved.reason());
  }

  // What the server no longer has: channels first, then their folders.
  for (const auto* gone : {&channels, &folders}) {
    for (const auto& [lid, node] : *gone) {
      // A node may have gone already along with a folder removed before it. Channels that changed
      // category left their old folder in the loop above: if feed 12 moved from category 3 to 4
      // and 3 was deleted, removing folder 3 does not take feed 12 with it.
      if (!tree.Exists(node)) continue;
      Result<bool> removed = tree.RemoveNode(node);
      if (!removed.ok()) return Fail(removed.reason());
      if (removed.value()) ++changes.removed;
    }
  }
  return changes;
}

long long AccountCategoryIdOfLid(const std::string& accountKey, const std::string& lid) {
  const std::string prefix = accountKey + "-c";
  if (lid.compare(0, prefix.size(), prefix) != 0 || lid.size() == prefix.size()) return 0;
  char* end = nullptr;
  long long id = std::strtoll(lid.c_str() + prefix.size(), &end, 10);
  return end && *end == '\0' && id > 0 ? id : 0;
}

AccountPlace AccountPlaceOf(const ChannelTree& tree, NodeId node) {
  AccountPlace place;
  // The account's folder is the top-level node above node.
  NodeId top = node;
  while (top != NoNode && tree.Parent(top) != NoNode && tree.Parent(top) != tree.Root()) top = tree.Parent(top);
  const ChannelNode* topNode = tree.Node(top);
  // For the root, an unknown node or a top-level node that is no account, the place stays empty
  // and Inside() is false.
  if (!topNode || top == tree.Root() || !topNode->hasRecord || topNode->info.type != AccountFolderType ||
      topNode->info.lid.empty())
    return place;
  place.accountKey = topNode->info.lid;
  place.accountFolder = top;
  // Climbs from the node to the nearest category folder. Channel "home-f12" in "home-c3" gives
  // feedId 12, then categoryId 3 from its parent; directly under the account the loop ends at top
  // and categoryId stays 0.
  for (NodeId n = node; n != NoNode; n = tree.Parent(n)) {
    const ChannelNode* at = tree.Node(n);
    if (!at || !at->hasRecord) continue;
    if (at->info.type == AccountChannelType && n == node)
      place.feedId = AccountFeedIdOfLid(place.accountKey, at->info.lid);
    if (at->info.type == AccountCategoryType) {
      place.folder = n;
      place.categoryId = AccountCategoryIdOfLid(place.accountKey, at->info.lid);
      return place;
    }
    if (n == top) break;
  }
  place.folder = top;
  return place;
}

bool MoveInvolvesAccount(const ChannelTree& tree, NodeId node, NodeId target) {
  return AccountPlaceOf(tree, node).Inside() || AccountPlaceOf(tree, target).Inside();
}

Result<> RemoveAccountFromTree(ChannelTree& tree, const std::string& accountKey) {
  tree.LoadAllFolders();
  NodeId folder = FindAccountFolder(tree, accountKey);
  if (folder != NoNode) {
    // The paths are gathered while the nodes still exist, as their lids cannot be read after the
    // removal.
    std::vector<std::string> stored;
    for (NodeId n : Below(tree, folder)) {
      const ChannelNode* node = tree.Node(n);
      if (node && node->hasRecord && node->info.type == AccountChannelType && !node->info.lid.empty())
        stored.push_back(FeedsFolder() + node->info.lid + ".xml");
    }
    // The outline goes first: when the list cannot be written, nothing is lost.
    if (Result<bool> removed = tree.RemoveNode(folder); !removed.ok()) return Fail(removed.reason());
    for (const std::string& path : stored) RemoveFile(path);
  }
  std::error_code ec;
  // Runs even when the tree has no such folder, so a repeated call can still clear the account's
  // files; a path that does not exist is not an error for remove_all.
  std::filesystem::remove_all(AccountDataFolder(accountKey), ec);
  if (ec) return Fail(AccountDataFolder(accountKey) + ": " + ec.message());
  return {};
}

Result<> EnsureAccountFolder(ChannelTree& tree, const std::string& accountKey, const std::string& title) {
  // Only top-level nodes are searched, by the same type and lid that MirrorAccountTree uses, so
  // the sync later fills this folder instead of making another.
  NodeId folder = FindAccountFolder(tree, accountKey);
  if (folder == NoNode) {
    Result<NodeId> made = tree.AddOutlineChild(tree.Root(), Record(title, AccountFolderType, accountKey));
    if (!made) return Fail(made.reason());
    return {};
  }
  const ChannelNode* node = tree.Node(folder);
  if (node->info.text == title && node->info.title == title) return {};
  if (Result<bool> set = tree.SetAttrs(folder, {{"text", title}, {"title", title}}); !set.ok())
    return Fail(set.reason());
  return {};
}
