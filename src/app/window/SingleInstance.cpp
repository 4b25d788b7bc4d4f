#include "app/window/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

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

bool TSingleInstance::SendToRunning(const QString& message, int timeoutMs) {
  QString path = QString::fromStdString(InstanceSocketPath());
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

bool TSingleInstance::Listen() {
  if (server_) return server_->isListening();
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a crashed run would refuse the listen; we hold the lock,
  // so nobody else owns it.
  QLocalServer::removeServer(socketPath_);
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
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
