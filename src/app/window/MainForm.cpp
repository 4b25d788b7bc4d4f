// Start-up, the parts and their wiring, layout controls, notices and shutdown
// of the main window.
#include "app/window/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>

#include "app/dialogs/ButtonSplitter.h"
#include "app/lists/ListViewFram.h"
#include "app/platform/NubraLibrary.h"
#include "app/reader/ExploreFram.h"
#include "app/reader/LanguageMenu.h"
#include "app/reader/ViewStyles.h"
#include "app/tree/ChannelTreeModel.h"
#include "app/tree/ChannelTreeView.h"
#include "app/tree/TreePane.h"
#include "app/update/UpdateGlue.h"
#include "app/window/AlertForm.h"
#include "app/window/AppImages.h"
#include "app/window/CommandBars.h"
#include "app/window/OutsideMessages.h"
#include "app/window/PageControl.h"
#include "app/window/PelinorApp.h"
#include "app/window/ReadingCommands.h"
#include "app/window/SingleInstance.h"
#include "app/window/StatusPanel.h"
#include "app/window/TabArea.h"
#include "app/window/VersionCheck.h"
#include "app/window/WindowTray.h"
#include "core/base/Paths.h"
#include "core/channels/ChannelTree.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/BrokenFile.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Callers name only the key and the two built-in Chinese texts. In the result,
// ShowBrokenFileNotices takes caption as the message pattern and hint as the title of the box.
TextPair Texts(const char* key, const char* caption, const char* hint) {
  return LookupTexts("ReadMain", key, caption, hint);
}
}  // namespace

// The constructor builds and links, while FormCreate loads the channels into the view and opens
// the first tabs. Each step uses what came before: ConnectParts dereferences the parts that
// BuildParts made, and the model and the update glue are both given the ChannelTree, so it has to
// exist first.
TVuvEzedMainForm::TVuvEzedMainForm(QWidget* parent) : QMainWindow(parent) {
  // LanguagePath when that file exists, else the standard file.
  languageFile_ = Setting(Key::LanguagePath);
  // Only the member falls back; the setting itself is not written here. If the chosen file is
  // missing at one start and back at the next, it is used again without being picked anew.
  if (languageFile_.empty() || !QFileInfo::exists(QString::fromStdString(languageFile_)))
    languageFile_ = LanguageFolder() + DefaultLanguageName;
  // Has to come before BuildParts, which already asks AppImages for the window icon and the
  // picture of the splitter's button.
  AppImages::InitTheme();
  BuildParts();
  ConnectParts();
  // The options dialog's colour "apply" posts its message to this window.
  outsideMessages_ = new TOutsideMessages(this, [this] { tabs_->ApplyListColors(); });
  tabs_->ViewStyles()->LoadFaceStyle();
  channelTree_ = std::make_unique<ChannelTree>(ChannelsFilePath());
  treeModel_ = std::make_unique<TChannelTreeModel>(channelTree_.get());
  tree_->AttachModel(treeModel_.get());
  updates_ = std::make_unique<TUpdateGlue>(this, *channelTree_);
  updates_->BindCommands(*this);
  // A file set aside (on any thread) is told from the event loop, never from
  // inside the code that found it.
  QPointer<TVuvEzedMainForm> self(this);
  // The call is queued on qApp rather than on the window, and self is tested only when that call
  // runs. If the window has been destroyed in between, the QPointer is null and nothing is shown.
  SetBrokenFileListener([self] {
    QMetaObject::invokeMethod(
        qApp,
        [self] {
          if (self) self->ShowBrokenFileNotices();
        },
        Qt::QueuedConnection);
  });
  // Files may have been set aside before the listener existed, for instance while the ChannelTree
  // above was being built. This one queued pass tells of them; if there are none, it ends without
  // a box.
  QMetaObject::invokeMethod(this, &TVuvEzedMainForm::ShowBrokenFileNotices, Qt::QueuedConnection);
  TErrorReporter::Instance().SetShowAllowed([self] { return self && !self->IsClosing(); });
}

