/*
 * Fills two lazily read trees from OPML documents and merges outlines picked on the left into a
 * working copy shown on the right. Every row except a placeholder carries its six text fields and
 * the raw pugi node it stands for, so a row is usable only while its document lives and that node
 * is in place. Each add that brings something new changes the working copy, is appended to a list
 * of pending imports and refreshes the target row. OK does not use the working copy: it replays
 * the pending list on the channel list file. The working copy is removed when the dialog finishes
 * and again on destruction.
 */
#include "ImportOpmlFrm.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "NubraText.h"
#include "PaletteColours.h"
#include "core/base/Paths.h"
#include "core/channels/ImportSummaryLabels.h"
#include "core/settings/Language.h"

namespace {
const char* const Section = "ImportOpmlForm";
constexpr int RecordRole = Qt::UserRole;    // QStringList of the six fields
constexpr int NodeRole = Qt::UserRole + 1;  // the outline (pugi node)
// Indexes into the list that ToList builds, so both must keep the same order: XmlUrl is 3, the
// fourth string there.
enum Field { Text, Title, Type, XmlUrl, HtmlUrl, Description };

QString Q(const std::string& s) { return QString::fromStdString(s); }

QStringList ToList(const ImportRecord& r) {
  return {Q(r.text), Q(r.title), Q(r.type), Q(r.xmlUrl), Q(r.htmlUrl), Q(r.description)};
}

// Placeholder rows are created without data, so an invalid variant marks them. A null item also
// gives false, which lets callers pass an unchecked child or current item.
bool HasRecord(const QTreeWidgetItem* item) { return item && item->data(0, RecordRole).isValid(); }
QStringList RecordOf(const QTreeWidgetItem* item) { return item->data(0, RecordRole).toStringList(); }

// Rebuilds the node handle from the address stored as an integer. The address does not keep the
// node alive: rows must be dropped before their document is reset or their outline removed. A row
// without the data yields a null node.
pugi::xml_node NodeOf(const QTreeWidgetItem* item) {
  return pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(item->data(0, NodeRole).value<quintptr>()));
}

// The missing record is tested as well as the caption, so a real channel titled "tempchild" is not
// taken for a placeholder.
bool IsPlaceholderParent(const QTreeWidgetItem* item) {
  return item->childCount() > 0 && !HasRecord(item->child(0)) &&
         item->child(0)->text(0) == TImportOpmlForm::PlaceholderCaption;
}

// Messages of the dialog in the current language; the title is the hint.
LangText NoSelectionMsg() {
  return NubraText(Section, "NoSelectionMsg", QString::fromUtf8("请先选择源频道和目标频道！"),
                   QString::fromUtf8("错误"));
}
LangText NoAddressMsg() {
  return NubraText(Section, "NoAddressMsg", QString::fromUtf8("所选择的频道没有相应的RSS频道地址，无法添加。"),
                   QString::fromUtf8("错误"));
}
QString ErrorTitle() { return NubraCaption(Section, "ErrorTitle", QString::fromUtf8("错误")); }
}  // namespace

