// Ties the online accounts to the window: their sync stage, whose workers
// wake the GUI thread to apply what they fetched, and the read marks the item
// lists and mark commands write into an account channel's stored feed, which
// go on to the server.
#pragma once

#include <QObject>
#include <memory>

#include "core/update/AccountSyncStage.h"

class QTimer;
class UpdateScheduler;

class TAccountGlue : public QObject {
  Q_OBJECT
 public:
  // Reads the user's accounts.
  explicit TAccountGlue(QObject* parent);
  ~TAccountGlue() override;

  AccountSyncStage& Stage() { return *stage_; }
  // The scheduler syncs accounts through this stage from now on.
  void Attach(UpdateScheduler& scheduler);
  // Applies the finished jobs (GUI thread).
  void Drain();
  // The window closes: a running sync or send gets up to CloseWaitMs to end
  // and is applied; what still runs then is cancelled (see AccountSyncStage::Close).
  void Close();
  static constexpr int CloseWaitMs = 5000;

 private:
  std::unique_ptr<AccountSyncStage> stage_;
  QTimer* drainTimer_ = nullptr;
};
