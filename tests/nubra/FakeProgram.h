// Stands for the running program in the hand-off tests: listens on its local
// socket and keeps every line it is sent.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>

#include "core/desktop/InstanceProtocol.h"

class FakeProgram : public QObject {
 public:
  QStringList lines;
  bool Listen() {
    QLocalServer::removeServer(QString::fromStdString(InstanceSocketPath()));
    connect(&server_, &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* s = server_.nextPendingConnection()) {
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
          while (s->canReadLine()) lines << QString::fromUtf8(s->readLine()).trimmed();
        });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      }
    });
    return server_.listen(QString::fromStdString(InstanceSocketPath()));
  }

 private:
  QLocalServer server_;
};
