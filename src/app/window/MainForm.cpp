// Start-up, layout controls, placement, busy notice and shutdown of the main window.
#include "app/window/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <charconv>

#include "app/dialogs/ButtonSplitter.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/reader/ViewStyles.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/update/UpdateGlue.h"
#include "app/window/AlertForm.h"
#include "app/window/AppImages.h"
#include "app/window/BusyForm.h"
#include "app/window/OutsideMessages.h"
#include "app/window/PageControl.h"
#include "app/window/PelinorApp.h"
#include "app/window/SingleInstance.h"
#include "app/window/StatusLabel.h"
#include "core/base/Paths.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

TVuvEzedMainForm::TVuvEzedMainForm(QWidget* parent) : QMainWindow(parent) {
  ChannelFile = ChannelsFilePath();
  ExtendedFile = ExtendedFolder() + "Extended.ext";
  // LanguagePath when that file exists, else the standard file.
  LanguageFile = Setting(Key::LanguagePath);
  if (LanguageFile.empty() || !QFileInfo::exists(QString::fromStdString(LanguageFile)))
    LanguageFile = LanguageFolder() + DefaultLanguageName;
  IconFolderPath = GetIconFolder();
  FaceStylePath = Setting(Key::FaceStyle);
  AppImages::InitTheme();
  BuildDesign();
  // The empty list and the reader that never showed anything are no tabs to show.
  ListItemPageControl->IsPlaceholder = [](QWidget* page) {
    auto* f = qobject_cast<TListViewFrame*>(page);
    return f && f->FeedFile.isEmpty() && f->TreeItemId == 0;
  };
  ExplorePageControl->IsPlaceholder = [](QWidget* page) {
    auto* f = qobject_cast<TExploreFrame*>(page);
    return f && f->TreeItemId == 0 && !f->HasView();
  };
  AttachReaderParts();
  // The options dialog's colour "apply" posts its message to this window.
  outsideMessages_ = new TOutsideMessages(this, [this] { ApplyListColors(); });
  viewStyles_->LoadFaceStyle();
  channelTree_ = std::make_unique<ChannelTree>(ChannelFile);
  treeModel_ = std::make_unique<TChannelTreeModel>(channelTree_.get());
  TreeView1->setModel(treeModel_.get());
  ConnectTree();
  updates_ = std::make_unique<TUpdateGlue>(this, *channelTree_);
  updates_->BindCommands(*this);
  // A file set aside (on any thread) is told from the event loop, never from
  // inside the code that found it.
  QPointer<TVuvEzedMainForm> self(this);
  SetBrokenFileListener([self] {
    QMetaObject::invokeMethod(
        qApp,
        [self] {
          if (self) self->ShowBrokenFileNotices();
        },
        Qt::QueuedConnection);
  });
  QMetaObject::invokeMethod(this, &TVuvEzedMainForm::ShowBrokenFileNotices, Qt::QueuedConnection);
  TErrorReporter::Instance().SetShowAllowed([self] { return self && !self->IsClosing(); });
}

TVuvEzedMainForm::~TVuvEzedMainForm() {
  Closing = true;
  SetBrokenFileListener({});
  TErrorReporter::Instance().SetShowAllowed({});
  if (TrayIcon) TrayIcon->hide();
  // Frames first: they may talk to the window while they go.
  while (ListItemPageControl->count() > 0) delete ListItemPageControl->widget(0);
  while (ExplorePageControl->count() > 0) delete ExplorePageControl->widget(0);
}

void TVuvEzedMainForm::FormCreate() {
  RecordInstallPath();
  LoadChannelTree();
  LoadWindowPlacement();
  OpenListTab(TREE_KIND_CHANNEL, QString());
  TExploreFrame* start = OpenReaderTab(QStringLiteral("about:blank"));
  std::string startPage = Setting(Key::StarPage);
  if (startPage.empty()) startPage = Setting(Key::MakerHomePage);
  if (start && !startPage.empty()) start->Navigate(QString::fromStdString(startPage));
  ApplyTrayType();
  updates_->Scheduler().ArmAtStartup();
  if (SettingIsYes(Key::AutoCheckNewVersion)) StartVersionCheck();
  ApplyDefaultTexts();
  NubraLibrary::SetProxy();
}

void TVuvEzedMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (formShown_) return;
  formShown_ = true;
  ExploreToolBarResize();
  // From now on the hand-off tool may talk to us.
  if (instance_) instance_->Listen();
}

void TVuvEzedMainForm::AttachInstance(TSingleInstance* instance) {
  instance_ = instance;
  connect(instance_, &TSingleInstance::ActivateRequested, this, &TVuvEzedMainForm::ActivateFromOutside);
  connect(instance_, &TSingleInstance::HandoffFileReady, this, &TVuvEzedMainForm::HandoffFileReady);
  if (formShown_) instance_->Listen();
}

void TVuvEzedMainForm::ActivateFromOutside() {
  if (Closing) return;
  // Brought to the front as it is; a window in the tray or minimised stays so.
  if (isVisible() && !isMinimized()) {
    raise();
    activateWindow();
  }
}

void TVuvEzedMainForm::RequestClose() {
  if (Closing) return;
  if (!isVisible()) show();
  close();
}

void TVuvEzedMainForm::closeEvent(QCloseEvent* event) {
  if (!Closing) {
    SaveWindowPlacement();
    Closing = true;
    outsideMessages_->Closing = true;
    updates_->Shutdown();
    TAlertForm::CloseAll();
    HideBusyNotice();
    if (TrayIcon) TrayIcon->hide();
  }
  event->accept();
}

void TVuvEzedMainForm::LoadWindowPlacement() {
  // Without a stored placement the window takes the size of the keys'
  // fallbacks, or 80% of the screen where that is smaller, centred.
  QRect screen =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1375, 938);
  int defaultWidth = std::min(FallbackNumber(Key::Width), screen.width() * 4 / 5);
  int defaultHeight = std::min(FallbackNumber(Key::Height), screen.height() * 4 / 5);
  struct Placement {
    const SettingKey& key;
    int value;
    bool stored;
  } keys[] = {{Key::Left, screen.x() + (screen.width() - defaultWidth) / 2, false},
              {Key::Top, screen.y() + (screen.height() - defaultHeight) / 2, false},
              {Key::Width, defaultWidth, false},
              {Key::Height, defaultHeight, false},
              {Key::TreeWidth, 0, false},
              {Key::ListHeight, 0, false},
              {Key::ExtendedHeight, 0, false}};
  QStringList bad;
  for (Placement& k : keys) {
    std::string v = Setting(k.key);
    if (v.empty()) continue;
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || p != v.data() + v.size()) {
      bad << QStringLiteral("%1 = \"%2\"").arg(QLatin1String(k.key.name), QString::fromStdString(v));
    } else {
      k.value = n;
      k.stored = true;
    }
  }
  // Never smaller than a usable window.
  int w = std::max(keys[2].value, 320), h = std::max(keys[3].value, 240);
  setGeometry(keys[0].value, keys[1].value, w, h);
  // The panes: the side that does not stretch keeps the stored size.
  auto restore = [](QSplitter* splitter, int size, bool first) {
    if (size <= 0) return;
    QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int s : sizes) total += s;
    total = std::max(total, size + 100);
    splitter->setSizes(first ? QList<int>{size, total - size} : QList<int>{total - size, size});
  };
  if (keys[4].stored) restore(Splitter1, keys[4].value, true);
  if (keys[5].stored) restore(Splitter2, keys[5].value, true);
  if (keys[6].stored) restore(Splitter3, keys[6].value, false);
  if (SettingIsYes(Key::Status)) setWindowState(windowState() | Qt::WindowMaximized);
  if (!bad.isEmpty())
    TErrorReporter::Instance().Report(
        ("'" + bad.join(", ") + "' is not a valid integer value (" + QString::fromStdString(ConfigFilePath()) + ")")
            .toStdString());
}