TImportOpmlForm::TImportOpmlForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ImportOpmlForm");
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setMinimumSize(460, 317);

  auto* white = new QWidget(this);
  white->setObjectName("WhitePanel");
  // A child widget does not paint its own Window colour by default; without this the white palette
  // set below would not show.
  white->setAutoFillBackground(true);
  QPalette pal = white->palette();
  pal.setColor(QPalette::Window, Qt::white);
  white->setPalette(pal);
  white->installEventFilter(this);
  Label2 = new QLabel(white);
  Label2->setObjectName("Label2");
  Label2->setWordWrap(true);
  auto* whiteLayout = new QVBoxLayout(white);
  whiteLayout->addWidget(Label2);

  auto makeTree = [this](const char* name) {
    auto* t = new QTreeWidget(this);
    t->setObjectName(name);
    t->setHeaderHidden(true);
    t->setMinimumSize(157, 221);
    t->setCursor(Qt::PointingHandCursor);
    connect(t, &QTreeWidget::itemExpanded, this, &TImportOpmlForm::TreeViewExpanded);
    return t;
  };
  SourceTreeView = makeTree("SourceTreeView");
  DestTreeView = makeTree("DestTreeView");

  auto makeButton = [this](const char* name, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->installEventFilter(this);
    return b;
  };
  OpenOpmlBtn = makeButton("OpenOpmlBtn", QStyle::SP_DialogOpenButton);
  SingleBtn = makeButton("SingleBtn", QStyle::SP_ArrowRight);
  AllBtn = makeButton("AllBtn", QStyle::SP_MediaSeekForward);
  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  middle->addWidget(OpenOpmlBtn);
  middle->addWidget(SingleBtn);
  middle->addWidget(AllBtn);
  middle->addStretch(1);

  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  Label3->setStyleSheet(TextColourSheet(DesignBlue(Label3->palette())));
  OKBtn = new QPushButton(this);
  OKBtn->setObjectName("OKBtn");
  // Stays disabled until an add has brought in something new and the working copy was saved, so an
  // unchanged list cannot be confirmed.
  OKBtn->setEnabled(false);
  CancelBtn = new QPushButton(this);
  CancelBtn->setObjectName("CancelBtn");

  auto* trees = new QHBoxLayout;
  trees->addWidget(SourceTreeView, 1);
  trees->addLayout(middle);
  trees->addWidget(DestTreeView, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label3, 1);
  bottom->addWidget(OKBtn);
  bottom->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(white);
  layout->addLayout(trees, 1);
  layout->addLayout(bottom);

  setWindowTitle(NubraCaption(Section, "Caption", QString::fromUtf8("导入OPML文件")));
  CancelBtn->setText(NubraCaption(Section, "CancelBtn", QString::fromUtf8("取消")));
  OKBtn->setText(NubraCaption(Section, "OKBtn", QString::fromUtf8("确定")));
  OpenOpmlBtn->setToolTip(NubraCaption(Section, "OpenOpmlBtn", QString::fromUtf8("打开OPML文件")));
  SingleBtn->setToolTip(NubraCaption(Section, "SingleBtn", QString::fromUtf8("添加单个频道")));
  AllBtn->setToolTip(NubraCaption(Section, "AllBtn", QString::fromUtf8("添加所有的频道")));
  Label2->setText(
      NubraCaption(Section, "Label2", QString::fromUtf8("您可以通过选择OPML文件来添加新的频道到频道列表中。")));

  connect(OpenOpmlBtn, &QToolButton::clicked, this, &TImportOpmlForm::OpenOpmlBtnClick);
  connect(SingleBtn, &QToolButton::clicked, this, &TImportOpmlForm::SingleBtnClick);
  connect(AllBtn, &QToolButton::clicked, this, &TImportOpmlForm::AllBtnClick);
  connect(OKBtn, &QPushButton::clicked, this, &TImportOpmlForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // The working copy of the channel list, shown on the right.
  copy_ = std::make_unique<OpmlWorkingCopy>(ChannelsFilePath(), ChannelsFilePath() + "_");
  std::string error;
  // On failure the right tree stays empty and the reason shows in the status label. The add
  // buttons then find no target row, so nothing reaches the merge and OK remains disabled.
  if (copy_->Open(error)) {
    QTreeWidgetItem* root = AddRoot(DestTreeView, copy_->Body());
    root->setExpanded(true);
    DestTreeView->setCurrentItem(root);
  } else {
    Label3->setText(ReasonWords(error));
  }
}

// Covers a dialog destroyed without passing through done(); after a normal close this is a second
// Remove call.
TImportOpmlForm::~TImportOpmlForm() {
  if (copy_) copy_->Remove();
}

// Rebuilds the tree around one made-up root that stands for the body element. The root gets a
// record with only its text filled, so it passes HasRecord and can be chosen as a target. Its
// first level is read at once, hence no placeholder.
QTreeWidgetItem* TImportOpmlForm::AddRoot(QTreeWidget* tree, pugi::xml_node body) {
  tree->clear();
  auto* root = new QTreeWidgetItem(tree, {"RSS Channels"});
  ImportRecord r;
  r.text = "RSS Channels";
  root->setData(0, RecordRole, ToList(r));
  root->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(body.internal_object())));
  root->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
  for (pugi::xml_node c = body.first_child(); c; c = c.next_sibling()) AddItem(tree, root, c);
  return root;
}

