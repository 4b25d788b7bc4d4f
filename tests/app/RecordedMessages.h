// Records the language keys of the dialog message boxes instead of showing
// them; every question is answered yes. The hook is removed again when the
// record goes out of scope.
#pragma once

#include <QStringList>

#include "app/dialogs/DialogTexts.h"

struct Messages {
  QStringList keys;
  Messages() {
    SetDialogMessageHook([this](MessageKind, const QString& key, const QString&, const QString&) {
      keys << key;
      return true;
    });
  }
  ~Messages() { SetDialogMessageHook({}); }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
};
