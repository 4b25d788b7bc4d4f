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
#include "app/update/UpdateGlue.h"
#include "app/window/AppImages.h"
#include "app/window/MainForm.h"
#include "app/window/PageControl.h"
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

QString TVuvEzedMainForm::CutCaption(const QString& text) {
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

TListViewFrame* TVuvEzedMainForm::NewListFrame(int treeKind) {
  ++ListTabCount;
  auto* frame = new TListViewFrame(ListItemPageControl);
  frame->setObjectName(QStringLiteral("RSS20_ListViewFrame%1").arg(ListTabCount));
  frame->setProperty("TabSheetName", QStringLiteral("ListViewPage%1").arg(ListTabCount));
  frame->TreeKind = treeKind;
  int index = ListItemPageControl->addTab(frame, AppImages::ChannelImage(AppImages::PicBlank), QStringLiteral("blank"));
  ListItemPageControl->SetTabHint(index, QString());
  connect(frame, &TListViewFrame::Notice, this, &TVuvEzedMainForm::DispatchNotice);
  emit ListFrameCreated(frame);
  return frame;
}

void TVuvEzedMainForm::RemoveListTab(int index) {
  QWidget* w = ListItemPageControl->widget(index);
  ListItemPageControl->removeTab(index);
  delete w;
}

void TVuvEzedMainForm::EnsureListTab() {
  if (!Closing && ListItemPageControl->count() == 0) OpenListTab(TREE_KIND_CHANNEL, QString());
}

TListViewFrame* TVuvEzedMainForm::OpenListTab(int treeKind, const QString& feedFile, quint64 nodeId) {
  if (Closing) return nullptr;
  UpdatesOff off(this);
  // Whatever the outcome, the strip shows unless only the empty list is left.
  struct StripUpdate {
    TPageControl* pages;
    ~StripUpdate() { pages->UpdateStrip(); }
  } stripUpdate{ListItemPageControl};
  quint64 selected = treeKind == TREE_KIND_CHANNEL ? SelectedNodeId() : nodeId;
  // 1. The node's own tab when it has one.
  if (!feedFile.isEmpty() && selected != 0)
    for (int i = 0; i < ListItemPageControl->count(); ++i) {
      auto* f = qobject_cast<TListViewFrame*>(ListItemPageControl->widget(i));
      if (f && f->TreeItemId == selected && f->TreeKind == treeKind) {
        ListItemPageControl->setCurrentIndex(i);
        return f;
      }
    }
  // 2. The placeholder goes.
  if (ListItemPageControl->count() > 0 && IsPlaceholder(ListItemPageControl->widget(0))) RemoveListTab(0);
  // 3. The new tab.
  TListViewFrame* frame = NewListFrame(treeKind);
  int index = ListItemPageControl->indexOf(frame);
  if (feedFile.isEmpty()) {
    frame->TreeItemId = 0;
    frame->setProperty(PlaceholderProperty, true);
    ListItemPageControl->setCurrentIndex(index);
    ListItemPageControl->UpdateStrip();
    return frame;
  }
  frame->TreeItemId = selected;
  // Until a stored feed gives its title, the tab carries the node's name: a
  // channel never downloaded shows an empty list under its own name.
  QString caption = QFileInfo(feedFile).completeBaseName();
  if (treeKind == TREE_KIND_CHANNEL) {
    caption = ChannelCaption(treeModel_->Tree(), selected);
    ListItemPageControl->setTabIcon(index, treeModel_->IconOf(selected));
  }
  ListItemPageControl->setTabText(index, CutCaption(caption));
  ListItemPageControl->SetTabHint(index, caption);
  std::string path = feedFile.toStdString();
  if (!QFileInfo::exists(feedFile) && QString::fromStdString(Setting(Key::GetNewWhileNoneFile)).toUpper() == "Y" &&
      treeKind == TREE_KIND_CHANNEL) {
    frame->ShowDownloading();
    ListItemPageControl->setTabIcon(index, AppImages::ChannelImage(AppImages::PicDownloading));
    ListItemPageControl->setCurrentIndex(index);
    updates_->Scheduler().StartChannelUpdate(selected);
    WaitForDownload();
    if (Closing) return nullptr;
    index = ListItemPageControl->indexOf(frame);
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
      index = ListItemPageControl->indexOf(frame);
      QString name = QFileInfo(feedFile).completeBaseName();
      ListItemPageControl->setTabText(index, CutCaption(name));
      ListItemPageControl->SetTabHint(index, feedFile);
      ListItemPageControl->setCurrentIndex(index);
      ListItemPageControl->setTabIcon(index, ExtendedIcon(feedFile));
      DialogText t =
          LookupDialogText("ReadMain", "Extended_ItemFileErrorMsg",
                           "剪报室或监视室的文件不是有效的 XML 文件，按空列表显示，文件未作改动：", "文件错误");
      ShowInfoBox(t.hint, t.caption + "\n" + QDir::toNativeSeparators(feedFile), true);
      return frame;
    }
    if (root.version == 0) {
      RemoveListTab(ListItemPageControl->indexOf(frame));
      EnsureListTab();
      return nullptr;
    }
    if (root.isRss2) {
      QString title = frame->LoadChannel(feedFile);
      if (title.isEmpty()) {
        RemoveListTab(ListItemPageControl->indexOf(frame));
        EnsureListTab();
        return nullptr;
      }
      index = ListItemPageControl->indexOf(frame);
      ListItemPageControl->setTabText(index, CutCaption(title));
      ListItemPageControl->SetTabHint(index, title);
      QIcon icon = treeKind == TREE_KIND_CHANNEL ? treeModel_->IconOf(selected) : ExtendedIcon(feedFile);
      ListItemPageControl->setTabIcon(index, icon);
    }
  }
  ListItemPageControl->setCurrentIndex(ListItemPageControl->indexOf(frame));
  return frame;
}