void TVuvEzedMainForm::SaveWindowPlacement() {
  bool maximized = isMaximized() || (hiddenInTray_ && windowState().testFlag(Qt::WindowMaximized));
  std::vector<std::pair<const SettingKey*, std::string>> values;
  if (!maximized && !isMinimized() && !hiddenInTray_) {
    QRect g = geometry();
    values = {{&Key::Left, std::to_string(g.left())},
              {&Key::Top, std::to_string(g.top())},
              {&Key::Width, std::to_string(g.width())},
              {&Key::Height, std::to_string(g.height())}};
  }
  values.emplace_back(&Key::Status, maximized ? "Y" : "N");
  // Pane sizes; a hidden pane keeps the size it had when shown.
  if (Panel_LeftTool->isVisible() && Splitter1->sizes().value(0) > 0)
    values.emplace_back(&Key::TreeWidth, std::to_string(Splitter1->sizes().value(0)));
  if (Panel_Channel->isVisible() && Splitter2->sizes().value(0) > 0)
    values.emplace_back(&Key::ListHeight, std::to_string(Splitter2->sizes().value(0)));
  if (TreeView1->isVisible() && Splitter3->sizes().value(1) > 0)
    values.emplace_back(&Key::ExtendedHeight, std::to_string(Splitter3->sizes().value(1)));
  for (const auto& [key, value] : values) {
    // The first failure is told once; the file is the same for the others.
    if (Result<> stored = StoreSetting(*key, value); !stored) {
      TErrorReporter::Instance().Report(stored.reason());
      return;
    }
  }
}

QSplitter* TVuvEzedMainForm::TreeSplitter() const { return Splitter1; }
QSplitter* TVuvEzedMainForm::ListSplitter() const { return Splitter2; }

void TVuvEzedMainForm::ShowBusyNotice(const QString& text, bool modal) {
  HideBusyNotice();
  BusyForm = new TBusyForm(this, text);
  setEnabled(false);
  BusyForm->setEnabled(true);
  if (modal) BusyForm->setWindowModality(Qt::ApplicationModal);
  BusyForm->show();
  BusyForm->repaint();
}

void TVuvEzedMainForm::HideBusyNotice() {
  if (BusyForm) delete BusyForm.data();
  BusyForm = nullptr;
  setEnabled(true);
  QApplication::restoreOverrideCursor();
}

void TVuvEzedMainForm::SetStatusMessage(const QString& text) { StatusMessagePanel->setText(text); }
QString TVuvEzedMainForm::StatusMessage() const { return StatusMessagePanel->text(); }
QString TVuvEzedMainForm::UpdateStatusText() const { return StatusUpdatePanel->text(); }

void TVuvEzedMainForm::HideLeftTreeBtnClick() {
  bool show = !Panel_LeftTool->isVisible();
  Panel_LeftTool->setVisible(show);
  HideLeftTreeBtn->setIcon(AppImages::LayoutImage(show ? "HIDETREE_1" : "HIDETREE_2"));
}

void TVuvEzedMainForm::HideExpolerBtnClick() {
  bool show = !Panel_Channel->isVisible();
  Panel_Channel->setVisible(show);
  HideExpolerBtn->setIcon(AppImages::LayoutImage(show ? "HIDELIST_1" : "HIDELIST_2"));
}

void TVuvEzedMainForm::ShowHideTreeBtnClick() {
  bool show = !TreeView1->isVisible();
  TreeView1->setVisible(show);
  int total = Splitter3->height();
  if (show) {
    // The extended panel folds back to its smallest height.
    Splitter3->setSizes({std::max(total - 70, 0), 70});
    ShowHideTreeBtn->setIcon(AppImages::LayoutImage("COLLAPSE"));
    ShowHideFavTreeBtn->setIcon(AppImages::LayoutImage("COLLAPSE"));
  } else {
    Splitter3->setSizes({Panel_TreeTool->height(), std::max(total - Panel_TreeTool->height(), 70)});
    ShowHideTreeBtn->setIcon(AppImages::LayoutImage("EXPAND"));
    ShowHideFavTreeBtn->setIcon(AppImages::LayoutImage("EXPAND"));
  }
}

