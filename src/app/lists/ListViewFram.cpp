/*
 * Shows the items of one feed file in a sortable list with a title filter and a context menu, and
 * reports to its owner through the Notice signal. Rows come from LoadListRows and live in the
 * model; marks such as read, starred and hidden are written back to the feed file with
 * SetItemField. A selection made by key runs through SelectionChanged, which marks the row read
 * and announces it, while a mouse press is also handled by ClickRow. LastNotifiedItem, shared by
 * both, keeps one row from being announced twice in a row. The Destroying flag turns the handlers
 * off during destruction.
 */
#include "app/lists/ListViewFram.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "app/lists/ItemListModel.h"
#include "app/lists/ListRows.h"
#include "app/window/AppImages.h"
#include "app/window/PelinorApp.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/extended/ExtendedFile.h"
#include "core/formats/HtmlText.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/store/AccountFeedFile.h"
#include "core/store/LocalFeedFile.h"
#include "core/xml/XmlFile.h"
#include "nubra/PaletteColours.h"

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }

// Every byte but ASCII letters, digits and "-._~" as %XX, so no feed text can
// add fields to a mail address.
QByteArray MailEncode(const std::string& text) {
  // Works on bytes, so a character outside ASCII becomes several escapes. "a&b" gives "a%26b":
  // 0x26 splits into the digits 2 and 6.
  static const char* hex = "0123456789ABCDEF";
  QByteArray out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The item list's view. Getting the focus without a current row, a plain
// QTreeView makes the first row current without selecting it; here no row is
// current then, so the first key selects (and reads) the row it names.
class TItemTreeView : public QTreeView {
 public:
  using QTreeView::QTreeView;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    const bool hadCurrent = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    // Just the index that the base class has set by itself is cleared. A row that was current
    // before, or that is selected, stays.
    if (!hadCurrent && currentIndex().isValid() && !selectionModel()->isSelected(currentIndex()))
      selectionModel()->clearCurrentIndex();
  }
};

// The setting holds a decimal number, read as a double and cut to an integer. For example 16711680
// is 0xFF0000, whose highest byte is blue, so the result is pure blue. Empty or unreadable text
// gives black.
QColor SettingColor(const SettingKey& key) {
  std::string v = Setting(key);
  if (v.empty()) return Qt::black;
  bool ok = false;
  double d = QString::fromStdString(v).toDouble(&ok);
  if (!ok) return Qt::black;
  auto n = static_cast<long long>(d);
  // Red in the lowest byte.
  return QColor(int(n & 0xff), int((n >> 8) & 0xff), int((n >> 16) & 0xff));
}
}  // namespace

// BuildDesign has to run first: the colours go to the model and the language texts to the widgets
// and actions it creates.
TListViewFrame::TListViewFrame(QWidget* parent) : QWidget(parent) {
  BuildDesign();
  LoadListColors();
  LanguagePath = Setting(Key::LanguagePath);
  ApplyLanguage(LanguagePath);
}

TListViewFrame::~TListViewFrame() {
  // Set before the view lets go of its model, so that handlers called from then on return at once.
  Destroying = true;
  Rss20ListView->setModel(nullptr);
}