void TVuvEzedMainForm::WaitForDownload() {
  // Keeps the window alive while the channel downloads; timers and notices run.
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(20);
  connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
    if (Closing || updates_->Scheduler().RunningUpdates() == 0 || updates_->Scheduler().StopRequested()) loop.quit();
  });
  poll.start();
  loop.exec();
}

TExploreFrame* TVuvEzedMainForm::NewReaderFrame(int picture) {
  ++ReaderTabCount;
  auto* frame = new TExploreFrame(ExplorePageControl);
  frame->setObjectName(QStringLiteral("Channel_ExploreFrame%1").arg(ReaderTabCount));
  frame->setProperty("TabSheetName", QStringLiteral("ExploreFrame%1").arg(ReaderTabCount));
  int index = ExplorePageControl->addTab(frame, AppImages::ChannelImage(picture), QStringLiteral("about:blank"));
  ExplorePageControl->SetTabHint(index, QString());
  // A reader that has not started its browser stands in for an empty pane.
  connect(frame, &TExploreFrame::ViewCreated, ExplorePageControl, &TPageControl::UpdateStrip);
  ExplorePageControl->UpdateStrip();
  connect(frame, &TExploreFrame::ReaderStateChanged, this, &TVuvEzedMainForm::HandleReaderState);
  emit ReaderCreated(frame);
  return frame;
}

void TVuvEzedMainForm::RemoveReaderTab(int index) {
  QWidget* w = ExplorePageControl->widget(index);
  ExplorePageControl->removeTab(index);
  delete w;
}

int TVuvEzedMainForm::ReaderIndexOfNode(int treeKind, quint64 nodeId) const {
  for (int i = 0; i < ExplorePageControl->count(); ++i) {
    auto* f = qobject_cast<TExploreFrame*>(ExplorePageControl->widget(i));
    // A tab of no node is free for any item of no node; otherwise tree and
    // node must both match (the two trees number their nodes alike).
    if (f && f->TreeItemId == nodeId && (nodeId == 0 || f->TreeKind == treeKind)) return i;
  }
  return -1;
}

