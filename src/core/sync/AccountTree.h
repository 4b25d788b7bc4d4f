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