// The object names given here are more than labels: ApplyLanguage uses them as keys into the
// language file, and other methods find the menu actions by them. Renaming one breaks both.
void TListViewFrame::BuildDesign() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  SearchTitlePanel = new QFrame(this);
  SearchTitlePanel->setObjectName("SearchTitlePanel");
  SearchTitlePanel->setFrameShape(QFrame::StyledPanel);
  auto* filter = new QHBoxLayout(SearchTitlePanel);
  filter->setContentsMargins(4, 2, 4, 2);
  auto* filterIcon = new QLabel(SearchTitlePanel);
  filterIcon->setObjectName("filtraterLabelBtn");
  filterIcon->setPixmap(AppImages::BigToolImage("FilterBtn").pixmap(16, 16));
  filtraterLabel = new QLabel(U(" 过滤器"), SearchTitlePanel);
  filtraterLabel->setObjectName("filtraterLabel");
  SearchTitleLabel = new QLabel(U("标题："), SearchTitlePanel);
  SearchTitleLabel->setObjectName("SearchTitleLabel");
  SearchTitleEdit = new QLineEdit(SearchTitlePanel);
  SearchTitleEdit->setObjectName("SearchTitleEdit");
  SearchTitleEdit->setClearButtonEnabled(true);
  ViewStyleComboBox = new QComboBox(SearchTitlePanel);
  ViewStyleComboBox->setObjectName("ViewStyleComboBox");
  ViewStyleComboBox->addItems(U("默认,未读,已读,隐藏,全部,星标").split(','));
  HideSearchBtn = new QPushButton(U("隐藏"), SearchTitlePanel);
  HideSearchBtn->setObjectName("HideSearchBtn");
  filter->addWidget(filterIcon);
  filter->addWidget(filtraterLabel);
  filter->addSpacing(8);
  filter->addWidget(SearchTitleLabel);
  filter->addWidget(SearchTitleEdit, 1);
  filter->addWidget(ViewStyleComboBox);
  filter->addWidget(HideSearchBtn);
  SearchTitlePanel->hide();
  // The panel stays disabled until LoadChannel has given it a file to filter.
  SearchTitlePanel->setEnabled(false);
  layout->addWidget(SearchTitlePanel);

  Rss20ListView = new TItemTreeView(this);
  Rss20ListView->setObjectName("Rss20ListView");
  Rss20ListView->setRootIsDecorated(false);
  Rss20ListView->setItemsExpandable(false);
  Rss20ListView->setUniformRowHeights(true);
  Rss20ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  Rss20ListView->setSelectionMode(QAbstractItemView::SingleSelection);
  Rss20ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Rss20ListView->setMouseTracking(true);
  Rss20ListView->setAllColumnsShowFocus(true);
  Rss20ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  model_ = new TItemListModel(this);
  Rss20ListView->setModel(model_);
  QHeaderView* header = Rss20ListView->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(24);
  header->resizeSection(0, 30);
  header->resizeSection(1, 335);
  header->resizeSection(2, 150);
  header->resizeSection(3, 100);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  layout->addWidget(Rss20ListView, 1);

  OperPopupMenu = new QMenu(this);
  OperPopupMenu->setObjectName("OperPopupMenu");
  // Entries start disabled and are switched on by UpdateMenuState. The frame is their parent, so
  // findChild and findChildren reach them.
  auto item = [this](QMenu* menu, const char* name, const char* caption) {
    auto* a = new QAction(U(caption), this);
    a->setObjectName(QLatin1String(name));
    a->setEnabled(false);
    menu->addAction(a);
    return a;
  };
  AddToStuffMenu = OperPopupMenu->addMenu(U("添加至剪报室"));
  AddToStuffMenu->setObjectName("AddToStuffMenu");
  // ApplyLanguage walks through actions, not menus, so the submenu's own action needs the name as
  // well to get its caption translated.
  AddToStuffMenu->menuAction()->setObjectName("AddToStuffMenu");
  AddToStuffMenu->setEnabled(false);
  QAction* copyUrl = item(OperPopupMenu, "CopyUrlMenu", "复制本条信息的Url地址");
  QAction* mail = item(OperPopupMenu, "MailNewMenu", "邮寄此信息");
  OperPopupMenu->addSeparator();
  QAction* markRead = item(OperPopupMenu, "Mark2ReadMenu", "标记本条信息为已读");
  markRead->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  QAction* markUnread = item(OperPopupMenu, "Mark2UnReadMenu", "标记本条信息为未读");
  markUnread->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  // Only an online account's items can be starred; the entry shows for them.
  QAction* star = item(OperPopupMenu, "StarItemMenu", "星标");
  star->setCheckable(true);
  QAction* hide = item(OperPopupMenu, "HideItemMenu", "隐藏选定的信息");
  OperPopupMenu->addSeparator();
  QAction* openNew = item(OperPopupMenu, "OpenInNewMenu", "在新窗口中打开");
  QAction* showAll = item(OperPopupMenu, "ShowAllMenu", "显示所有摘要信息");
  QAction* filterMenu = item(OperPopupMenu, "FilterMenu", "过滤器");
  filterMenu->setCheckable(true);
  ListTypeMenu = OperPopupMenu->addMenu(U("查看类型"));
  ListTypeMenu->setObjectName("ListTypeMenu");
  ListTypeMenu->menuAction()->setObjectName("ListTypeMenu");
  ListTypeMenu->setEnabled(false);
  listTypeGroup_ = new QActionGroup(this);
  // The tags are the numbers ViewFlagsOfTag takes, and they follow the order of the entries in
  // ViewStyleComboBox, whose index is passed to the same function.
  const struct {
    const char* name;
    const char* caption;
    int tag;
  } types[] = {{"NomalListMenu", "默认", 0}, {"UnReadListMenu", "未读", 1}, {"ReadListMenu", "已读", 2},
               {"HideListMenu", "隐藏", 3},  {"AllListMenu", "全部", 4},    {"StarredListMenu", "星标", 5}};
  for (const auto& t : types) {
    QAction* a = item(ListTypeMenu, t.name, t.caption);
    a->setEnabled(true);
    a->setCheckable(true);
    a->setData(t.tag);
    listTypeGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag = t.tag] { SetViewType(tag); });
  }
  OperPopupMenu->addSeparator();
  QAction* refresh = item(OperPopupMenu, "RefreshMenu", "更新频道");
  // Shortcuts work while the list has the focus.
  for (QAction* a : {markRead, markUnread}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with widget context works through a widget the action was added to; being in the
    // popup menu alone would tie it to that menu.
    addAction(a);
  }
  connect(copyUrl, &QAction::triggered, this, &TListViewFrame::CopyUrl);
  connect(mail, &QAction::triggered, this, &TListViewFrame::MailItem);
  connect(markRead, &QAction::triggered, this, &TListViewFrame::MarkReadToggle);
  connect(markUnread, &QAction::triggered, this, &TListViewFrame::MarkReadToggle);
  connect(hide, &QAction::triggered, this, &TListViewFrame::HideItem);
  connect(star, &QAction::triggered, this, [this] { ToggleStarred(); });
  connect(filterMenu, &QAction::triggered, this, &TListViewFrame::FilterMenuClick);
  // Sends a notice about the selected row; without a selection nothing is sent.
  auto send = [this](int code) {
    if (Destroying) return;
    if (const ListRow* r = SelectedRow()) emit Notice(code, Record(r));
  };
  connect(openNew, &QAction::triggered, this, [send] { send(NOTICE_OPEN_NEW_TAB); });
  connect(showAll, &QAction::triggered, this, [send] { send(NOTICE_SHOW_FEED); });
  connect(refresh, &QAction::triggered, this, [send] { send(NOTICE_REFRESH_CHANNEL); });
  connect(HideSearchBtn, &QPushButton::clicked, this, &TListViewFrame::FilterMenuClick);
  connect(SearchTitleEdit, &QLineEdit::textEdited, this, [this] { SearchTitleEditChange(false); });
  // The activated signal comes from the user's choice alone, so ApplyLanguage can refill the box
  // without reloading the list.
  connect(ViewStyleComboBox, &QComboBox::activated, this, [this] { SearchTitleEditChange(true); });
  connect(Rss20ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (Destroying) return;
    // The entries and the news bins are brought up to date before the menu appears.
    OperPopupMenuPopup();
    OperPopupMenu->popup(Rss20ListView->viewport()->mapToGlobal(pos));
  });
  connect(header, &QHeaderView::sectionClicked, this, &TListViewFrame::HeaderClicked);
  connect(Rss20ListView, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
    // A press with another button, such as the right one for the menu, does not change the read
    // mark here.
    if (Destroying || !(QApplication::mouseButtons() & Qt::LeftButton)) return;
    ClickRow(index.row(), index.column());
  });
  connect(Rss20ListView, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
    if (Destroying) return;
    if (const ListRow* r = model_->RowAt(index.row())) {
      ITEM_NOTICE_STRUCT hover;
      // The notice carries at most the first 1023 bytes of the link.
      hover.title = r->item.link.substr(0, 1023);
      emit Notice(NOTICE_HOVER_LINK, hover);
    }
  });
  // The selection model belongs to the model set on the view, so these connections must be made
  // after setModel. Setting another model later would need them again.
  connect(Rss20ListView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TListViewFrame::SelectionChanged);
  // Selecting the row that is current already (made current by the focus).
  connect(Rss20ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TListViewFrame::SelectionChanged);
}