TExploreFrame* TVuvEzedMainForm::ShowItemInReader(const ITEM_NOTICE_STRUCT& record) {
  if (Closing) return nullptr;
  UpdatesOff off(this);
  QString title = QString::fromStdString(ItemTitleText(record.title));
  int found = ReaderIndexOfNode(record.treeKind, record.treeItemId);
  if (found >= 0) {
    auto* frame = qobject_cast<TExploreFrame*>(ExplorePageControl->widget(found));
    if (title.isEmpty()) return frame;
    ExplorePageControl->setCurrentIndex(found);
    ExplorePageControl->setTabText(found, CutCaption(title));
    ExplorePageControl->SetTabHint(found, title);
    MarkItemCaption(frame);
    frame->Stop();
    ShowItem(frame, record);
    return frame;
  }
  if (ExplorePageControl->count() > 0 && ExplorePageControl->tabText(0) == QLatin1String("about:blank")) {
    auto* first = qobject_cast<TExploreFrame*>(ExplorePageControl->widget(0));
    // Only the untouched page is replaced, never a tab of another node.
    if (first && first->TreeItemId == 0) RemoveReaderTab(0);
  }
  int picture = AppImages::PicBlank;
  bool hasNode = record.treeKind == TREE_KIND_CHANNEL && treeModel_->Tree()->Exists(record.treeItemId);
  TExploreFrame* frame = NewReaderFrame(picture);
  int index = ExplorePageControl->indexOf(frame);
  if (hasNode) ExplorePageControl->setTabIcon(index, treeModel_->IconOf(record.treeItemId));
  frame->TreeItemId = record.treeItemId;
  frame->TreeKind = record.treeKind;
  if (!title.isEmpty()) {
    ExplorePageControl->setTabText(index, CutCaption(title));
    ExplorePageControl->SetTabHint(index, title);
    MarkItemCaption(frame);
  }
  ShowItem(frame, record);
  ExplorePageControl->setCurrentIndex(index);
  ExplorePageControl->UpdateStrip();
  return frame;
}

TExploreFrame* TVuvEzedMainForm::OpenReaderTab(const QString& address) {
  if (Closing) return nullptr;
  bool first = ExplorePageControl->count() == 0;
  TExploreFrame* frame = NewReaderFrame(AppImages::PicBlank);
  if (first || SettingIsYes(Key::ShowNewExpOnFront)) ExplorePageControl->setCurrentWidget(frame);
  if (address != QLatin1String("about:blank")) frame->Navigate(address);
  return frame;
}

QList<TExploreFrame*> TVuvEzedMainForm::Readers() const {
  QList<TExploreFrame*> out;
  for (int i = 0; i < ExplorePageControl->count(); ++i)
    if (auto* f = qobject_cast<TExploreFrame*>(ExplorePageControl->widget(i))) out << f;
  return out;
}

QList<TListViewFrame*> TVuvEzedMainForm::ListFrames() const {
  QList<TListViewFrame*> out;
  for (int i = 0; i < ListItemPageControl->count(); ++i)
    if (auto* f = qobject_cast<TListViewFrame*>(ListItemPageControl->widget(i))) out << f;
  return out;
}

TExploreFrame* TVuvEzedMainForm::ActiveReader() const {
  return qobject_cast<TExploreFrame*>(ExplorePageControl->currentWidget());
}

TListViewFrame* TVuvEzedMainForm::ActiveList() const {
  return qobject_cast<TListViewFrame*>(ListItemPageControl->currentWidget());
}

TListViewFrame* TVuvEzedMainForm::ListFrameOfNode(quint64 nodeId) const {
  for (int i = 0; i < ListItemPageControl->count(); ++i) {
    auto* f = qobject_cast<TListViewFrame*>(ListItemPageControl->widget(i));
    if (f && f->TreeItemId == nodeId && f->TreeKind == TREE_KIND_CHANNEL) return f;
  }
  return nullptr;
}

void TVuvEzedMainForm::ReloadListTabOfNode(quint64 nodeId) {
  for (int i = 0; i < ListItemPageControl->count(); ++i) {
    auto* f = qobject_cast<TListViewFrame*>(ListItemPageControl->widget(i));
    if (f && f->TreeItemId == nodeId) {
      f->Reload();
      return;
    }
  }
}

void TVuvEzedMainForm::CloseCurrentChannelPageMenuClick() {
  int index = ListItemPageControl->currentIndex();
  if (index >= 0 && qobject_cast<TListViewFrame*>(ListItemPageControl->widget(index))) {
    UpdatesOff off(this);
    RemoveListTab(index);
  }
  EnsureListTab();
}

void TVuvEzedMainForm::CloseAllChannelPageMenuClick() {
  for (int n = ListItemPageControl->count(); n > 0; --n) CloseCurrentChannelPageMenuClick();
}