// A window can be destroyed without having been closed, so the flag is set here too and the
// handlers that test it return early. The body runs while the parts still exist; the members are
// destroyed after it, the last declared first, so the update glue goes before the model and the
// model before the channel tree.
TVuvEzedMainForm::~TVuvEzedMainForm() {
  closing_ = true;
  // The listener and the error reporter's test outlive the window, so both are replaced by empty
  // functions before anything is taken down.
  SetBrokenFileListener({});
  TErrorReporter::Instance().SetShowAllowed({});
  tray_->Hide();
  // Frames first: they may talk to the window while they go.
  tabs_->CloseAllFrames();
}

// The order matters. The splitter comes before the two panes that take it as parent, the panes
// before the reading commands that take their panels, and the actions before ConnectCommands,
// which finds them by object name.
void TVuvEzedMainForm::BuildParts() {
  setObjectName("TVuvEzedMainForm");
  setWindowIcon(AppImages::AppIcon());
  QFont f = font();
  // Qt tries the families from left to right, so the desktop's own family is used only for what
  // the three before it can't supply. The size below is in pixels and so does not follow the
  // desktop's point size.
  f.setFamilies({QString::fromUtf8("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"), f.family()});
  f.setPixelSize(13);
  setFont(f);
  bars_ = std::make_unique<TCommandBars>(*this);
  splitter1_ = new TButtonSplitter(Qt::Horizontal, this);
  splitter1_->setObjectName("Splitter1");
  splitter1_->setHandleWidth(5);
  splitter1_->setChildrenCollapsible(false);
  tree_ = std::make_unique<TTreePane>(*this, splitter1_);
  tabs_ = std::make_unique<TTabArea>(*this, splitter1_);
  splitter1_->addWidget(tree_->Panel());
  splitter1_->addWidget(tabs_->Panel());
  // With factors 0 and 1 the right pane takes the change when the window is resized: made 200
  // pixels wider, the window gives them to the lists and readers, and the tree keeps its width.
  // QSplitter scales the 240 and 860 below when the real width is not their sum.
  splitter1_->setStretchFactor(0, 0);
  splitter1_->setStretchFactor(1, 1);
  splitter1_->setSizes({240, 860});
  splitter1_->Button()->setObjectName("HideLeftTreeBtn");
  splitter1_->Button()->setIcon(AppImages::LayoutImage("HIDETREE_1"));
  setCentralWidget(splitter1_);
  status_ = std::make_unique<TStatusPanel>(this);
  tray_ = std::make_unique<TWindowTray>(*this);
  reading_ = std::make_unique<TReadingCommands>(*this, std::vector<QWidget*>{tree_->Panel(), tabs_->ListPanel()});
  versionCheck_ = std::make_unique<TVersionCheck>(*this);
  bars_->BuildMenuBar();
  // The reading commands in the bar; their keys stay with the tree and the
  // lists, so typing in the address box or a page keeps N and Space.
  using BarMenu = TCommandBars::BarMenu;
  for (const char* name : {"NextUnreadAction", "PrevUnreadAction", "StarItemAction"})
    bars_->BarMenuOf(BarMenu::Item)->addAction(reading_->Action(name));
  connect(bars_->BarMenuOf(BarMenu::Item), &QMenu::aboutToShow, reading_.get(), &TReadingCommands::ShowStarState);
  for (const char* name : {"MarkChannelReadMenu", "MarkAllReadMenu", "UndoMarkReadMenu"})
    bars_->BarMenuOf(BarMenu::Channel)->addAction(reading_->Action(name));
  NameControlsForKeyboard();
  // Runs after the parts and the menu bar are built, because it looks only once: an action created
  // later would get neither its command nor its hint in the message panel.
  ConnectCommands();
  resize(FallbackNumber(Key::Width), FallbackNumber(Key::Height));
}

