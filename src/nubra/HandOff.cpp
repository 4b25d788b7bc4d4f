#include "HandOff.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <exception>

#include "NubraPaths.h"
#include "core/desktop/InstanceProtocol.h"

namespace {
bool SendLine(const char* line) {
  // Never through a runtime folder that is not the user's own: its socket may
  // belong to someone else.
  if (!InstanceFolderUsable()) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(InstanceSocketPath()));
  if (!socket.waitForConnected(1000)) return false;
  socket.write(QByteArray(line) + '\n');
  bool ok = socket.waitForBytesWritten(1000);
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(500);
  return ok;
}
}  // namespace

bool ActivateRunningProgram() { return SendLine(ActivateMessage); }

HandoffResult HandOverToProgram(const HandoffRecord& record, const HandoffOptions& options) {
  // Only web addresses are handed over: the program is not even started for others.
  if (!HandoffAddressAllowed(record.url)) return HandoffResult::Refused;
  bool running = ActivateRunningProgram();
  if (!running) {
    QString program = options.program;
    if (program.isEmpty()) program = QString::fromStdString(FindProgramBesideLibrary("pelinor"));
    if (!program.isEmpty()) QProcess::startDetached(program, {});
    for (int i = 0; i < options.attempts && !running; ++i) {
      QCoreApplication::processEvents();
      QThread::msleep(static_cast<unsigned long>(options.waitMs));
      // A first start records the install path only now.
      InitNubraPaths();
      running = ActivateRunningProgram();
    }
  }
  if (!running) return HandoffResult::NotRunning;
  if (!WriteHandoffFile(record)) return HandoffResult::FileFailed;
  return SendLine(HandoffReadyMessage) ? HandoffResult::Delivered : HandoffResult::NotRunning;
}