QString TVuvEzedMainForm::HelpPagePath() const {
  // The page in the language of the interface; English for every language but Chinese.
  const bool chinese = QFileInfo(QString::fromStdString(LanguageFile))
                           .fileName()
                           .compare(QString::fromLatin1(DefaultLanguageName), Qt::CaseInsensitive) == 0;
  const QString name = chinese ? "Help/help-zh.html" : "Help/help-en.html";
  // Read from the install, so that it always matches the program; a portable
  // folder has its own copy.
  const QString program = QString::fromStdString(ProgramFolder());
  for (const QString& folder :
       {program + "../share/pelinor/data/", program + "data/", QString::fromStdString(DataFolder())})
    if (QFileInfo::exists(folder + name)) return QFileInfo(folder + name).absoluteFilePath();
  return QString::fromStdString(DataFolder()) + name;
}

void TVuvEzedMainForm::HelpBtnClick() {
  if (Closing) return;
  // The help shipped with the program, in the reader: it works offline and
  // matches the installed version.
  const QString page = HelpPagePath();
  if (!QFileInfo::exists(page)) return;
  if (TExploreFrame* frame = OpenReaderTab(page)) ExplorePageControl->setCurrentWidget(frame);
}

void TVuvEzedMainForm::ExploreToolBarResize() {
  // The address box takes what the buttons leave of the bar.
  UrlComboBox->setMinimumWidth(120);
}

void TVuvEzedMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ExploreToolBarResize();
}

QAction* TVuvEzedMainForm::NavAction(const char* name) const { return findChild<QAction*>(QLatin1String(name)); }

