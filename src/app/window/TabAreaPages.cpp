// List tabs, reader tabs and the notices of lists and readers.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QWebEngineView>

#include "app/dialogs/DialogTexts.h"
#include "app/lists/ListViewFram.h"
#include "app/reader/ExploreFram.h"
#include "app/reader/ViewStyles.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/update/UpdateGlue.h"
#include "app/window/AppImages.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
#include "app/window/StatusPanel.h"
#include "app/window/TabArea.h"
#include "core/base/Paths.h"
#include "core/formats/HtmlText.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/XmlFile.h"

namespace {

// A reader tab whose caption is an item's title keeps it; any other reader tab
// takes the title of the page it shows.
constexpr const char* ItemCaptionProperty = "ItemCaption";
void MarkItemCaption(QWidget* frame) { frame->setProperty(ItemCaptionProperty, true); }
bool HasItemCaption(const QWidget* frame) { return frame->property(ItemCaptionProperty).toBool(); }

// The empty list shown when no channel is open is known by this mark, not by
// its caption: a channel may well be called "blank".
constexpr const char* PlaceholderProperty = "ListPlaceholder";
bool IsPlaceholder(const QWidget* frame) { return frame && frame->property(PlaceholderProperty).toBool(); }

// Suspends drawing of a widget for the life of the object.
class UpdatesOff {
 public:
  explicit UpdatesOff(QWidget* w) : w_(w), was_(w->updatesEnabled()) { w_->setUpdatesEnabled(false); }
  ~UpdatesOff() { w_->setUpdatesEnabled(was_); }

 private:
  QWidget* w_;
  bool was_;
};

// The picture of a bin's or watch's list by its file's extension.
QIcon ExtendedIcon(const QString& file) {
  return AppImages::ChannelImage(file.endsWith(QLatin1String(".wah"), Qt::CaseInsensitive) ? AppImages::PicWatch
                                                                                           : AppImages::PicNewsBin);
}

// A channel's name as the tree shows it (its title or address when it has none).
QString ChannelCaption(const ChannelTree* tree, quint64 nodeId) {
  const ChannelNode* node = tree->Node(nodeId);
  if (!node) return QString();
  for (const std::string* s : {&node->info.text, &node->info.title, &node->info.xmlUrl})
    if (!QString::fromStdString(*s).trimmed().isEmpty()) return QString::fromStdString(*s);
  return QString();
}
}  // namespace

QString TTabArea::CutCaption(const QString& text) {
  bool ok = false;
  int n = QString::fromStdString(Setting(Key::ChannelViewTitleLength)).toInt(&ok);
  // A caption shows at least MinCaptionLength characters: fewer say too little
  // to tell tabs apart.
  if (!ok || n < MinCaptionLength) n = MinCaptionLength;
  // Stored titles end with the space the feed rewrite puts before "]]>": a
  // caption shows the title without surrounding white space. Cut by characters,
  // not bytes or UTF-16 units; a cut caption ends with an ellipsis (the tab's
  // hint has the whole title).
  const QString shown = text.trimmed();
  QList<uint> chars = shown.toUcs4();
  if (chars.size() <= n) return shown;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), n) + QChar(0x2026);
}

TListViewFrame* TTabArea::NewListFrame(int treeKind) {
  ++listTabCount_;
  auto* frame = new TListViewFrame(listPages_);
  frame->setObjectName(QStringLiteral("RSS20_ListViewFrame%1").arg(listTabCount_));
  frame->setProperty("TabSheetName", QStringLiteral("ListViewPage%1").arg(listTabCount_));
  frame->TreeKind = treeKind;
  int index = listPages_->addTab(frame, AppImages::ChannelImage(AppImages::PicBlank), QStringLiteral("blank"));
  listPages_->SetTabHint(index, QString());
  connect(frame, &TListViewFrame::Notice, this, &TTabArea::DispatchNotice);
  emit form_.ListFrameCreated(frame);
  return frame;
}

void TTabArea::RemoveListTab(int index) {
  QWidget* w = listPages_->widget(index);
  listPages_->removeTab(index);
  delete w;
}