FeedRootInfo TListViewFrame::ReadRoot(const std::string& path) { return ReadListRootInfo(path); }

// With a null row the title stays empty; the unread notices then put "+" or "-" in its place.
ITEM_NOTICE_STRUCT TListViewFrame::Record(const ListRow* row) const {
  ITEM_NOTICE_STRUCT r;
  r.treeKind = TreeKind;
  r.feedPath = FeedFile.toStdString();
  if (row) r.title = row->item.title;
  r.treeItemId = TreeItemId;
  return r;
}

const ListRow* TListViewFrame::SelectedRow(int* rowOut) const {
  QModelIndex current = Rss20ListView->currentIndex();
  // The current row need not be selected, for instance after the selection was cleared, so both
  // are tested. The notice row passes this test but yields null from RowAt.
  if (!current.isValid() || !Rss20ListView->selectionModel()->isRowSelected(current.row(), {})) return nullptr;
  if (rowOut) *rowOut = current.row();
  return model_->RowAt(current.row());
}

QString TListViewFrame::LoadChannel(const QString& path) {
  // Keeps SelectionChanged quiet while the rows are exchanged, so that loading a channel neither
  // announces an item nor marks one read.
  selectionAttached_ = false;
  if (Destroying) return {};
  FeedFile = path;
  int flags = VIEW_DEFAULT;
  // The hidden flag is left out just for "N" or "n"; an empty setting adds it. The view type and
  // filter text in the panel play no part in this load.
  if (QString::fromStdString(Setting(Key::ShowHideItem)).toUpper() != "N") flags |= VIEW_HIDDEN;
  ListLoadResult result = LoadListRows(path.toStdString(), flags, nullptr);
  model_->SetRows(std::move(result.rows));
  // Forgets the last announced row, so that the same position in the new list is announced when it
  // is selected.
  LastNotifiedItem = QPersistentModelIndex();
  SearchTitlePanel->setEnabled(true);
  selectionAttached_ = true;
  ResizeColumns();
  return QString::fromStdString(result.channelTitle);
}

