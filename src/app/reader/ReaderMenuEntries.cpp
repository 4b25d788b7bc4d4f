/*
 * Builds the reader's extra context-menu actions from the entry file and carries out their clicks.
 * Install stores the program's hooks and registers Actions as the provider; Actions turns the
 * entries into QActions whose clicks end in HandOver or FindRssLinks. FindRssLinks runs a script
 * in the page, writes the links it returns into a temporary selection page and opens that through
 * openTab. WatchSelectionPage then waits for the tab's address to gain a fragment naming the
 * chosen link. The hooks live in one static object, so until Install has run a click hands nothing
 * over.
 */
#include "app/reader/ReaderMenuEntries.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/reader/ExploreFram.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/PrivateFiles.h"
#include "core/net/FeedDiscovery.h"
#include "core/reader/ReaderMenuExt.h"
#include "core/reader/RssLinkPage.h"

namespace ReaderMenuEntries {
namespace {
// A function-local static is built on first use, so the hooks exist whatever the order in which
// other static objects are initialised.
Hooks& Installed() {
  static Hooks hooks;
  return hooks;
}

void Alert(TExploreFrame* frame, const QString& text) {
  QMessageBox::information(frame ? frame->window() : nullptr, "Pelinor", text);
}

// Without a hook the record is dropped; calling an empty std::function would throw.
void HandOver(const HandoffRecord& record) {
  if (Installed().handOver) Installed().handOver(record);
}

// Every link of the document in document order ("links": [address, inner
// text]) and every <link> element ("announced": [rel, type, address, title]);
// the addresses as the page resolved them.
const char* const CollectLinks =
    "(function(){var r=[];var a=document.links;"
    "for(var i=0;i<a.length;i++){r.push([String(a[i].href||''),String(a[i].innerText||'')]);}"
    "var f=[];var l=document.getElementsByTagName('link');"
    "for(var j=0;j<l.length;j++){f.push([String(l[j].rel||''),String(l[j].type||''),String(l[j].href||''),"
    "String(l[j].title||'')]);}"
    "return JSON.stringify({links:r,announced:f});})()";
}  // namespace

void Install(Hooks hooks) {
  // A repeated call swaps the hooks but does not register the provider a second time.
  Installed() = std::move(hooks);
  static bool registered = false;
  if (registered) return;
  registered = true;
  TExploreFrame::AddContextMenuProvider(&Actions);
}

QList<QAction*> Actions(TExploreFrame* frame, const QUrl& link, QObject* parent) {
  QList<QAction*> out;
  // An action belongs to parent and may outlive the frame. The QPointer turns null when the frame
  // is destroyed, and the clicks test it.
  QPointer<TExploreFrame> reader(frame);
  for (const ReaderMenuEntry& e : ReadReaderMenuEntries()) {
    int action = e.Action();
    if ((e.contexts & MenuExtContextLinks) && link.isEmpty()) continue;
    auto* a = new QAction(QString::fromStdString(e.caption), parent);
    a->setObjectName(QString("MenuExt%1").arg(action));
    switch (action) {
      case MenuExtSavePage:
        QObject::connect(a, &QAction::triggered, a, [reader] {
          if (!reader) return;
          // An item page hands over the item's link, not the page written for it.
          HandOver({reader->ShownTitle().toStdString(), reader->ShownAddress().toStdString(), HandoffKindPage});
        });
        break;
      case MenuExtSaveLink:
        // Needed besides the context test above: an entry whose contexts lack the link bit gets
        // this far even when no link is under the pointer.
        if (link.isEmpty()) {
          delete a;
          continue;
        }
        // The link's text is its title; a link without text (a picture) goes by its address.
        QObject::connect(a, &QAction::triggered, a,
                         [link, text = frame ? frame->ContextLinkText.simplified() : QString()] {
                           std::string address = link.toString().toStdString();
                           HandOver({text.isEmpty() ? address : text.toStdString(), address, HandoffKindLink});
                         });
        break;
      case MenuExtFindRssLinks:
        QObject::connect(a, &QAction::triggered, a, [reader] {
          if (reader) FindRssLinks(reader);
        });
        break;
      default:
        // The action already has a parent, so without the delete it would stay behind as an unused
        // child of the menu.
        delete a;
        continue;
    }
    out << a;
  }
  return out;
}

void FindRssLinks(TExploreFrame* frame) {
  QPointer<TExploreFrame> reader(frame);
  // The script runs in a world of its own: it sees the page's document but not the page's script
  // variables. The answer comes back later, hence the QPointer; frame itself must not be null
  // here.
  frame->view()->page()->runJavaScript(
      CollectLinks, QWebEngineScript::ApplicationWorld, [reader](const QVariant& result) {
        if (!reader) return;
        // An answer that is not a JSON object parses to an empty one, which leaves both lists
        // empty.
        QJsonObject collected = QJsonDocument::fromJson(result.toString().toUtf8()).object();
        std::vector<PageLink> links;
        for (const QJsonValue& v : collected.value("links").toArray()) {
          QJsonArray pair = v.toArray();
          links.push_back({pair.at(0).toString().toStdString(), pair.at(1).toString().toStdString()});
        }
        // The feeds the page announces come first.
        std::vector<PageLink> announced;
        for (const QJsonValue& v : collected.value("announced").toArray()) {
          QJsonArray link = v.toArray();
          // Items 0 and 1 (rel and type) decide whether the element counts as a feed; items 2 and
          // 3 become its address and title.
          if (AnnouncesFeed(link.at(0).toString().toStdString(), link.at(1).toString().toStdString()))
            announced.push_back(
                {link.at(2).toString().toStdString(), link.at(3).toString().simplified().toStdString()});
        }
        std::string page = BuildRssLinkPage(links, announced);
        if (page.empty()) {
          Alert(reader, "Didn't found any RSS link in this page!");
          return;
        }
        // A new file of its own each time; the previous one goes.
        static std::string last;
        if (!last.empty()) RemoveFile(last);
        // Cleared before the new file is made, so that a failed creation does not leave the name
        // of a removed file here.
        last.clear();
        std::string path;
        if (!CreateUniqueFile(GetTempFolder(), RssLinkPageFilePrefix, ".htm", page, path)) {
          Alert(reader, "Pelinor Can't create a temp file! please reset the IE Options.");
          return;
        }
        last = path;
        // Without the hook the file stays on disk until the next search removes it through last.
        if (!Installed().openTab) return;
        if (TExploreFrame* tab = Installed().openTab(QUrl::fromLocalFile(QString::fromStdString(path))))
          WatchSelectionPage(tab);
      });
}

void WatchSelectionPage(TExploreFrame* frame) {
  QPointer<TExploreFrame> reader(frame);
  QObject::connect(frame->view(), &QWebEngineView::urlChanged, frame, [reader](const QUrl& url) {
    // The fragment is taken still encoded so that it is decoded exactly once below: a%2520b
    // becomes a%20b, while a second decoding would turn it into a blank.
    QString fragment = url.fragment(QUrl::FullyEncoded);
    if (!reader || !fragment.startsWith(HandoffFragmentPrefix)) return;
    QString address = QUrl::fromPercentEncoding(fragment.mid(int(strlen(HandoffFragmentPrefix))).toUtf8());
    // A bare prefix carries no choice, so the tab stays open.
    if (address.isEmpty()) return;
    HandOver({RssLinkPageTitle, address.toStdString(), HandoffKindLink});
    if (Installed().closeTab) Installed().closeTab(reader);
  });
}

}  // namespace ReaderMenuEntries