// The links capture the window and read tabs_ and languageFile_ at the moment they are called, so
// a reader part sees the current values, not those of start-up.
void TVuvEzedMainForm::ConnectParts() {
  // From the menu bar the page commands act on the reader's pages.
  connect(bars_.get(), &TCommandBars::ViewMenuShown, tabs_.get(), [this] { tabs_->BindPageMenu(false); });
  connect(splitter1_->Button(), &QToolButton::clicked, this, &TVuvEzedMainForm::HideLeftTreeBtnClick);
  // The reader's parts reach the window through these links.
  ReaderWindowLinks links;
  links.activeReader = [this] { return tabs_->ActiveReader(); };
  links.openReaderTab = [this](const QString& address) { return tabs_->OpenReaderTab(address); };
  links.readers = [this] { return tabs_->Readers(); };
  // This link does not store the file; that is left to setLanguageFile. The signal goes out last,
  // so its receivers find the list frames already told of the new language.
  links.languageChanged = [this](const std::string& file) {
    NameControlsForAccessibility();
    for (TListViewFrame* f : tabs_->ListFrames()) f->ApplyLanguage(file);
    emit LanguageSwitched();
  };
  links.languageFile = [this] { return languageFile_; };
  links.setLanguageFile = [this](const std::string& file) { languageFile_ = file; };
  tabs_->AttachReaderParts(links);
}

void TVuvEzedMainForm::ConnectCommands() {
  // A name that no action carries is skipped without a message, so a renamed action loses its
  // command silently. The connection ends when the context object is destroyed, which keeps a slot
  // from running on a part that has gone.
  auto on = [this](const char* name, QObject* context, auto slot) {
    if (QAction* a = findChild<QAction*>(QLatin1String(name))) connect(a, &QAction::triggered, context, slot);
  };
  TTreePane* tree = tree_.get();
  for (const char* name : {"NewChannelToolBtn", "NewChannelMenu"})
    on(name, tree, [tree] { tree->NewChannelMenuClick(); });
  for (const char* name : {"NewChannelBirBtn", "NewChannelDirMenu"})
    on(name, tree, [tree] { tree->NewChannelDirMenuClick(); });
  for (const char* name : {"ReNameChannelBtn", "ReNameChannelMenu"})
    on(name, tree, [tree] { tree->ReNameChannelMenuClick(); });
  for (const char* name : {"DelChannelBtn", "DelChannelMenu"}) on(name, tree, [tree] { tree->DelChannelMenuClick(); });
  on("FullExpandChannelMenu", tree, [tree] { tree->FullExpandChannelMenuClick(); });
  on("FullCollapseChannelMenu", tree, [tree] { tree->FullCollapseChannelMenuClick(); });
  on("ChannelPropertyMenu", tree, [tree] { tree->ChannelPropertyMenuClick(); });
  on("ChannelSourcrMenu", tree, [tree] { tree->ChannelSourcrMenuClick(); });
  on("RefreshChannelMenu", tree, [tree] { tree->LoadChannelTree(); });
  on("ImportOPMLMenu", tree, [tree] { tree->ImportOPMLMenuClick(); });
  // The argument chooses the extent of the export: 1 for the selected folder, 0 for all channels.
  on("ExportSelectedMenu", tree, [tree] { tree->ExportSelectedMenuClick(1); });
  on("ExportAllChannelMenu", tree, [tree] { tree->ExportSelectedMenuClick(0); });
  on("OptionBtn", this, [this] {
    if (closing_) return;
    updates_->SaveChannelList();  // the dialog may change every channel in the file
    // Every result but 1 counts as not accepted, and then nothing below is applied. The channel
    // list has been saved by that time either way.
    if (NubraLibrary::ShowOptionForm() != 1) return;
    // Re-read what the dialog may have changed (the scheduler reads its own limit).
    tray_->ApplyTrayType();
    updates_->Scheduler().OptionsAccepted();
    tabs_->ApplyListColors();
    tree_->LoadChannelTree();
  });
  on("FilterBtn", tabs_.get(), [this] { tabs_->FilterBtnClick(); });
  on("HelpBtn", this, [this] { HelpBtnClick(); });
  on("CloseBtn", this, [this] { close(); });
  on("ExitMenu", this, [this] { close(); });
  on("MinimizeMenu", tray_.get(), [this] { tray_->MinimizeMenuClick(); });
  on("RestoreMenu", tray_.get(), [this] { tray_->NewTrayIcon1LeftBtnDown(); });
  on("AboutBtn", this, [this] {
    // The built-in box is only the fallback for when no receiver is connected to AboutRequested;
    // with one connected, the signal alone is sent.
    if (Handled(&TVuvEzedMainForm::AboutRequested))
      emit AboutRequested();
    else
      QMessageBox::about(this, QStringLiteral("Pelinor"),
                         QStringLiteral("Pelinor %1").arg(QLatin1String(PELINOR_VERSION)));
  });
  // Hints of menus and buttons go to the message panel.
  for (QAction* a : findChildren<QAction*>())
    connect(a, &QAction::hovered, this, [this, a] {
      if (!closing_) status_->SetMessage(a->statusTip());
    });
}

