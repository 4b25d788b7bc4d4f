/*
 * Connects the window's named actions and its address box to the reader that is active at the
 * moment of use. No reader is stored: the handlers ask for the active one on each call and do
 * nothing when there is none. Text entered in the address box is resolved to an address first and
 * then passed to that reader. In the other direction, a watched reader's state changes come back
 * as signals and decide whether Back, Forward and Stop are enabled. The favourites menu is built
 * anew each time it opens.
 */
#include "app/reader/NavigationBar.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "app/reader/ExploreFram.h"
#include "core/reader/Favorites.h"
#include "core/settings/Language.h"

TNavigationBar::TNavigationBar(QWidget* window, ReaderWindowLinks links)
    : QObject(window), window_(window), links_(std::move(links)) {
  Connect("BackBtn", &TNavigationBar::BackBtnClick);
  Connect("ForwordBtn", &TNavigationBar::ForwordBtnClick);
  Connect("StopBtn", &TNavigationBar::StopBtnClick);
  Connect("RefreshBtn", &TNavigationBar::RefreshBtnClick);
  Connect("SaveBtn", &TNavigationBar::SaveBtnClick);
  Connect("FullViewBtn", &TNavigationBar::FullViewBtnClick);
  Connect("PropertiesBtn", &TNavigationBar::PropertiesBtnClick);
  Connect("PrintBtn", &TNavigationBar::PrintBtnClick);
  Connect("AddToFavBtn", &TNavigationBar::AddToFavBtnClick);
  Connect("SearchWeb", &TNavigationBar::SearchWebClick);
  Connect("NewTabBtn", &TNavigationBar::NewTabBtnClick);

  urlBox_ = window_->findChild<QComboBox*>(QStringLiteral("UrlComboBox"));
  if (urlBox_) {
    // Has to come first: a combo box has a line edit and a completer only while it is editable.
    urlBox_->setEditable(true);
    // Without this the box would add the text itself on Enter; UrlComboBoxEnter decides what goes
    // into the list.
    urlBox_->setInsertPolicy(QComboBox::NoInsert);
    // Completion keeps the letter case the user typed.
    if (urlBox_->completer()) urlBox_->completer()->setCaseSensitivity(Qt::CaseSensitive);
    connect(urlBox_->lineEdit(), &QLineEdit::returnPressed, this, &TNavigationBar::UrlComboBoxEnter);
  }

  // The favourites list hangs under the add-to-favourites button.
  favoritesMenu_ = new QMenu(window_);
  favoritesMenu_->setObjectName("FavoritesMenu");
  connect(favoritesMenu_, &QMenu::aboutToShow, this, &TNavigationBar::FillFavoritesMenu);
  if (QAction* fav = Action("AddToFavBtn")) {
    for (QToolButton* b : window_->findChildren<QToolButton*>()) {
      if (b->defaultAction() != fav) continue;
      b->setMenu(favoritesMenu_);
      // The button keeps its normal click, which adds the page, and only its arrow opens the list.
      b->setPopupMode(QToolButton::MenuButtonPopup);
    }
  }
  // Gives the three buttons a correct state before the first reader signal arrives.
  ActiveReaderChanged();
}

QAction* TNavigationBar::Action(const char* name) const { return window_->findChild<QAction*>(QLatin1String(name)); }

// An action the window does not have is passed over, so a window may carry only some of the
// buttons.
void TNavigationBar::Connect(const char* name, void (TNavigationBar::*handler)()) {
  if (QAction* a = Action(name)) connect(a, &QAction::triggered, this, handler);
}

// The default goes in as the starting value of caption, so it is what comes back if LookupText
// leaves it unchanged. The file is asked for on each call, so a language switch takes effect at
// the next use. The hint is dropped.
QString TNavigationBar::Text(const char* key, const char* defaultCaption) const {
  std::string file = links_.languageFile ? links_.languageFile() : CurrentLanguageFile();
  std::string caption = defaultCaption, hint;
  LookupText(file, "ReadMain", key, hint, caption);
  return QString::fromStdString(caption);
}

void TNavigationBar::BackBtnClick() {
  if (TExploreFrame* r = links_.activeReader()) r->GoBack();
}
void TNavigationBar::ForwordBtnClick() {
  if (TExploreFrame* r = links_.activeReader()) r->GoForward();
}
void TNavigationBar::StopBtnClick() {
  if (TExploreFrame* r = links_.activeReader()) r->Stop();
}
void TNavigationBar::RefreshBtnClick() {
  if (TExploreFrame* r = links_.activeReader()) r->Refresh();
}
void TNavigationBar::SaveBtnClick() {
  if (TExploreFrame* r = links_.activeReader()) r->SavePage();
}
void TNavigationBar::PropertiesBtnClick() {
  if (TExploreFrame* r = links_.activeReader()) r->ShowProperties();
}
void TNavigationBar::PrintBtnClick() {
  if (TExploreFrame* r = links_.activeReader()) r->PrintPreview();
}
void TNavigationBar::AddToFavBtnClick() {
  if (TExploreFrame* r = links_.activeReader()) r->AddToFavorites();
}
void TNavigationBar::NewTabBtnClick() {
  if (links_.openReaderTab) links_.openReaderTab(QStringLiteral("about:blank"));
}

