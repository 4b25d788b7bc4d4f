// What the reader's parts of the main window (navigation bar, view styles,
// plug-ins, language menu) need from the window, given as functions so that
// they can be attached to the window without knowing its class.
#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <string>

class TExploreFrame;

struct ReaderWindowLinks {
  // The frame of the active reader tab, or nullptr.
  std::function<TExploreFrame*()> activeReader;
  // Opens a new reader tab on an address.
  std::function<TExploreFrame*(const QString& address)> openReaderTab;
  // Every open reader frame.
  std::function<QList<TExploreFrame*>()> readers;
  // The language file changed: open lists and the extended tree apply it.
  std::function<void(const std::string& languageFile)> languageChanged;
  // The language file in use (the window's LanguageFile), read and written.
  std::function<std::string()> languageFile;
  std::function<void(const std::string&)> setLanguageFile;
};

// Opens a folder or an address with the desktop; with PELINOR_NO_DESKTOP_SERVICES
// set (tests) it only records the request. Returns what it opened.
QString ReaderDesktopOpen(const QString& urlOrPath);
// The last request ReaderDesktopOpen received (for tests).
QString LastReaderDesktopRequest();