// To be called once the constructor is done. The channels are loaded before the first list tab
// opens and before the scheduler is armed, and the language texts are applied before the
// accessible names, which are taken from the texts shown.
void TVuvEzedMainForm::FormCreate() {
  RecordInstallPath();
  tree_->LoadChannelTree();
  LoadWindowPlacement();
  tabs_->OpenListTab(TREE_KIND_CHANNEL, QString());
  TExploreFrame* start = tabs_->OpenReaderTab(QStringLiteral("about:blank"));
  std::string startPage = Setting(Key::StarPage);
  // StarPage wins over MakerHomePage. If both are empty, the reader stays on about:blank.
  if (startPage.empty()) startPage = Setting(Key::MakerHomePage);
  if (start && !startPage.empty()) start->Navigate(QString::fromStdString(startPage));
  tray_->ApplyTrayType();
  updates_->Scheduler().ArmAtStartup();
  if (SettingIsYes(Key::AutoCheckNewVersion)) versionCheck_->Start();
  // Texts of the window: the language file's entries over the design texts.
  tabs_->Languages()->ApplyLanguageTexts();
  NameControlsForAccessibility();
  NubraLibrary::SetProxy();
}

void TVuvEzedMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt sends a show event each time a hidden window comes back, for example from the tray, so the
  // steps below are held to the first one. With no instance attached yet, AttachInstance starts
  // the listening instead.
  if (formShown_) return;
  formShown_ = true;
  tabs_->FitNavigationBar();
  // From now on the hand-off tool may talk to us.
  if (instance_) instance_->Listen();
}

void TVuvEzedMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  tabs_->FitNavigationBar();
}

void TVuvEzedMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Change events arrive before the tray part exists: setting the icon and the font in BuildParts
  // already causes them. Hence the test for null.
  if (tray_) tray_->WindowChanged(event);
}

void TVuvEzedMainForm::AttachInstance(TSingleInstance* instance) {
  instance_ = instance;
  connect(instance_, &TSingleInstance::ActivateRequested, this, &TVuvEzedMainForm::ActivateFromOutside);
  connect(instance_, &TSingleInstance::HandoffFileReady, this, &TVuvEzedMainForm::HandoffFileReady);
  if (formShown_) instance_->Listen();
}

void TVuvEzedMainForm::ActivateFromOutside() {
  if (closing_) return;
  // Brought to the front as it is; a window in the tray or minimised stays so.
  if (isVisible() && !isMinimized()) {
    raise();
    activateWindow();
  }
}

void TVuvEzedMainForm::RequestClose() {
  if (closing_) return;
  if (!isVisible()) show();
  close();
}

void TVuvEzedMainForm::closeEvent(QCloseEvent* event) {
  // The shutdown runs once; a further close event is merely accepted. The placement is saved
  // first, while the window is still as the user left it, and closing_ is set before the scheduler
  // and the other windows are stopped, so that handlers called on the way return at once.
  if (!closing_) {
    SaveWindowPlacement();
    closing_ = true;
    outsideMessages_->Closing = true;
    updates_->Shutdown();
    TAlertForm::CloseAll();
    HideBusyNotice();
    tray_->Hide();
  }
  event->accept();
}