void TListViewFrame::Reload() { LoadChannel(FeedFile); }

void TListViewFrame::ReloadView(int viewFlags) {
  if (Destroying) return;
  FillRows(viewFlags, nullptr);
}

// A null filter means no title filter, and then the rows are replaced even if the file held no
// channel, which leaves the list empty.
void TListViewFrame::FillRows(int viewFlags, const std::string* filter) {
  ListLoadResult result = LoadListRows(FeedFile.toStdString(), viewFlags, filter);
  // A filtered load that found no channel leaves the list as it was.
  if (filter && !result.loaded) return;
  model_->SetRows(std::move(result.rows));
  LastNotifiedItem = QPersistentModelIndex();
}

void TListViewFrame::ShowDownloading() {
  std::string caption = "正在下载频道列表......", hint;
  LookupText(CurrentLanguageFile(), "ListViewFram", "DownloadingMsg", hint, caption);
  model_->ShowDownloading(QString::fromStdString(caption));
}

// Runs at construction and again on palette changes, so it sets fonts, text colours and
// backgrounds anew in both branches; otherwise values of the earlier palette would remain.
void TListViewFrame::LoadListColors() {
  std::string face = Setting(Key::ListFontName);
  QFont f = font();
  // The window's own family follows the chosen face and supplies the characters or the whole font
  // when that face is not installed.
  f.setFamilies({face.empty() ? U("宋体") : QString::fromStdString(face), f.family()});
  // Rows are dark text on white and a light tint, in the colours the user
  // chose; a dark desktop without colours of the user's paints them in its
  // own colours instead.
  const QPalette colours = palette();
  // One colour chosen by the user is enough to keep the light design, since that colour was meant
  // for a light background.
  if (IsDarkPalette(colours) && Setting(Key::ListFontUnreadColor).empty() && Setting(Key::ListFontReadColor).empty()) {
    const QColor base = colours.color(QPalette::Base), text = colours.color(QPalette::Text);
    const QColor mark = colours.color(QPalette::Highlight);
    // The unread rows a quarter of the way from the background to the selection.
    const QColor tint((base.red() * 3 + mark.red()) / 4, (base.green() * 3 + mark.green()) / 4,
                      (base.blue() * 3 + mark.blue()) / 4);
    model_->SetLook(f, text, text);
    model_->SetRowBackgrounds(tint, base);
    return;
  }
  model_->SetLook(f, SettingColor(Key::ListFontUnreadColor), SettingColor(Key::ListFontReadColor));
  model_->SetRowBackgrounds(TItemListModel::UnreadBackground, Qt::white);
}