void TTabArea::EnsureListTab() {
  if (!form_.IsClosing() && listPages_->count() == 0) OpenListTab(TREE_KIND_CHANNEL, QString());
}

TListViewFrame* TTabArea::OpenListTab(int treeKind, const QString& feedFile, quint64 nodeId) {
  if (form_.IsClosing()) return nullptr;
  UpdatesOff off(&form_);
  // Whatever the outcome, the strip shows unless only the empty list is left.
  struct StripUpdate {
    TPageControl* pages;
    ~StripUpdate() { pages->UpdateStrip(); }
  } stripUpdate{listPages_};
  quint64 selected = treeKind == TREE_KIND_CHANNEL ? form_.Tree().SelectedNodeId() : nodeId;
  // 1. The node's own tab when it has one.
  if (!feedFile.isEmpty() && selected != 0)
    for (int i = 0; i < listPages_->count(); ++i) {
      auto* f = qobject_cast<TListViewFrame*>(listPages_->widget(i));
      if (f && f->TreeItemId == selected && f->TreeKind == treeKind) {
        listPages_->setCurrentIndex(i);
        return f;
      }
    }
  // 2. The placeholder goes.
  if (listPages_->count() > 0 && IsPlaceholder(listPages_->widget(0))) RemoveListTab(0);
  // 3. The new tab.
  TListViewFrame* frame = NewListFrame(treeKind);
  int index = listPages_->indexOf(frame);
  if (feedFile.isEmpty()) {
    frame->TreeItemId = 0;
    frame->setProperty(PlaceholderProperty, true);
    listPages_->setCurrentIndex(index);
    listPages_->UpdateStrip();
    return frame;
  }
  frame->TreeItemId = selected;
  // Until a stored feed gives its title, the tab carries the node's name: a
  // channel never downloaded shows an empty list under its own name.
  QString caption = QFileInfo(feedFile).completeBaseName();
  if (treeKind == TREE_KIND_CHANNEL) {
    caption = ChannelCaption(form_.TreeModel()->Tree(), selected);
    listPages_->setTabIcon(index, form_.TreeModel()->IconOf(selected));
  }
  listPages_->setTabText(index, CutCaption(caption));
  listPages_->SetTabHint(index, caption);
  std::string path = feedFile.toStdString();
  if (!QFileInfo::exists(feedFile) && QString::fromStdString(Setting(Key::GetNewWhileNoneFile)).toUpper() == "Y" &&
      treeKind == TREE_KIND_CHANNEL) {
    frame->ShowDownloading();
    listPages_->setTabIcon(index, AppImages::ChannelImage(AppImages::PicDownloading));
    listPages_->setCurrentIndex(index);
    form_.Updates()->Scheduler().StartChannelUpdate(selected);
    WaitForDownload();
    if (form_.IsClosing()) return nullptr;
    index = listPages_->indexOf(frame);
    if (index < 0) {  // the failed download closed the tab
      EnsureListTab();
      return nullptr;
    }
  }
  if (QFileInfo::exists(feedFile)) {
    FeedRootInfo root = TListViewFrame::ReadRoot(path);
    if (root.version == 0 && treeKind == TREE_KIND_EXTENDED) {
      // A damaged bin or watch file: an empty list under its name, the file as it is.
      frame->FeedFile = feedFile;
      index = listPages_->indexOf(frame);
      QString name = QFileInfo(feedFile).completeBaseName();
      listPages_->setTabText(index, CutCaption(name));
      listPages_->SetTabHint(index, feedFile);
      listPages_->setCurrentIndex(index);
      listPages_->setTabIcon(index, ExtendedIcon(feedFile));
      DialogText t =
          LookupDialogText("ReadMain", "Extended_ItemFileErrorMsg",
                           "剪报室或监视室的文件不是有效的 XML 文件，按空列表显示，文件未作改动：", "文件错误");
      form_.ShowInfoBox(t.hint, t.caption + "\n" + QDir::toNativeSeparators(feedFile), true);
      return frame;
    }
    if (root.version == 0) {
      RemoveListTab(listPages_->indexOf(frame));
      EnsureListTab();
      return nullptr;
    }
    if (root.isRss2) {
      QString title = frame->LoadChannel(feedFile);
      if (title.isEmpty()) {
        RemoveListTab(listPages_->indexOf(frame));
        EnsureListTab();
        return nullptr;
      }
      index = listPages_->indexOf(frame);
      listPages_->setTabText(index, CutCaption(title));
      listPages_->SetTabHint(index, title);
      QIcon icon = treeKind == TREE_KIND_CHANNEL ? form_.TreeModel()->IconOf(selected) : ExtendedIcon(feedFile);
      listPages_->setTabIcon(index, icon);
    }
  }
  listPages_->setCurrentIndex(listPages_->indexOf(frame));
  return frame;
}