TChannelTreeView* TVuvEzedMainForm::TreeView() const { return tree_->View(); }
QSplitter* TVuvEzedMainForm::TreeSplitter() const { return splitter1_; }

void TVuvEzedMainForm::HideLeftTreeBtnClick() {
  bool show = !tree_->Panel()->isVisible();
  tree_->Panel()->setVisible(show);
  splitter1_->Button()->setIcon(AppImages::LayoutImage(show ? "HIDETREE_1" : "HIDETREE_2"));
}

// Only the file name decides the language, in either letter case; the folder does not count. The
// first existing page wins, and if there is none, the path in the data folder is returned all the
// same, so callers must test that it exists. The folders are joined without a separator and so
// must end in a slash.
QString TVuvEzedMainForm::HelpPagePath() const {
  // The page in the language of the interface; English for every language but Chinese.
  const bool chinese = QFileInfo(QString::fromStdString(languageFile_))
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
  if (closing_) return;
  // The help shipped with the program, in the reader: it works offline and
  // matches the installed version.
  const QString page = HelpPagePath();
  if (!QFileInfo::exists(page)) return;
  TExploreFrame* frame = tabs_->OpenReaderTab(page);
  if (!frame) return;
  // A tab opened for an address is not told its page's title: it is named
  // after the command.
  TPageControl* pages = tabs_->ReaderPages();
  if (const QAction* help = findChild<QAction*>("HelpBtn"))
    pages->setTabText(pages->indexOf(frame), help->text().remove('&'));
  pages->setCurrentWidget(frame);
}

void TVuvEzedMainForm::ShowBusyNotice(const QString& text, bool modal) {
  HideBusyNotice();
  busyForm_ = new TBusyForm(this, text);
  // Disabling the window also disables its child widgets, and the notice is created with the
  // window as parent. It is therefore enabled again afterwards; the other way round it would stay
  // disabled.
  setEnabled(false);
  busyForm_->setEnabled(true);
  if (modal) busyForm_->setWindowModality(Qt::ApplicationModal);
  busyForm_->show();
  // Painted at once instead of through the event loop, so the text is visible even if the caller
  // goes straight on to work that blocks the loop.
  busyForm_->repaint();
}

// May be called with no notice open, as ShowBusyNotice and closeEvent do. The QPointer is null if
// the form has already been destroyed, and restoring the cursor does nothing when no override is
// set.
void TVuvEzedMainForm::HideBusyNotice() {
  if (busyForm_) delete busyForm_.data();
  busyForm_ = nullptr;
  setEnabled(true);
  QApplication::restoreOverrideCursor();
}

void TVuvEzedMainForm::ShowInfoBox(const QString& title, const QString& text, bool warning) {
  // Not modal: the window keeps running (and a test keeps driving it).
  auto* box =
      new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title, text, QMessageBox::Ok, this);
  box->setObjectName("InfoBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

void TVuvEzedMainForm::ShowBrokenFileNotices() {
  if (closing_) return;
  std::vector<BrokenFileNotice> notices = TakeBrokenFileNotices();
  if (notices.empty()) return;
  TextPair kept =
      Texts("BrokenFileMsg", "文件“%1”无法使用（%2），已另存为“%3”。程序使用该文件的默认内容。", "文件已损坏");
  TextPair left = Texts("UnusableFileMsg", "文件“%1”无法使用（%2）。程序使用该文件的默认内容。", "文件已损坏");
  QStringList lines;
  for (const BrokenFileNotice& n : notices) {
    // An empty keptAs means that no copy was kept, so the pattern with two places is used instead
    // of the one with three. The values go into a single arg call, which replaces them in one
    // pass: a path that contains "%2" is shown as it is and not filled in.
    if (n.keptAs.empty())
      lines << Q(left.caption).arg(Q(n.path), Q(n.reason));
    else
      lines << Q(kept.caption).arg(Q(n.path), Q(n.reason), Q(n.keptAs));
  }
  auto* box = new QMessageBox(QMessageBox::Warning, Q(kept.hint), lines.join("\n\n"), QMessageBox::Ok, this);
  box->setObjectName("BrokenFileBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}