void TListViewFrame::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  const QEvent::Type type = event->type();
  if ((type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange) && !Destroying) LoadListColors();
}

void TListViewFrame::ApplyLanguage(const std::string& languageFile) {
  // An empty name stands for the current language file.
  std::string file = languageFile.empty() ? CurrentLanguageFile() : languageFile;
  auto text = [&](const char* key, const QString& design) {
    std::string caption = design.toStdString(), hint = caption;
    LookupText(file, "ListViewFram", key, hint, caption);
    return std::make_pair(QString::fromStdString(caption), QString::fromStdString(hint));
  };
  for (QLabel* l : {filtraterLabel, SearchTitleLabel}) {
    auto [c, h] = text(l->objectName().toLatin1().constData(), l->text());
    l->setText(c);
    l->setToolTip(h);
  }
  auto [hc, hh] = text("HideSearchBtn", HideSearchBtn->text());
  HideSearchBtn->setText(hc);
  HideSearchBtn->setToolTip(hh);
  {
    std::string caption = "默认,未读,已读,隐藏,全部,星标", hint;
    LookupText(file, "ListViewFram", "ViewStyleComboBox", hint, caption);
    // Clearing the box loses its index, and filling it again makes entry 0 current. The old index
    // is therefore kept and restored; -1, meaning no choice, becomes 0.
    int index = ViewStyleComboBox->currentIndex();
    ViewStyleComboBox->clear();
    ViewStyleComboBox->addItems(QString::fromStdString(caption).split(','));
    ViewStyleComboBox->setCurrentIndex(index < 0 ? 0 : index);
  }
  for (QAction* a : findChildren<QAction*>()) {
    // Separators and the news bin entries have no name and keep their text; bin names are the
    // user's data.
    if (a->objectName().isEmpty()) continue;
    auto [c, h] = text(a->objectName().toLatin1().constData(), a->text());
    a->setText(c);
    a->setToolTip(h);
  }
  QStringList columns;
  const char* keys[] = {"Columns1", "Columns2", "Columns3"};
  const char* defaults[] = {"文章标题", "发表时间", "作者"};
  for (int i = 0; i < 3; ++i) columns << text(keys[i], U(defaults[i])).first;
  model_->SetHeaderTexts(columns);
}

void TListViewFrame::FilterMenuClick() {
  // The menu entry and the panel's hide button both come here, so the new state is taken from the
  // panel, and the entry's check mark is then set to match.
  bool show = !SearchTitlePanel->isVisible();
  SearchTitlePanel->setVisible(show);
  if (auto* a = findChild<QAction*>("FilterMenu")) a->setChecked(show);
  if (show) SearchTitleEdit->setFocus();
}

void TListViewFrame::SelectionChanged() {
  if (Destroying || !selectionAttached_) return;
  QModelIndex current = Rss20ListView->currentIndex();
  if (!current.isValid()) return;
  // Column 0 stands for the whole row, as in ClickRow, so moving between columns of one row does
  // not look like a new selection.
  QModelIndex first = model_->index(current.row(), 0);
  const ListRow* r = model_->RowAt(current.row());
  if (!r) return;
  // A row selected without the mouse (arrow keys, page keys, next unread) is
  // read as it is shown, as a click does; a click marks it itself.
  // Only a selected row is shown.
  if (!Rss20ListView->selectionModel()->isRowSelected(current.row(), {})) return;
  // No mouse button held means that keys or code moved the selection.
  const bool keyed = QApplication::mouseButtons() == Qt::NoButton;
  // The row was already announced, so no second notice goes out, but a key may still have to mark
  // it read.
  if (QPersistentModelIndex(first) == LastNotifiedItem) {
    if (keyed) MarkRowRead(current.row());
    return;
  }
  UpdateMenuState();
  // The record is copied before notices are sent: a handler that loaded other rows would leave r
  // pointing at nothing.
  ITEM_NOTICE_STRUCT record = Record(r);
  if (keyed) MarkRowRead(current.row());
  emit Notice(NOTICE_SELECT_ITEM, record);
  LastNotifiedItem = first;
}