void TVuvEzedMainForm::ConnectCommands() {
  auto on = [this](const char* name, auto slot) {
    if (QAction* a = findChild<QAction*>(QLatin1String(name))) connect(a, &QAction::triggered, this, slot);
  };
  on("NewChannelToolBtn", &TVuvEzedMainForm::NewChannelMenuClick);
  on("NewChannelMenu", &TVuvEzedMainForm::NewChannelMenuClick);
  on("NewChannelBirBtn", &TVuvEzedMainForm::NewChannelDirMenuClick);
  on("NewChannelDirMenu", &TVuvEzedMainForm::NewChannelDirMenuClick);
  on("ReNameChannelBtn", &TVuvEzedMainForm::ReNameChannelMenuClick);
  on("ReNameChannelMenu", &TVuvEzedMainForm::ReNameChannelMenuClick);
  on("DelChannelBtn", &TVuvEzedMainForm::DelChannelMenuClick);
  on("DelChannelMenu", &TVuvEzedMainForm::DelChannelMenuClick);
  on("FullExpandChannelMenu", &TVuvEzedMainForm::FullExpandChannelMenuClick);
  on("FullCollapseChannelMenu", &TVuvEzedMainForm::FullCollapseChannelMenuClick);
  on("ChannelPropertyMenu", &TVuvEzedMainForm::ChannelPropertyMenuClick);
  on("ChannelSourcrMenu", &TVuvEzedMainForm::ChannelSourcrMenuClick);
  on("RefreshChannelMenu", &TVuvEzedMainForm::LoadChannelTree);
  on("ImportOPMLMenu", &TVuvEzedMainForm::ImportOPMLMenuClick);
  on("OptionBtn", &TVuvEzedMainForm::OptionBtnClick);
  on("FilterBtn", &TVuvEzedMainForm::FilterBtnClick);
  on("HelpBtn", &TVuvEzedMainForm::HelpBtnClick);
  on("CloseBtn", &TVuvEzedMainForm::close);
  on("ExitMenu", &TVuvEzedMainForm::close);
  on("MinimizeMenu", &TVuvEzedMainForm::MinimizeMenuClick);
  on("RestoreMenu", &TVuvEzedMainForm::NewTrayIcon1LeftBtnDown);
  on("AboutBtn", [this] {
    if (Handled(&TVuvEzedMainForm::AboutRequested))
      emit AboutRequested();
    else
      QMessageBox::about(this, QStringLiteral("Pelinor"),
                         QStringLiteral("Pelinor %1").arg(QLatin1String(PELINOR_VERSION)));
  });
  on("ExportSelectedMenu", [this] { ExportSelectedMenuClick(1); });
  on("ExportAllChannelMenu", [this] { ExportSelectedMenuClick(0); });
  on("CloseCurrentPageMenu", [this] {
    if (!closeBound_) return;
    if (closeBindsLists_)
      CloseCurrentChannelPageMenuClick();
    else
      CloseCurrentExplorePageMenuClick();
  });
  on("CloseAllPageMenu", [this] {
    if (!closeBound_) return;
    if (closeBindsLists_)
      CloseAllChannelPageMenuClick();
    else
      CloseAllExplorePageMenuClick();
  });
  connect(HideLeftTreeBtn, &QToolButton::clicked, this, &TVuvEzedMainForm::HideLeftTreeBtnClick);
  connect(HideExpolerBtn, &QToolButton::clicked, this, &TVuvEzedMainForm::HideExpolerBtnClick);
  connect(ShowHideTreeBtn, &QToolButton::clicked, this, &TVuvEzedMainForm::ShowHideTreeBtnClick);
  connect(ShowHideFavTreeBtn, &QToolButton::clicked, this, &TVuvEzedMainForm::ShowHideTreeBtnClick);
  for (TPageControl* pages : {ListItemPageControl, ExplorePageControl}) {
    auto popup = [this, pages](const QPoint& pos) {
      if (Closing) return;
      closeBound_ = true;
      closeBindsLists_ = pages == ListItemPageControl;
      ChannelPopupMenu->popup(pages->mapToGlobal(pos));
    };
    connect(pages, &QWidget::customContextMenuRequested, this, popup);
    connect(pages->Bar(), &QWidget::customContextMenuRequested, this,
            [pages, popup](const QPoint& pos) { popup(pages->Bar()->mapTo(pages, pos)); });
    connect(pages, &TPageControl::HoverHint, this, [this](const QString& hint) {
      if (!Closing) SetStatusMessage(hint);
    });
  }
  connect(ListItemPageControl, &TPageControl::StripDoubleClicked, this, &TVuvEzedMainForm::ListStripDoubleClick);
  connect(ExplorePageControl, &TPageControl::StripDoubleClicked, this, &TVuvEzedMainForm::ExploreStripDoubleClick);
  connect(ExplorePageControl, &QTabWidget::currentChanged, this, &TVuvEzedMainForm::ExplorePageControlChange);
  connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) NewTrayIcon1LeftBtnDown();
  });
  // Hints of menus and buttons go to the message panel.
  for (QAction* a : findChildren<QAction*>())
    connect(a, &QAction::hovered, this, [this, a] {
      if (!Closing) SetStatusMessage(a->statusTip());
    });
  connect(ExtendedTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (!Closing) ExtendedPopupMenu->popup(ExtendedTreeView->viewport()->mapToGlobal(pos));
  });
}

void TVuvEzedMainForm::OptionBtnClick() {
  if (Closing) return;
  updates_->SaveChannelList();  // the dialog may change every channel in the file
  if (NubraLibrary::ShowOptionForm() != 1) return;
  // Re-read what the dialog may have changed (the scheduler reads its own limit).
  ApplyTrayType();
  updates_->Scheduler().OptionsAccepted();
  ApplyListColors();
  LoadChannelTree();
}

void TVuvEzedMainForm::ApplyListColors() {
  if (Closing) return;
  for (TListViewFrame* f : ListFrames()) {
    f->LoadListColors();
    f->ListView()->viewport()->update();
  }
}

void TVuvEzedMainForm::SetBatchControlsEnabled(bool enabled) {
  for (const char* name : {"UpdateAllChannelMenu", "UpdateSelChannelMenu", "UpdateSelTypeAllChannelMenu",
                           "UpdateAllChannelBtn", "UpdateSelChannelBtn", "UpdateSelTypeAllChannelBtn", "OptionBtn"})
    if (QAction* a = findChild<QAction*>(QLatin1String(name))) a->setEnabled(enabled);
}

void TVuvEzedMainForm::SetUpdateStatus(const QString& text) { StatusUpdatePanel->setText(text); }
