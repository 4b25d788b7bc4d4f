// Helpers of the tests that talk to a running program: its window started the
// way the program starts it, and whether its instance socket answers.
#pragma once

#include <QLocalSocket>
#include <QTest>
#include <functional>

#include "app/window/MainForm.h"
#include "app/window/ProgramWiring.h"
#include "app/window/SingleInstance.h"
#include "core/desktop/InstanceProtocol.h"

namespace e2etest {

// Whether a program listens on the instance socket now.
inline bool ProgramAnswers() {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(InstanceSocketPath()));
  bool up = socket.waitForConnected(200);
  socket.abort();
  return up;
}

// Makes form the window of the running program that holds instance (locked by
// the caller): created, its dialogs wired, then whatever wire adds, shown.
// False when the window was not exposed.
inline bool StartRunningWindow(TSingleInstance& instance, TVuvEzedMainForm& form,
                               const std::function<void()>& wire = {}) {
  form.AttachInstance(&instance);
  form.FormCreate();
  WireProgramDialogs(&form);
  if (wire) wire();
  form.show();
  return QTest::qWaitForWindowExposed(&form);
}

}  // namespace e2etest