void TListViewFrame::MarkRowRead(int row) {
  const ListRow* r = model_->RowAt(row);
  // Leaving rows that are already read alone keeps the channel's unread count from being lowered
  // twice for one item.
  if (!r || r->item.read != "N") return;
  SetRead(row, true);
  ITEM_NOTICE_STRUCT n = Record(nullptr);
  n.title = "-";
  emit Notice(NOTICE_UNREAD_DELTA, n);
  UpdateMenuState();
}

// Looks from the row next to the current one, or from the end of the list given by the direction,
// and does not wrap around. In a list of 10 rows with row 9 current, going forward starts at 10,
// so the loop does not run and the result is false. An empty list ends the same way.
bool TListViewFrame::SelectUnread(bool forward, bool fromEdge) {
  if (Destroying) return false;
  const int count = model_->rowCount();
  int start = forward ? 0 : count - 1;
  QModelIndex current = Rss20ListView->currentIndex();
  if (!fromEdge && current.isValid()) start = current.row() + (forward ? 1 : -1);
  for (int row = start; row >= 0 && row < count; row += forward ? 1 : -1) {
    const ListRow* r = model_->RowAt(row);
    if (!r || r->item.read != "N") continue;
    QModelIndex index = model_->index(row, 1);
    // Making the row current leads to SelectionChanged, which announces it and marks it read if no
    // mouse button is down.
    Rss20ListView->setCurrentIndex(index);
    Rss20ListView->scrollTo(index);
    return true;
  }
  return false;
}

int TListViewFrame::UnreadRows() const {
  int n = 0;
  // Counts the loaded rows, so under a filter or another view the number can differ from the
  // channel's. The downloading notice has no record and adds nothing.
  for (int row = 0; row < model_->rowCount(); ++row)
    if (const ListRow* r = model_->RowAt(row); r && r->item.read == "N") ++n;
  return n;
}

// A press on the icon column flips the read mark in both directions; elsewhere it can just turn an
// unread row into a read one.
void TListViewFrame::ClickRow(int row, int column) {
  if (Destroying) return;
  ListRow* r = model_->MutableRowAt(row);
  if (!r) return;
  bool wasUnread = r->item.read == "N";
  bool changed = false;
  if (column == 0) {
    // The old unread state is the new read state: unread (true) becomes read, and read (false)
    // becomes unread.
    SetRead(row, wasUnread);
    changed = true;
  } else if (wasUnread) {
    SetRead(row, true);
    changed = true;
  }
  if (changed) {
    ITEM_NOTICE_STRUCT n = Record(nullptr);
    // SetRead has changed the record by now, so this looks at the new state: "N" means one more
    // unread item.
    n.title = r->item.read == "N" ? "+" : "-";
    emit Notice(NOTICE_UNREAD_DELTA, n);
  }
  // Remembered so that a later selection signal for this row does not announce it again.
  LastNotifiedItem = model_->index(row, 0);
  UpdateMenuState();
}

// Changes the row first and the file after it. If writing fails, the error is reported and the row
// keeps its new mark. The item is named to the file by its title.
void TListViewFrame::SetRead(int row, bool read) {
  ListRow* r = model_->MutableRowAt(row);
  if (!r) return;
  r->item.read = read ? "Y" : "N";
  // Icon 1 is the picture data() uses for read rows. A row set back to unread gets icon 0,
  // whatever icon it was loaded with.
  r->icon = read ? 1 : 0;
  model_->RowChanged(row);
  std::string error;
  if (!SetItemField(FeedFile.toStdString(), r->item.title, "read", r->item.read, &error))
    TErrorReporter::Instance().Report(error);
}

// Serves both the read and the unread entry. UpdateMenuState enables just the one that fits the
// row, so flipping the mark does what the chosen caption says.
void TListViewFrame::MarkReadToggle() {
  if (Destroying) return;
  int row = -1;
  const ListRow* r = SelectedRow(&row);
  if (!r) return;
  // True when the row is unread now and so is about to become read; the notice then lowers the
  // count.
  bool nowRead = r->item.read == "N";
  SetRead(row, nowRead);
  // The channel's unread count follows the mark.
  ITEM_NOTICE_STRUCT n = Record(nullptr);
  n.title = nowRead ? "-" : "+";
  emit Notice(NOTICE_UNREAD_DELTA, n);
  UpdateMenuState();
}

