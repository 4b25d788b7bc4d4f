// One running program per user and install: a lock file taken at start and a
// local socket, listening from the window's first show, through which a second
// start and the hand-off tool talk to the running program.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit TSingleInstance(QObject* parent = nullptr);
  ~TSingleInstance() override;

  // Takes the per-user lock; false when another instance holds it.
  bool TryLock();
  // Takes the lock on the data folder; false when another program holds it,
  // with holder describing it (process id and host).
  bool TryLockData(QString* holder = nullptr);
  // Sends one message line to the running program, retrying while it is still
  // starting (for up to timeoutMs). True when it was delivered. Nothing is sent
  // when the runtime folder is not the user's own.
  static bool SendToRunning(const QString& message, int timeoutMs = 5000);
  // The same to the socket the program holding the data lock noted (it may use
  // another runtime folder); only to a socket in a folder of the user's own.
  static bool SendToDataHolder(const QString& message, int timeoutMs = 2000);
  // Starts listening (the first show of the window). False when the socket
  // cannot be created.
  bool Listen();
  bool IsListening() const;
  QString SocketPath() const { return socketPath_; }

 signals:
  void ActivateRequested();
  void HandoffFileReady();
  // Any other message line (kept for later message codes).
  void MessageReceived(const QString& message);

 private:
  void OnNewConnection();
  // Emits the signals of the message lines one connection sent.
  void Dispatch(const QStringList& lines);
  QString socketPath_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLockFile> dataLock_;
  QLocalServer* server_ = nullptr;
};
