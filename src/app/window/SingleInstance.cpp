#include "app/window/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "core/base/FileIo.h"
#include "core/base/PrivateFiles.h"
#include "core/desktop/InstanceProtocol.h"

TSingleInstance::TSingleInstance(QObject* parent)
    : QObject(parent), socketPath_(QString::fromStdString(InstanceSocketPath())) {}

TSingleInstance::~TSingleInstance() {
  if (server_) server_->close();
}

bool TSingleInstance::TryLock() {
  lock_ = std::make_unique<QLockFile>(socketPath_ + ".lock");
  lock_->setStaleLockTime(0);  // only a dead owner makes the lock stale
  if (lock_->tryLock(0)) return true;
  lock_.reset();
  return false;
}

bool TSingleInstance::TryLockData(QString* holder) {
  dataLock_ = std::make_unique<QLockFile>(QString::fromStdString(DataLockPath()));
  dataLock_->setStaleLockTime(0);  // only a dead owner makes the lock stale
  if (dataLock_->tryLock(0)) return true;
  if (holder) {
    qint64 pid = 0;
    QString host, app;
    if (dataLock_->getLockInfo(&pid, &host, &app))
      *holder = QStringLiteral("%1 (pid %2, host %3)")
                    .arg(app.isEmpty() ? QStringLiteral("pelinor") : app)
                    .arg(pid)
                    .arg(host);
    else
      *holder = QString::fromStdString(DataLockPath());
  }
  dataLock_.reset();
  return false;
}

namespace {
bool SendTo(const QString& path, const QString& message, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  do {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(500)) {
      socket.write(message.toUtf8() + '\n');
      bool ok = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(500);
      return ok;
    }
    QThread::msleep(100);
  } while (!deadline.hasExpired());
  return false;
}
}  // namespace

bool TSingleInstance::SendToRunning(const QString& message, int timeoutMs) {
  if (!InstanceFolderUsable()) return false;
  return SendTo(QString::fromStdString(InstanceSocketPath()), message, timeoutMs);
}

bool TSingleInstance::SendToDataHolder(const QString& message, int timeoutMs) {
  std::string noted;
  if (!ReadFileBytes(DataSocketNotePath(), noted)) return false;
  while (!noted.empty() && (noted.back() == '\n' || noted.back() == '\r')) noted.pop_back();
  size_t slash = noted.find_last_of('/');
  // The noted socket must lie in a folder of the user's own.
  if (noted.empty() || noted.size() > 4096 || slash == std::string::npos || !IsPrivateFolder(noted.substr(0, slash)))
    return false;
  return SendTo(QString::fromStdString(noted), message, timeoutMs);
}

bool TSingleInstance::Listen() {
  if (server_) return server_->isListening();
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a crashed run would refuse the listen; we hold the lock,
  // so nobody else owns it.
  QLocalServer::removeServer(socketPath_);
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
  // A program started on the same data with another runtime folder finds us
  // here; noted before the socket answers, so whoever reaches the socket also
  // finds the note.
  if (dataLock_) WriteFileAtomic(DataSocketNotePath(), socketPath_.toStdString() + "\n");
  return server_->listen(socketPath_);
}

bool TSingleInstance::IsListening() const { return server_ && server_->isListening(); }

void TSingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      QStringList lines;
      while (socket->canReadLine()) {
        QString line = QString::fromUtf8(socket->readLine()).trimmed();
        if (line.size() <= 256) lines << line;
      }
      // A peer that never ends its line cannot make us buffer without bound.
      if (socket->bytesAvailable() > 4096) socket->abort();
      // Acted on from the event loop, not inside the socket's signal: a receiver
      // may run a modal dialog, during which the peer hangs up and the socket
      // is deleted.
      if (!lines.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, lines] { Dispatch(lines); }, Qt::QueuedConnection);
    });
  }
}

void TSingleInstance::Dispatch(const QStringList& lines) {
  for (const QString& line : lines) {
    if (line == QLatin1String(ActivateMessage))
      emit ActivateRequested();
    else if (line == QLatin1String(HandoffReadyMessage))
      emit HandoffFileReady();
    else if (!line.isEmpty())
      emit MessageReceived(line);
  }
}