void TVuvEzedMainForm::CloseCurrentExplorePageMenuClick() {
  int index = ExplorePageControl->currentIndex();
  if (index >= 0 && qobject_cast<TExploreFrame*>(ExplorePageControl->widget(index))) {
    UpdatesOff off(this);
    RemoveReaderTab(index);
  }
  if (!Closing && ExplorePageControl->count() == 0) ShowItemInReader(ITEM_NOTICE_STRUCT{});
}

void TVuvEzedMainForm::CloseAllExplorePageMenuClick() {
  for (int n = ExplorePageControl->count(); n > 0; --n) CloseCurrentExplorePageMenuClick();
}

void TVuvEzedMainForm::ListStripDoubleClick() {
  if (Closing) return;
  int index = ListItemPageControl->currentIndex();
  if (index >= 0) RemoveListTab(index);
  EnsureListTab();
}

void TVuvEzedMainForm::ExploreStripDoubleClick() {
  if (Closing) return;
  int index = ExplorePageControl->currentIndex();
  if (index >= 0) RemoveReaderTab(index);
  if (ExplorePageControl->count() == 0) OpenReaderTab(QStringLiteral("about:blank"));
}

void TVuvEzedMainForm::ExplorePageControlChange(int index) {
  if (Closing || index < 0) return;
  auto* frame = qobject_cast<TExploreFrame*>(ExplorePageControl->widget(index));
  if (!frame) return;
  QString url = frame->CurrentUrl;
  if (!url.isEmpty() && url != QLatin1String("about:blank")) UrlComboBox->setEditText(url);
}

void TVuvEzedMainForm::FilterBtnClick() {
  if (TListViewFrame* list = ActiveList()) list->FilterMenuClick();
}

void TVuvEzedMainForm::DispatchNotice(int code, const ITEM_NOTICE_STRUCT& record) {
  if (Closing) return;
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
      auto* frame = qobject_cast<TExploreFrame*>(ExplorePageControl->widget(found));
      QString title = QString::fromStdString(ItemTitleText(record.title));
      ExplorePageControl->setTabText(found, CutCaption(title));
      ExplorePageControl->SetTabHint(found, title);
      MarkItemCaption(frame);
      frame->Stop();
      frame->Navigate(QString::fromStdString(record.feedPath));
      ExplorePageControl->setCurrentIndex(found);
      break;
    }
    case NOTICE_HOVER_LINK:
      SetStatusMessage(QString::fromStdString(record.title));
      break;
    case NOTICE_REFRESH_CHANNEL:
      if (record.treeKind == TREE_KIND_CHANNEL && treeModel_->Tree()->Exists(record.treeItemId))
        if (!Closing) updates_->Scheduler().StartChannelUpdate(record.treeItemId);
      break;
    case NOTICE_UNREAD_DELTA:
      if (record.treeKind == TREE_KIND_CHANNEL)
        AdjustUnreadCount(record);
      else
        emit ExtendedUnreadChanged(record);
      break;
    case NOTICE_ADD_TO_BIN:
      emit AddItemToBinRequested(record);
      break;
    default:
      break;
  }
}

void TVuvEzedMainForm::HandleReaderState(TExploreFrame* frame, int kind) {
  if (Closing || !frame) return;
  // The sending frame itself (several tabs can belong to no node).
  int index = ExplorePageControl->indexOf(frame);
  if (index < 0) return;
  switch (kind) {
    case 1:
      // Nothing to show before the first address is known.
      if (frame->PageTitle.isEmpty()) break;
      ExplorePageControl->SetTabHint(index, frame->PageTitle);
      if (!HasItemCaption(frame)) ExplorePageControl->setTabText(index, CutCaption(frame->PageTitle));
      break;
    case 2:
      if (index == ExplorePageControl->currentIndex()) {
        UrlComboBox->setEditText(frame->CurrentUrl);
        UrlComboBox->setToolTip(frame->CurrentUrl);
      }
      break;
    case 3:
    case 5:
      if (index == ExplorePageControl->currentIndex()) SetStatusMessage(frame->StatusText);
      break;
    default:
      break;
  }
}

// Items are shown with the chosen view style.
void TVuvEzedMainForm::ShowItem(TExploreFrame* frame, const ITEM_NOTICE_STRUCT& record) {
  frame->ShowItem(viewStyles_->CurrentViewStyle(), record);
}