// Each panel flips on its own state, so with one hidden and one shown they change places. isHidden
// tells whether the panel itself was hidden; isVisible would also be false when only a parent is
// hidden.
void TNavigationBar::FullViewBtnClick() {
  for (const char* name : {"Panel_Channel", "Panel_LeftTool"})
    if (QWidget* w = window_->findChild<QWidget*>(QLatin1String(name))) w->setVisible(w->isHidden());
}

// The hint of the row serves as the box's title and the caption as its body, hence the swapped
// order in the returned pair.
QPair<QString, QString> TNavigationBar::SearchHelpTexts() const {
  std::string file = links_.languageFile ? links_.languageFile() : CurrentLanguageFile();
  std::string caption = DefaultSearchHelpText(), hint = DefaultSearchHelpTitle;
  LookupText(file, "ReadMain", "SearchHelp", hint, caption);
  return {QString::fromStdString(hint), QString::fromStdString(caption)};
}

void TNavigationBar::SearchWebClick() {
  auto [title, text] = SearchHelpTexts();
  // At most one help box stays open. The box deletes itself on closing and the QPointer then
  // becomes null, so a box the user has already closed is not touched here.
  if (helpBox_) helpBox_->close();
  helpBox_ = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, window_);
  helpBox_->setObjectName("SearchHelpBox");
  helpBox_->setAttribute(Qt::WA_DeleteOnClose);
  // Returns at once, unlike exec, so no nested event loop runs while the box is shown.
  helpBox_->open();
}

void TNavigationBar::UrlComboBoxEnter() {
  if (!urlBox_) return;
  TExploreFrame* reader = links_.activeReader();
  if (!reader) return;
  reader->Stop();
  QString typed = urlBox_->currentText();
  AddressInput input = ResolveAddressInput(typed.toStdString());
  // A search skips both the history and the list. For an address, history_ is given the resolved
  // form while the list gets the text as typed, and only when Add returns true.
  if (!input.search && history_.Add(input.address)) urlBox_->addItem(typed);
  reader->Navigate(QString::fromStdString(input.address));
  // Leaves the user's own words in the box rather than the resolved address.
  urlBox_->setEditText(typed);
}

// Without an active reader all three buttons are disabled.
void TNavigationBar::ActiveReaderChanged() {
  TExploreFrame* r = links_.activeReader ? links_.activeReader() : nullptr;
  if (QAction* a = Action("BackBtn")) a->setEnabled(r && r->CanGoBack());
  if (QAction* a = Action("ForwordBtn")) a->setEnabled(r && r->CanGoForward());
  if (QAction* a = Action("StopBtn")) a->setEnabled(r && r->IsLoading());
}

// Signals from readers in the background are ignored, so a page loading in another tab does not
// enable Stop. Call this once per frame, as a second call would add a second connection.
void TNavigationBar::WatchReader(TExploreFrame* frame) {
  if (!frame) return;
  connect(frame, &TExploreFrame::NavigationStateChanged, this, [this](TExploreFrame* f) {
    if (links_.activeReader && links_.activeReader() == f) ActiveReaderChanged();
  });
}

void TNavigationBar::FillFavoritesMenu() {
  favoritesMenu_->clear();
  QAction* add = favoritesMenu_->addAction(Text("AddToFavoritesMenu", "添加到收藏夹"));
  add->setObjectName("AddToFavoritesMenu");
  connect(add, &QAction::triggered, this, &TNavigationBar::AddToFavBtnClick);
  favoritesMenu_->addSeparator();
  std::vector<Favorite> list = LoadFavorites();
  // With nothing stored, a disabled entry says so, and the early return leaves out the removal
  // submenu.
  if (list.empty()) {
    QAction* none = favoritesMenu_->addAction(Text("FavoritesEmpty", "（收藏夹是空的）"));
    none->setEnabled(false);
    return;
  }
  for (const Favorite& f : list) {
    QString url = QString::fromStdString(f.url);
    QString title = QString::fromStdString(f.title);
    // A title of 61 characters or more is cut to 57 plus three dots, 60 in all; one of exactly 60
    // stays whole.
    QAction* a = favoritesMenu_->addAction(title.size() > 60 ? title.left(57) + QStringLiteral("...") : title);
    a->setToolTip(url);
    a->setStatusTip(url);
    // The address is captured by value because the list is gone once this method returns.
    connect(a, &QAction::triggered, this, [this, url] {
      if (links_.openReaderTab) links_.openReaderTab(url);
    });
  }
  favoritesMenu_->addSeparator();
  QMenu* remove = favoritesMenu_->addMenu(Text("RemoveFavoriteMenu", "删除收藏"));
  remove->menuAction()->setObjectName("RemoveFavoriteMenu");
  for (const Favorite& f : list) {
    QString url = QString::fromStdString(f.url);
    QAction* a = remove->addAction(QString::fromStdString(f.title));
    a->setToolTip(url);
    // Removal goes by address, not by title. The open menu is not changed here; the next opening
    // reads the list again.
    connect(a, &QAction::triggered, this, [url] { RemoveFavorite(url.toStdString()); });
  }
}
