// The reader's context-menu entries the options dialog switches on (see
// ReaderMenuExt.h): save the current page, save the link under the pointer (on
// links only), and find the page's RSS links, which shows a selection page in a
// new reader tab and hands the chosen link over.
#pragma once

#include <QList>
#include <QUrl>
#include <functional>

#include "core/desktop/HandoffFile.h"

class QAction;
class QObject;
class TExploreFrame;

namespace ReaderMenuEntries {

struct Hooks {
  // A page or link to subscribe to (the program writes the hand-off file and
  // opens the new-channel wizard).
  std::function<void(const HandoffRecord&)> handOver;
  // Opens the address in a new reader tab and returns its frame.
  std::function<TExploreFrame*(const QUrl&)> openTab;
  // Closes a reader tab the program opened.
  std::function<void(TExploreFrame*)> closeTab;
};

// Registers the entries as a context-menu provider of every reader.
void Install(Hooks hooks);

// The entries for a menu over frame's page (link: the link under the pointer,
// empty when none), in the order of the entry file.
QList<QAction*> Actions(TExploreFrame* frame, const QUrl& link, QObject* parent);

// Collects the links of frame's page and opens the selection page in a new tab
// (a message when the page has no RSS link or the page cannot be written).
void FindRssLinks(TExploreFrame* frame);

// Watches a tab showing the selection page: OK on the page hands the chosen
// address over and closes the tab.
void WatchSelectionPage(TExploreFrame* frame);

}  // namespace ReaderMenuEntries