void TTabArea::WaitForDownload() {
  // Keeps the window alive while the channel downloads; timers and notices run.
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(20);
  connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
    if (form_.IsClosing() || form_.Updates()->Scheduler().RunningUpdates() == 0 ||
        form_.Updates()->Scheduler().StopRequested())
      loop.quit();
  });
  poll.start();
  loop.exec();
}

TExploreFrame* TTabArea::NewReaderFrame(int picture) {
  ++readerTabCount_;
  auto* frame = new TExploreFrame(readerPages_);
  frame->setObjectName(QStringLiteral("Channel_ExploreFrame%1").arg(readerTabCount_));
  frame->setProperty("TabSheetName", QStringLiteral("ExploreFrame%1").arg(readerTabCount_));
  int index = readerPages_->addTab(frame, AppImages::ChannelImage(picture), QStringLiteral("about:blank"));
  readerPages_->SetTabHint(index, QString());
  // A reader that has not started its browser stands in for an empty pane.
  connect(frame, &TExploreFrame::ViewCreated, readerPages_, &TPageControl::UpdateStrip);
  readerPages_->UpdateStrip();
  connect(frame, &TExploreFrame::ReaderStateChanged, this, &TTabArea::HandleReaderState);
  emit form_.ReaderCreated(frame);
  return frame;
}

void TTabArea::RemoveReaderTab(int index) {
  QWidget* w = readerPages_->widget(index);
  readerPages_->removeTab(index);
  delete w;
}

int TTabArea::ReaderIndexOfNode(int treeKind, quint64 nodeId) const {
  for (int i = 0; i < readerPages_->count(); ++i) {
    auto* f = qobject_cast<TExploreFrame*>(readerPages_->widget(i));
    // A tab of no node is free for any item of no node; otherwise tree and
    // node must both match (the two trees number their nodes alike).
    if (f && f->TreeItemId == nodeId && (nodeId == 0 || f->TreeKind == treeKind)) return i;
  }
  return -1;
}

TExploreFrame* TTabArea::ShowItemInReader(const ITEM_NOTICE_STRUCT& record) {
  if (form_.IsClosing()) return nullptr;
  UpdatesOff off(&form_);
  QString title = QString::fromStdString(ItemTitleText(record.title));
  int found = ReaderIndexOfNode(record.treeKind, record.treeItemId);
  if (found >= 0) {
    auto* frame = qobject_cast<TExploreFrame*>(readerPages_->widget(found));
    if (title.isEmpty()) return frame;
    readerPages_->setCurrentIndex(found);
    readerPages_->setTabText(found, CutCaption(title));
    readerPages_->SetTabHint(found, title);
    MarkItemCaption(frame);
    frame->Stop();
    ShowItem(frame, record);
    return frame;
  }
  if (readerPages_->count() > 0 && readerPages_->tabText(0) == QLatin1String("about:blank")) {
    auto* first = qobject_cast<TExploreFrame*>(readerPages_->widget(0));
    // Only the untouched page is replaced, never a tab of another node.
    if (first && first->TreeItemId == 0) RemoveReaderTab(0);
  }
  int picture = AppImages::PicBlank;
  bool hasNode = record.treeKind == TREE_KIND_CHANNEL && form_.TreeModel()->Tree()->Exists(record.treeItemId);
  TExploreFrame* frame = NewReaderFrame(picture);
  int index = readerPages_->indexOf(frame);
  if (hasNode) readerPages_->setTabIcon(index, form_.TreeModel()->IconOf(record.treeItemId));
  frame->TreeItemId = record.treeItemId;
  frame->TreeKind = record.treeKind;
  if (!title.isEmpty()) {
    readerPages_->setTabText(index, CutCaption(title));
    readerPages_->SetTabHint(index, title);
    MarkItemCaption(frame);
  }
  ShowItem(frame, record);
  readerPages_->setCurrentIndex(index);
  readerPages_->UpdateStrip();
  return frame;
}

