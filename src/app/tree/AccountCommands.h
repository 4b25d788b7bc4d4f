// What the channel tree's commands do in the folders of online accounts: the
// server keeps an account's folders, so moves into, out of and within them
// are refused, and deleting an account channel unsubscribes on the server.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "core/channels/ChannelTree.h"
#include "core/sync/AccountSettings.h"
#include "core/sync/AccountTree.h"

// The settings of the account with this key in the accounts file.
std::optional<AccountSettings> FindAccountSettings(const std::string& key);

// Why moving node into target is refused, in words; "" when it may be moved.
QString AccountMoveRefusal(const ChannelTree& tree, NodeId node, NodeId target);

// Why node cannot be deleted from the tree as a channel is (an account's own
// folder, or a folder of the server's categories); "" when it can.
QString AccountDeleteRefusal(const ChannelTree& tree, NodeId node);

// Unsubscribes from the server's feed on a worker thread; done runs on
// context's thread with the answer (not at all when context is gone first).
void UnsubscribeInBackground(QObject* context, const AccountSettings& account, long long feedId,
                             std::function<void(const SyncStatus&)> done);