// Adds one row for an outline and returns null for other nodes, such as comments. The tree
// parameter is unused because the parent row already ties the item to its tree.
QTreeWidgetItem* TImportOpmlForm::AddItem(QTreeWidget*, QTreeWidgetItem* parent, pugi::xml_node outline) {
  if (!IsOutlineElement(outline)) return nullptr;
  ImportRecord r = ReadImportRecord(outline);
  auto* item = new QTreeWidgetItem(parent, {Q(r.text)});
  item->setData(0, RecordRole, ToList(r));
  item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(outline.internal_object())));
  if (HasChildOutlines(outline)) {
    // A child row is what makes the folder expandable; its real content is read in
    // TreeViewExpanded.
    new QTreeWidgetItem(item, {PlaceholderCaption});
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
  } else {
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
  }
  return item;
}

// Reads one level when a folder is first opened. With A holding B and B holding C, opening A adds
// B with a placeholder, and C is read only when B is opened. Later expansions find no placeholder
// and return at once.
void TImportOpmlForm::TreeViewExpanded(QTreeWidgetItem* item) {
  if (!HasRecord(item) || !IsPlaceholderParent(item)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  delete item->takeChild(0);
  pugi::xml_node node = NodeOf(item);
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) AddItem(item->treeWidget(), item, c);
  QApplication::restoreOverrideCursor();
}

bool TImportOpmlForm::LoadSourceFile(const QString& path) {
  // Parsed into a local document first, so a failed load leaves the current source and its rows
  // untouched.
  pugi::xml_document doc;
  std::string error;
  if (!LoadOpmlSource(path.toStdString(), doc, error)) {
    ShowFixedMessage(this, ReasonWords(error), ErrorTitle(), QMessageBox::Critical);
    return false;
  }
  // Copies the document and frees the old nodes. Rows still in the tree point at those freed nodes
  // until AddRoot clears them, so nothing may read a source row in between. The body is then taken
  // from source_, since the copy has nodes of its own.
  source_.reset(doc);
  QTreeWidgetItem* root = AddRoot(SourceTreeView, OpmlBody(source_));
  root->setExpanded(true);
  SourceTreeView->setCurrentItem(root);
  return true;
}

void TImportOpmlForm::OpenOpmlBtnClick() {
  QFileDialog dialog(this);
  dialog.setObjectName("OpenDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({NubraCaption(Section, "OpmlFilter", QString::fromUtf8("OPML 文件 (*.opml)")),
                         NubraCaption(Section, "AllFilesFilter", QString::fromUtf8("所有文件 (*)"))});
  dialog.setDefaultSuffix("opml");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  LoadSourceFile(dialog.selectedFiles().first());
}

// Looks in the working copy, so feeds added during this session count before OK is pressed. Gives
// false when the copy could not be opened.
bool TImportOpmlForm::IsSubscribed(const QString& address) const {
  return copy_ && copy_->IsOpen() && OpmlMerger(copy_->Body()).IsSubscribed(address.toStdString());
}

void TImportOpmlForm::ShowSummary(const ImportSummary& summary) {
  ShowFixedMessage(this, Q(summary.Text(ImportSummaryLabels(CurrentLanguageFile()), 40)), windowTitle(),
                   QMessageBox::Information);
}

// Both rows must carry records and the working copy must be open; the click handlers check this.
// When nothing was added, the pending list, the saved copy and the tree stay as they are.
void TImportOpmlForm::Import(QTreeWidgetItem* dest, QTreeWidgetItem* source, bool whole, bool alwaysReport) {
  pugi::xml_node destNode = NodeOf(dest);
  pugi::xml_node sourceNode = NodeOf(source);
  OpmlMerger merger(copy_->Body());
  if (whole) {
    merger.ImportChildren(sourceNode, destNode);
  } else {
    merger.Import(sourceNode, destNode);
  }
  LastSummary = merger.Summary();
  if (!LastSummary.added.empty()) {
    imports_.push_back(MakePendingImport(sourceNode, whole, copy_->Body(), destNode));
    if (SaveWorkingCopy()) OKBtn->setEnabled(true);
    // A folder not opened yet shows the new outlines when it is opened; an
    // open one is read again (its sub-folders closed, to be read on opening).
    if (!IsPlaceholderParent(dest)) {
      // takeChildren hands the rows over to the caller, so they are deleted here. Pointers to rows
      // below dest are invalid afterwards, while dest itself survives and stays usable.
      qDeleteAll(dest->takeChildren());
      for (pugi::xml_node c = destNode.first_child(); c; c = c.next_sibling()) AddItem(DestTreeView, dest, c);
      dest->setExpanded(true);
    }
  }
  const std::string report = LastSummary.Text(ImportSummaryLabels(CurrentLanguageFile()));
  // Only the first line fits the status label. Without a line break find gives npos, and substr
  // then returns the whole text.
  Label3->setText(Q(report.substr(0, report.find('\n'))));
  if (alwaysReport || !LastSummary.present.empty() || !LastSummary.skipped.empty()) ShowSummary(LastSummary);
}

