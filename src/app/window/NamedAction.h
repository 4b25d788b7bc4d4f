// A window command: an action named as designed (the language file's key and
// the name the update glue and the tests find it by).
#pragma once

#include <QAction>

inline QAction* MakeNamedAction(const char* name, const QString& caption, QObject* owner) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QLatin1String(name));
  return a;
}