TExploreFrame* TTabArea::OpenReaderTab(const QString& address) {
  if (form_.IsClosing()) return nullptr;
  bool first = readerPages_->count() == 0;
  TExploreFrame* frame = NewReaderFrame(AppImages::PicBlank);
  if (first || SettingIsYes(Key::ShowNewExpOnFront)) readerPages_->setCurrentWidget(frame);
  if (address != QLatin1String("about:blank")) frame->Navigate(address);
  return frame;
}

QList<TExploreFrame*> TTabArea::Readers() const {
  QList<TExploreFrame*> out;
  for (int i = 0; i < readerPages_->count(); ++i)
    if (auto* f = qobject_cast<TExploreFrame*>(readerPages_->widget(i))) out << f;
  return out;
}

QList<TListViewFrame*> TTabArea::ListFrames() const {
  QList<TListViewFrame*> out;
  for (int i = 0; i < listPages_->count(); ++i)
    if (auto* f = qobject_cast<TListViewFrame*>(listPages_->widget(i))) out << f;
  return out;
}

TExploreFrame* TTabArea::ActiveReader() const { return qobject_cast<TExploreFrame*>(readerPages_->currentWidget()); }

TListViewFrame* TTabArea::ActiveList() const { return qobject_cast<TListViewFrame*>(listPages_->currentWidget()); }

TListViewFrame* TTabArea::ListFrameOfNode(quint64 nodeId) const {
  for (int i = 0; i < listPages_->count(); ++i) {
    auto* f = qobject_cast<TListViewFrame*>(listPages_->widget(i));
    if (f && f->TreeItemId == nodeId && f->TreeKind == TREE_KIND_CHANNEL) return f;
  }
  return nullptr;
}

void TTabArea::ReloadListTabOfNode(quint64 nodeId) {
  for (int i = 0; i < listPages_->count(); ++i) {
    auto* f = qobject_cast<TListViewFrame*>(listPages_->widget(i));
    if (f && f->TreeItemId == nodeId) {
      f->Reload();
      return;
    }
  }
}

void TTabArea::CloseCurrentChannelPageMenuClick() {
  int index = listPages_->currentIndex();
  if (index >= 0 && qobject_cast<TListViewFrame*>(listPages_->widget(index))) {
    UpdatesOff off(&form_);
    RemoveListTab(index);
  }
  EnsureListTab();
}

void TTabArea::CloseAllChannelPageMenuClick() {
  for (int n = listPages_->count(); n > 0; --n) CloseCurrentChannelPageMenuClick();
}

void TTabArea::CloseCurrentExplorePageMenuClick() {
  int index = readerPages_->currentIndex();
  if (index >= 0 && qobject_cast<TExploreFrame*>(readerPages_->widget(index))) {
    UpdatesOff off(&form_);
    RemoveReaderTab(index);
  }
  if (!form_.IsClosing() && readerPages_->count() == 0) ShowItemInReader(ITEM_NOTICE_STRUCT{});
}

void TTabArea::CloseAllExplorePageMenuClick() {
  for (int n = readerPages_->count(); n > 0; --n) CloseCurrentExplorePageMenuClick();
}

void TTabArea::ListStripDoubleClick() {
  if (form_.IsClosing()) return;
  int index = listPages_->currentIndex();
  if (index >= 0) RemoveListTab(index);
  EnsureListTab();
}