// An item qualifies when its guid yields a nonzero account item id. On false, the output is left
// untouched, so callers set it beforehand.
bool TListViewFrame::SelectedCanStar(bool* starred) const {
  const ListRow* r = SelectedRow();
  if (!r || AccountItemId(TrimSpace(r->item.guid.value)) == 0) return false;
  if (starred) *starred = r->item.starred == "Y";
  return true;
}

bool TListViewFrame::ToggleStarred() {
  if (Destroying) return false;
  int row = -1;
  bool starred = false;
  if (!SelectedCanStar(&starred) || !SelectedRow(&row)) return false;
  ListRow* r = model_->MutableRowAt(row);
  const std::string value = starred ? "N" : "Y";
  std::string error;
  // Here the file is written before the row, unlike in SetRead, so a failed write leaves the star
  // as it was shown.
  if (!SetItemField(FeedFile.toStdString(), r->item.title, "starred", value, &error)) {
    TErrorReporter::Instance().Report(error);
    return false;
  }
  // An unstarred row holds an empty mark while the file gets "N". Both count as unstarred, because
  // the tests in this list look for "Y".
  r->item.starred = starred ? "" : "Y";
  model_->RowChanged(row);
  UpdateMenuState();
  return true;
}

void TListViewFrame::HideItem() {
  if (Destroying) return;
  const ListRow* r = SelectedRow();
  if (!r) return;
  std::string error;
  if (!SetItemField(FeedFile.toStdString(), r->item.title, "hide", "Y", &error)) {
    TErrorReporter::Instance().Report(error);
    return;
  }
  // Reading the file again takes the place of removing the row by hand. It uses the default flags,
  // whatever view type was chosen, and r must not be used after it.
  ReloadView(VIEW_DEFAULT);
}

void TListViewFrame::CopyUrl() {
  if (const ListRow* r = SelectedRow()) QApplication::clipboard()->setText(QString::fromStdString(r->item.link));
}

void TListViewFrame::MailItem() {
  const ListRow* r = SelectedRow();
  if (!r) return;
  // The parts are encoded one by one, so the "&" and "=" written here remain the sole field
  // separators: a title "A&B" gives "subject=A%26B". The body is four spaces, the description, a
  // line break and the link.
  QByteArray address = "mailto:?subject=" + MailEncode(ItemTitleText(r->item.title)) + "&body=%20%20%20%20" +
                       MailEncode(r->item.description) + "%0a%0d" + MailEncode(r->item.link);
  // Kept as a property before the environment check, so the address can be read even when no mail
  // program is opened.
  setProperty("LastMailAddress", QString::fromLatin1(address));
  if (qEnvironmentVariableIsSet("PELINOR_NO_DESKTOP_SERVICES")) return;
  // The address is already percent-encoded; fromEncoded takes it as such, so the escapes are not
  // encoded a second time.
  QDesktopServices::openUrl(QUrl::fromEncoded(address, QUrl::StrictMode));
}

void TListViewFrame::OperPopupMenuPopup() {
  if (Destroying) return;
  UpdateMenuState();
  FillNewsBinMenu();
}

// Has to run after a change of selection, read mark or star, because the entries show the state of
// the selected row. With no row selected, r is null, and testing selected first keeps it from
// being read.
void TListViewFrame::UpdateMenuState() {
  if (Destroying) return;
  const ListRow* r = SelectedRow();
  bool selected = r != nullptr;
  for (const char* name : {"CopyUrlMenu", "HideItemMenu", "OpenInNewMenu", "ShowAllMenu", "MailNewMenu", "FilterMenu"})
    if (auto* a = findChild<QAction*>(QLatin1String(name))) a->setEnabled(selected);
  AddToStuffMenu->setEnabled(selected);
  ListTypeMenu->setEnabled(selected);
  if (auto* a = findChild<QAction*>("Mark2ReadMenu")) a->setEnabled(selected && r->item.read == "N");
  if (auto* a = findChild<QAction*>("Mark2UnReadMenu")) a->setEnabled(selected && r->item.read != "N");
  if (auto* a = findChild<QAction*>("StarItemMenu")) {
    bool starred = false;
    const bool can = SelectedCanStar(&starred);
    // The star entry disappears for items that cannot be starred, rather than being greyed out.
    a->setVisible(can);
    a->setEnabled(can);
    a->setChecked(starred);
  }
  if (auto* a = findChild<QAction*>("RefreshMenu")) {
    // Updating applies to lists opened from the channel tree, which is tree kind 0.
    a->setVisible(TreeKind == 0);
    a->setEnabled(TreeKind == 0 && selected);
  }
}

