/*
 * Decides which tree commands an online account's folders allow, and unsubscribes without blocking
 * the caller. The refusals return a message to show, or an empty string when the command may go
 * on, so a caller tests for empty before it acts.
 */
#include "app/tree/AccountCommands.h"

#include <QThread>
#include <memory>

#include "core/settings/Language.h"
#include "core/sync/TtrssAccount.h"

namespace {
QString Text(const char* key, const char* fallback) { return QString::fromStdString(Tr("ReadMain", key, fallback)); }
}  // namespace

std::optional<AccountSettings> FindAccountSettings(const std::string& key) {
  for (AccountSettings& a : LoadAccounts())
    if (a.key == key) return std::move(a);
  return std::nullopt;
}

QString AccountMoveRefusal(const ChannelTree& tree, NodeId node, NodeId target) {
  if (!MoveInvolvesAccount(tree, node, target)) return {};
  return Text("AccountMoveMsg",
              "无法移动：在线账户的文件夹由服务器管理，服务器不允许更改频道所在的分类。"
              "请在服务器上移动该频道，下次同步时这里会随之改变。");
}

QString AccountDeleteRefusal(const ChannelTree& tree, NodeId node) {
  AccountPlace place = AccountPlaceOf(tree, node);
  // A feed id above 0 marks a channel of the account, which may be deleted; only its folders are
  // refused below.
  if (!place.Inside() || place.feedId > 0) return {};
  if (node == place.accountFolder)
    return Text("AccountFolderDeleteMsg", "这是在线账户的文件夹。要删除它，请在“配置”的“在线账户”页中删除该账户。");
  const ChannelNode* n = tree.Node(node);
  if (n && n->hasRecord && n->info.type == AccountCategoryType)
    return Text("AccountCategoryDeleteMsg", "这是服务器上的分类，只能在服务器上删除。");
  return {};
}

void UnsubscribeInBackground(QObject* context, const AccountSettings& account, long long feedId,
                             std::function<void(const SyncStatus&)> done) {
  // Shared by both threads without a lock: the worker writes it before finished is emitted, and
  // done reads it afterwards.
  auto status = std::make_shared<SyncStatus>();
  // The configuration is copied into the thread, so account need not outlive this call.
  QThread* worker = QThread::create([config = AccountConfigOf(account), feedId, status] {
    TtrssAccount server(config);
    *status = server.Unsubscribe(feedId);
  });
  QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  QObject::connect(worker, &QThread::finished, context, [status, done = std::move(done)] { done(*status); });
  // Started after the connections are made, so that a quick finish cannot be missed.
  worker->start();
}