void TTabArea::ExploreStripDoubleClick() {
  if (form_.IsClosing()) return;
  int index = readerPages_->currentIndex();
  if (index >= 0) RemoveReaderTab(index);
  if (readerPages_->count() == 0) OpenReaderTab(QStringLiteral("about:blank"));
}

void TTabArea::ExplorePageControlChange(int index) {
  if (form_.IsClosing() || index < 0) return;
  auto* frame = qobject_cast<TExploreFrame*>(readerPages_->widget(index));
  if (!frame) return;
  QString url = frame->CurrentUrl;
  if (!url.isEmpty() && url != QLatin1String("about:blank")) addressBox_->setEditText(url);
}

void TTabArea::FilterBtnClick() {
  if (TListViewFrame* list = ActiveList()) list->FilterMenuClick();
}

void TTabArea::DispatchNotice(int code, const ITEM_NOTICE_STRUCT& record) {
  if (form_.IsClosing()) return;
  switch (code) {
    case NOTICE_SELECT_ITEM:
      ShowItemInReader(record);
      break;
    case NOTICE_OPEN_NEW_TAB: {
      ITEM_NOTICE_STRUCT r = record;
      r.treeItemId = 0;
      ShowItemInReader(r);
      break;
    }
    case NOTICE_SHOW_FEED: {
      int found = ReaderIndexOfNode(record.treeKind, record.treeItemId);
      if (found < 0) {
        OpenReaderTab(QString::fromStdString(record.feedPath));
        break;
      }
      if (record.title.empty()) break;
      auto* frame = qobject_cast<TExploreFrame*>(readerPages_->widget(found));
      QString title = QString::fromStdString(ItemTitleText(record.title));
      readerPages_->setTabText(found, CutCaption(title));
      readerPages_->SetTabHint(found, title);
      MarkItemCaption(frame);
      frame->Stop();
      frame->Navigate(QString::fromStdString(record.feedPath));
      readerPages_->setCurrentIndex(found);
      break;
    }
    case NOTICE_HOVER_LINK:
      form_.Status().SetMessage(QString::fromStdString(record.title));
      break;
    case NOTICE_REFRESH_CHANNEL:
      if (record.treeKind == TREE_KIND_CHANNEL && form_.TreeModel()->Tree()->Exists(record.treeItemId))
        if (!form_.IsClosing()) form_.Updates()->Scheduler().StartChannelUpdate(record.treeItemId);
      break;
    case NOTICE_UNREAD_DELTA:
      if (record.treeKind == TREE_KIND_CHANNEL)
        form_.Tree().AdjustUnreadCount(record);
      else
        emit form_.ExtendedUnreadChanged(record);
      break;
    case NOTICE_ADD_TO_BIN:
      emit form_.AddItemToBinRequested(record);
      break;
    default:
      break;
  }
}

void TTabArea::HandleReaderState(TExploreFrame* frame, int kind) {
  if (form_.IsClosing() || !frame) return;
  // The sending frame itself (several tabs can belong to no node).
  int index = readerPages_->indexOf(frame);
  if (index < 0) return;
  switch (kind) {
    case 1:
      // Nothing to show before the first address is known.
      if (frame->PageTitle.isEmpty()) break;
      readerPages_->SetTabHint(index, frame->PageTitle);
      if (!HasItemCaption(frame)) readerPages_->setTabText(index, CutCaption(frame->PageTitle));
      break;
    case 2:
      if (index == readerPages_->currentIndex()) {
        addressBox_->setEditText(frame->CurrentUrl);
        addressBox_->setToolTip(frame->CurrentUrl);
      }
      break;
    case 3:
    case 5:
      if (index == readerPages_->currentIndex()) form_.Status().SetMessage(frame->StatusText);
      break;
    default:
      break;
  }
}

// Items are shown with the chosen view style.
void TTabArea::ShowItem(TExploreFrame* frame, const ITEM_NOTICE_STRUCT& record) {
  frame->ShowItem(viewStyles_->CurrentViewStyle(), record);
}