void TListViewFrame::FillNewsBinMenu() {
  std::vector<std::string> bins;
  pugi::xml_document doc;
  std::string encoding;
  std::string error;
  // If the file cannot be loaded, or below if it has no news bin root, the submenu keeps the
  // entries of its last filling, since it is cleared after these checks.
  if (!LoadXmlFile(ExtendedFilePath(), doc, encoding, error)) return;
  pugi::xml_node body = doc.document_element().child("body");
  pugi::xml_node stuff;
  for (pugi::xml_node n : body.children("outline"))
    if (std::string(n.attribute("text").value()) == StuffRootText) {
      stuff = n;
      break;
    }
  if (!stuff) return;
  for (pugi::xml_node n : stuff.children("outline")) bins.push_back(n.attribute("text").value());
  // The menu owns the actions it created, so clearing deletes them together with their
  // connections.
  AddToStuffMenu->clear();
  for (const std::string& bin : bins) {
    QAction* a = AddToStuffMenu->addAction(AppImages::ChannelImage(AppImages::PicNewsBin), QString::fromStdString(bin));
    a->setToolTip(QString::fromStdString(bin));
    // The name is captured by value because the entry outlives this call. The item is looked up
    // when the entry is chosen, not when the menu is filled.
    connect(a, &QAction::triggered, this, [this, bin] {
      const ListRow* r = SelectedRow();
      if (!r) return;
      ITEM_NOTICE_STRUCT n = Record(r);
      n.extra = bin;
      emit Notice(NOTICE_ADD_TO_BIN, n);
    });
  }
}

void TListViewFrame::HeaderClicked(int column) {
  if (Destroying) return;
  // A second click on the same column turns the direction round; a click on another column keeps
  // the direction in use.
  if (column == SortColumn) SortDescending = !SortDescending;
  SortColumn = column;
  model_->sort(column, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
  Rss20ListView->header()->setSortIndicatorShown(true);
  Rss20ListView->header()->setSortIndicator(column, SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TListViewFrame::ResizeColumns() {
  // The title column takes what the others leave (stretch mode does it).
}

int ViewFlagsOfTag(int tag);

void TListViewFrame::SetViewType(int tag) {
  if (Destroying) return;
  // Text typed into the filter is not applied to this load.
  ReloadView(ViewFlagsOfTag(tag));
}

// Takes a menu tag or a combo box index. Values outside 1 to 5, including the -1 of a box without
// a choice, give the default view.
int ViewFlagsOfTag(int tag) {
  switch (tag) {
    case 1:
      return VIEW_UNREAD;
    case 2:
      return VIEW_READ;
    case 3:
      return VIEW_HIDDEN;
    case 4:
      return VIEW_ALL;
    case 5:
      return VIEW_STARRED;
    default:
      return VIEW_DEFAULT;
  }
}

void TListViewFrame::SearchTitleEditChange(bool fromCombo) {
  if (Destroying || FeedFile.isEmpty()) return;
  std::string text = SearchTitleEdit->text().toStdString();
  // Emptying the text by typing loads the channel afresh, with the flags LoadChannel picks and not
  // those of the combo box.
  if (text.empty() && !fromCombo) {
    LoadChannel(FeedFile);
    return;
  }
  int flags = ViewFlagsOfTag(ViewStyleComboBox->currentIndex());
  if (fromCombo && text.empty()) {
    ReloadView(flags);
    return;
  }
  // Text and view type apply together: "abc" with index 1 loads the unread items whose titles
  // contain "abc". While typing, a load that finds no channel leaves the rows in place.
  FillRows(flags, &text);
}