bool TImportOpmlForm::SaveWorkingCopy() {
  std::string error;
  if (copy_->Save(error)) return true;
  ShowFixedMessage(this, ReasonWords(error), ErrorTitle(), QMessageBox::Critical);
  return false;
}

void TImportOpmlForm::SingleBtnClick() {
  QTreeWidgetItem* source = SourceTreeView->currentItem();
  QTreeWidgetItem* dest = DestTreeView->currentItem();
  if (!source || !dest) {
    const LangText t = NoSelectionMsg();
    ShowFixedMessage(this, t.caption, t.hint, QMessageBox::Critical);
    return;
  }
  if (!HasRecord(source)) return;
  // The root row stands for the body, not for an outline, so it is imported as "whole": its
  // children are added one by one. It is also exempt from the address check below, as its address
  // is empty by construction.
  const bool root = source->parent() == nullptr;
  pugi::xml_node node = NodeOf(source);
  // A folder comes with everything inside it; an outline with neither an
  // address nor outlines inside cannot become a channel.
  if (!root && RecordOf(source).value(XmlUrl).isEmpty() && !HasChildOutlines(node)) {
    const LangText t = NoAddressMsg();
    ShowFixedMessage(this, t.caption, t.hint, QMessageBox::Critical);
    return;
  }
  if (!HasRecord(dest) || !copy_->IsOpen()) return;
  Import(dest, source, root, false);
  DestTreeView->setFocus();
}

void TImportOpmlForm::AllBtnClick() {
  QTreeWidgetItem* root = SourceTreeView->topLevelItemCount() ? SourceTreeView->topLevelItem(0) : nullptr;
  QTreeWidgetItem* dest = DestTreeView->currentItem();
  // Unlike the single add, a missing selection on the right falls back to the root of the channel
  // list.
  if (!dest && DestTreeView->topLevelItemCount()) dest = DestTreeView->topLevelItem(0);
  if (!root || !dest || !HasRecord(dest) || !copy_->IsOpen()) return;
  Import(dest, root, true, true);
  DestTreeView->setFocus();
}

void TImportOpmlForm::OKBtnClick() {
  std::string error;
  // The additions are made again on the channel list as it is now: what a
  // download stored in it while the dialog was open is kept.
  if (!ApplyPendingImports(ChannelsFilePath(), imports_, error)) {
    // The dialog stays open with Tag still 2 and the pending list intact, so OK can be pressed
    // again.
    ShowFixedMessage(this, ReasonWords(error), ErrorTitle(), QMessageBox::Critical);
    return;
  }
  Tag = 1;
  accept();
}

// Accepting, rejecting and closing the window all end here, so the working copy is removed
// whatever the outcome. OK has already applied its imports by then.
void TImportOpmlForm::done(int result) {
  copy_->Remove();
  QDialog::done(result);
}

// Uses the status label as a hint line: entering a tool button shows its tooltip there, replacing
// any import result, and entering the white panel clears it. The event is still passed on, so the
// widgets keep their normal hover behaviour.
bool TImportOpmlForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) {
    if (auto* b = qobject_cast<QToolButton*>(watched)) Label3->setText(b->toolTip());
  }
  if (event->type() == QEvent::Enter && watched->objectName() == "WhitePanel") Label3->clear();
  return QDialog::eventFilter(watched, event);
}
