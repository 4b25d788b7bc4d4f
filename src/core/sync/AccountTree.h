// An online account in the channel tree: a top-level folder whose sub-folders
// and channels mirror the server's categories and feeds. The outlines are told
// apart by their type; an account channel's lid names the account and the
// server's feed id, and its stored feed is FeedsFolder() + lid + ".xml" like
// every channel's. Account channels are filled by the account's sync, never
// downloaded from their site (xmlUrl keeps the site's feed address for show).
#pragma once

#include <string>
#include <vector>

#include "core/base/Result.h"
#include "core/channels/ChannelTree.h"
#include "core/sync/SyncAccount.h"

inline constexpr const char* AccountFolderType = "sync-account";
inline constexpr const char* AccountCategoryType = "sync-category";
inline constexpr const char* AccountChannelType = "sync-feed";

// The lid of an account channel, and the feed id back (0 when lid is not one of
// that account's). accountKey is a short name of letters, digits and '-'.
std::string AccountChannelLid(const std::string& accountKey, long long feedId);
long long AccountFeedIdOfLid(const std::string& accountKey, const std::string& lid);
// FeedsFolder() + AccountChannelLid + ".xml".
std::string AccountFeedPath(const std::string& accountKey, long long feedId);

struct AccountTreeChanges {
  int added = 0;    // channels and folders made
  int removed = 0;  // channels and folders the server no longer has
  int moved = 0;    // channels now in another category
  int renamed = 0;  // captions the server changed
};

// Makes the account's folder (found by type and lid = accountKey; made as the
// last top-level node when missing, with caption title) mirror the server:
// one sub-folder per category, each feed in its category's folder (directly
// in the account's folder when it has none), counts from the stored feeds.
// Outlines outside the account's folder are not touched. Stops at the first
// edit the channel list cannot keep, with the reason.
Result<AccountTreeChanges> MirrorAccountTree(ChannelTree& tree, const std::string& accountKey, const std::string& title,
                                             const std::vector<RemoteCategory>& categories,
                                             const std::vector<RemoteFeed>& feeds);

// The account's folder, NoNode when the tree has none.
NodeId FindAccountFolder(const ChannelTree& tree, const std::string& accountKey);

// Where a node of the channel tree lies with respect to the online accounts.
struct AccountPlace {
  std::string accountKey;         // "" when the node is outside every account's folder
  NodeId accountFolder = NoNode;  // the account's top-level folder
  NodeId folder = NoNode;         // the account or category folder holding the node (the node itself when it is one)
  long long categoryId = 0;       // the server's category of folder; 0 for the account's own folder
  long long feedId = 0;           // the server's feed id when the node is an account channel
  bool Inside() const { return !accountKey.empty(); }
};
AccountPlace AccountPlaceOf(const ChannelTree& tree, NodeId node);

// The category id of a category folder's lid (0 when it is not one of that account's).
long long AccountCategoryIdOfLid(const std::string& accountKey, const std::string& lid);

// Whether moving node into target involves an account: a node inside an
// account's folder (or the folder itself), or a target inside one. The server
// keeps the account's folders, and its API cannot change the category of a
// feed, so such moves are refused.
bool MoveInvolvesAccount(const ChannelTree& tree, NodeId node, NodeId target);

// Removes the account's folder from the tree and the file, with the stored
// feeds of its channels and the account's own folder of files
// (AccountDataFolder). Nothing to remove is success.
Result<> RemoveAccountFromTree(ChannelTree& tree, const std::string& accountKey);

// Makes the account's (empty) folder with caption title when the tree has
// none, or gives an existing one the caption title. The account's sync fills it.
Result<> EnsureAccountFolder(ChannelTree& tree, const std::string& accountKey, const std::string& title);
