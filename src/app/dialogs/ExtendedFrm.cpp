/*
 * Builds and runs the dialog that writes a news bin or a watch into the extended file. The
 * constructor creates both pages; the opener then sets mode, calls LoadWatch for a watch being
 * changed and shows the dialog, at which point FormShow picks the page and the title. OKBtnClick
 * hands the input to OkNewsBin or OkWatch, which check it, write the outline and report back
 * through a Result. ResultName carries the old name in and the written name out, and Tag becomes 1
 * once the write has succeeded.
 */
#include "app/dialogs/ExtendedFrm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/dialogs/CheckBoxLabel.h"
#include "app/dialogs/DialogPictures.h"
#include "app/dialogs/DialogTexts.h"
#include "app/window/AppLog.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/WatchMatch.h"
#include "nubra/PaletteColours.h"

namespace {
constexpr const char* Section = "ExtendedFunForm";

QLabel* NewLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  return l;
}

// A page heading: bold and five points larger than the label's normal font, so 9 points become 14.
// The colour is chosen from the palette before the style sheet is set, because the sheet changes
// the label's own colours.
QLabel* CaptionLabel(QWidget* parent, const char* name, const char* text) {
  QLabel* l = NewLabel(parent, name, text);
  QFont f = l->font();
  f.setPointSize(f.pointSize() + 5);
  f.setBold(true);
  l->setFont(f);
  l->setStyleSheet(TextColourSheet(DesignBlue(l->palette())));
  return l;
}

QCheckBox* NewBox(QWidget* parent, const char* name, bool checked) {
  auto* b = new QCheckBox(parent);
  b->setObjectName(name);
  b->setChecked(checked);
  return b;
}
}  // namespace

TExtendedFunForm::TExtendedFunForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ExtendedFunForm");
  WizImage = new QLabel(this);
  WizImage->setObjectName("WizImage");
  WizImage->setFixedWidth(120);
  WizImage->setAlignment(Qt::AlignTop);
  Notebook1 = new QStackedWidget(this);
  Notebook1->setObjectName("Notebook1");
  // The order of these two calls fixes the page numbers FormShow uses: 0 is the watch page and 1
  // the news bin page. They do not follow the Mode values, where the bin is 0.
  Notebook1->addWidget(MakeWatchPage());
  Notebook1->addWidget(MakeNewsBinPage());

  OKBtn = new QPushButton(QString::fromUtf8("确定"), this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QString::fromUtf8("取消"), this);
  CancelBtn->setObjectName("CancelBtn");
  connect(OKBtn, &QPushButton::clicked, this, &TExtendedFunForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* right = new QVBoxLayout;
  right->addWidget(Notebook1, 1);
  right->addLayout(buttons);
  auto* main = new QHBoxLayout(this);
  main->addWidget(WizImage);
  main->addLayout(right, 1);
  resize(520, 380);
  // Runs last because it writes to the buttons and to widgets of both pages, whose pointers are
  // null until they are created.
  ApplyLanguage();
}

QWidget* TExtendedFunForm::MakeNewsBinPage() {
  auto* page = new QWidget;
  page->setObjectName("AddNewsBin");
  NewsCaptionLabel = CaptionLabel(page, "NewsCaptionLabel", "新增剪报室");
  Label2 = NewLabel(page, "Label2",
                    "“剪报室”会存放著你想要记住的新闻项目。要把任何新闻项目复制到剪报室时，只需在该项目上按下鼠标右键然"
                    "后选择“新增到剪报室” 即可。");
  Label2->setWordWrap(true);
  BinNameLabel = NewLabel(page, "BinNameLabel", "剪报室名称：");
  NewsBinEdit = new QLineEdit(page);
  NewsBinEdit->setObjectName("NewsBinEdit");
  NewsBinEdit->setMaxLength(100);
  auto* l = new QVBoxLayout(page);
  l->addWidget(NewsCaptionLabel);
  l->addWidget(Label2);
  l->addSpacing(12);
  l->addWidget(BinNameLabel);
  l->addWidget(NewsBinEdit);
  l->addStretch();
  return page;
}

QWidget* TExtendedFunForm::MakeWatchPage() {
  auto* page = new QWidget;
  page->setObjectName("AddWatch");
  WatchCaptionLabel = CaptionLabel(page, "WatchCaptionLabel", "新增监视室");
  Label1 =
      NewLabel(page, "Label1",
               "“监视室”会搜索下载的新闻项目. 当某频道里的频道更新时, 监视室就会收集含有底下那些关键词的新闻项目。");
  Label1->setWordWrap(true);
  Label3 = NewLabel(page, "Label3", "监视室名称：");
  WatchNameEdit = new QLineEdit(page);
  WatchNameEdit->setObjectName("WatchNameEdit");
  WatchNameEdit->setMaxLength(50);
  Label4 = NewLabel(page, "Label4", "监视带有下列关键词的新闻项目：");
  WatchWordEdit = new QLineEdit(page);
  WatchWordEdit->setObjectName("WatchWordEdit");
  AddBtn = new QPushButton(QString::fromUtf8("新增"), page);
  AddBtn->setObjectName("AddBtn");
  AddBtn->setEnabled(false);
  KeyWordsListBox = new QListWidget(page);
  KeyWordsListBox->setObjectName("KeyWordsListBox");
  DelBtn = new QPushButton(QString::fromUtf8("删除"), page);
  DelBtn->setObjectName("DelBtn");
  DelBtn->setEnabled(false);
  Label5 = NewLabel(page, "Label5", "关键字地址：");
  InTitleCheckBox = NewBox(page, "InTitleCheckBox", true);
  InTitleLabel = NewLabel(page, "InTitleLabel", "在新闻项目标题中");
  InDescCheckBox = NewBox(page, "InDescCheckBox", true);
  InDescLabel = NewLabel(page, "InDescLabel", "在新闻项目描述中");
  Label6 = NewLabel(page, "Label6", "选项:");
  WholeWordsCheckBox = NewBox(page, "WholeWordsCheckBox", true);
  WholeWordsLabel = NewLabel(page, "WholeWordsLabel", "完整字符串");
  MatchCaseCheckBox = NewBox(page, "MatchCaseCheckBox", false);
  MatchCaseLabel = NewLabel(page, "MatchCaseLabel", "大小写匹配");
  MatchAllWordsCheckBox = NewBox(page, "MatchAllWordsCheckBox", false);
  MatchAllWordsLabel = NewLabel(page, "MatchAllWordsLabel", "匹配所有的关键词");
  // The boxes are created without text, so the labels are their captions. Without the binding a
  // click on the words would not change the box.
  CheckBoxLabel::Bind(InTitleLabel, InTitleCheckBox);
  CheckBoxLabel::Bind(InDescLabel, InDescCheckBox);
  CheckBoxLabel::Bind(WholeWordsLabel, WholeWordsCheckBox);
  CheckBoxLabel::Bind(MatchCaseLabel, MatchCaseCheckBox);
  CheckBoxLabel::Bind(MatchAllWordsLabel, MatchAllWordsCheckBox);

  // Any text enables the button, even blanks; AddBtnClick makes the stricter test. Clearing the
  // field after a word was added disables the button again through this same signal.
  connect(WatchWordEdit, &QLineEdit::textChanged, this,
          [this](const QString& text) { AddBtn->setEnabled(!text.isEmpty()); });
  connect(WatchWordEdit, &QLineEdit::returnPressed, this, [this] {
    if (AddBtn->isEnabled()) AddBtnClick();
  });
  connect(AddBtn, &QPushButton::clicked, this, &TExtendedFunForm::AddBtnClick);
  connect(KeyWordsListBox, &QListWidget::itemSelectionChanged, this,
          [this] { DelBtn->setEnabled(!KeyWordsListBox->selectedItems().isEmpty()); });
  connect(DelBtn, &QPushButton::clicked, this, &TExtendedFunForm::DelBtnClick);

  auto* g = new QGridLayout(page);
  int r = 0;
  g->addWidget(WatchCaptionLabel, r++, 0, 1, 3);
  g->addWidget(Label1, r++, 0, 1, 3);
  g->addWidget(Label3, r, 0);
  g->addWidget(WatchNameEdit, r++, 1, 1, 2);
  g->addWidget(Label4, r++, 0, 1, 3);
  g->addWidget(WatchWordEdit, r, 0, 1, 2);
  g->addWidget(AddBtn, r++, 2);
  g->addWidget(KeyWordsListBox, r, 0, 2, 2);
  g->addWidget(DelBtn, r, 2, Qt::AlignTop);
  // The keyword list starts at row 5 and spans two rows, so the option rows begin at row 7.
  r += 2;
  // Puts a caption and up to three pairs of box and label into one grid row; a missing third pair
  // is null and skipped. r is captured by reference, so the two calls below fill rows 7 and 8.
  auto boxRow = [&](QLabel* caption, QCheckBox* a, QLabel* la, QCheckBox* b, QLabel* lb, QCheckBox* c = nullptr,
                    QLabel* lc = nullptr) {
    auto* h = new QHBoxLayout;
    h->addWidget(caption);
    for (auto [box, label] : {std::pair{a, la}, std::pair{b, lb}, std::pair{c, lc}}) {
      if (!box) continue;
      h->addWidget(box);
      h->addWidget(label);
    }
    h->addStretch();
    g->addLayout(h, r++, 0, 1, 3);
  };
  boxRow(Label5, InTitleCheckBox, InTitleLabel, InDescCheckBox, InDescLabel);
  boxRow(Label6, WholeWordsCheckBox, WholeWordsLabel, MatchCaseCheckBox, MatchCaseLabel, MatchAllWordsCheckBox,
         MatchAllWordsLabel);
  return page;
}

void TExtendedFunForm::ApplyLanguage() {
  ApplyWidgetText(OKBtn, Section, "确定");
  ApplyWidgetText(CancelBtn, Section, "取消");
  ApplyWidgetText(NewsCaptionLabel, Section, "新增剪报室");
  ApplyWidgetText(BinNameLabel, Section, "剪报室名称：", "    ");
  ApplyWidgetText(Label2, Section, "很多内容。");
  ApplyWidgetText(WatchCaptionLabel, Section, "新增监视室");
  ApplyWidgetText(Label1, Section, "“监视室”内容");
  ApplyWidgetText(Label3, Section, "监视室名称：");
  ApplyWidgetText(Label4, Section, "监视带有下列关键词的新闻项目：");
  ApplyWidgetText(Label5, Section, "关键词地址：");
  ApplyWidgetText(Label6, Section, "选项:");
  ApplyWidgetText(AddBtn, Section, "新增");
  ApplyWidgetText(DelBtn, Section, "删除");
  ApplyWidgetText(InTitleLabel, Section, "在新闻项目标题中");
  ApplyWidgetText(InDescLabel, Section, "在新闻项目描述中");
  ApplyWidgetText(WholeWordsLabel, Section, "完整字符串");
  ApplyWidgetText(MatchCaseLabel, Section, "大小写匹配");
  ApplyWidgetText(MatchAllWordsLabel, Section, "匹配所有的关键词");
}

// The page is prepared on each show event, not once in the constructor, because mode is set after
// construction.
void TExtendedFunForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TExtendedFunForm::FormShow() {
  if (mode == NewNewsBin) {
    WizImage->setPixmap(PictureFromSvg(AddNewsBinSvg()));
    Notebook1->setCurrentIndex(1);
    // The title is copied from the heading, which ApplyLanguage has already filled, so both show
    // the same translated text.
    setWindowTitle(NewsCaptionLabel->text());
    NewsBinEdit->setFocus();
    return;
  }
  WizImage->setPixmap(PictureFromSvg(AddWatchSvg()));
  Notebook1->setCurrentIndex(0);
  // Changing a watch shares the page of a new one and differs in its heading. The heading has to
  // be replaced before the window title is copied from it.
  if (mode == ChangeWatch)
    WatchCaptionLabel->setText(LookupDialogText(Section, "ModifyWatchLabel", "修改监视室属性").caption);
  setWindowTitle(WatchCaptionLabel->text());
  WatchNameEdit->setFocus();
}

// Needed before OK in ChangeWatch mode: the name kept in ResultName is the one OkWatch compares
// the new name with, and it leads to the outline to be deleted. The keyword list is cleared first,
// so loading a second record does not mix its words with those of the first.
void TExtendedFunForm::LoadWatch(const EXTENDED_TREE_INFO_STRUCT& record) {
  WatchNameEdit->setText(QString::fromStdString(record.text));
  ResultName = QString::fromStdString(record.text);
  KeyWordsListBox->clear();
  for (const std::string& k : CommaTextToKeywords(record.keywords)) KeyWordsListBox->addItem(QString::fromStdString(k));
  // The five boxes are stored as two texts, one for where to search and one for the options.
  // OkWatch writes them back through LocationText and OptionsText.
  WatchFlags f = ParseWatchFlags(record.location, record.options);
  InTitleCheckBox->setChecked(f.inTitle);
  InDescCheckBox->setChecked(f.inDesc);
  WholeWordsCheckBox->setChecked(f.wholeWords);
  MatchCaseCheckBox->setChecked(f.matchCase);
  MatchAllWordsCheckBox->setChecked(f.allWords);
}

void TExtendedFunForm::AddBtnClick() {
  QString word = WatchWordEdit->text();
  // Trimming serves the test alone. The word is added as typed, so surrounding blanks become part
  // of the keyword, and a word already in the list is added a second time.
  if (word.trimmed().isEmpty()) {
    Error("BlankKeyWordMsg", "关键词不能只由空格组成。");
    return;
  }
  KeyWordsListBox->addItem(word);
  WatchWordEdit->clear();
}

void TExtendedFunForm::DelBtnClick() {
  QListWidgetItem* item = KeyWordsListBox->currentItem();
  // The button can be enabled while no row is selected, as the last line of this method leaves it
  // when words remain. Such a press must not delete the row that is merely current.
  if (!item || !item->isSelected()) return;
  // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
  delete item;
  KeyWordsListBox->clearSelection();
  DelBtn->setEnabled(KeyWordsListBox->count() > 0);
}

void TExtendedFunForm::Error(const char* key, const char* text) {
  ShowDialogMessage(this, MessageKind::Error, Section, key, text, "错误");
}

std::vector<std::string> TExtendedFunForm::Keywords() const {
  std::vector<std::string> words;
  for (int i = 0; i < KeyWordsListBox->count(); ++i) words.push_back(KeyWordsListBox->item(i)->text().toStdString());
  return words;
}

// Separates three outcomes. A failed Result means the file could not be read or written, which is
// logged and shown here; false means the user has already been told what to correct; true closes
// the dialog. In the first two cases the dialog stays open with its input.
void TExtendedFunForm::OKBtnClick() {
  EnsureExtendedFile(ExtendedFile);
  Result<bool> done = mode == NewNewsBin ? OkNewsBin() : OkWatch();
  if (!done.ok()) {
    qCWarning(lcFiles).noquote() << QString::fromStdString(done.reason());
    Error("ExtendedFileMsg", "无法读写扩展功能文件 Extended.ext，请检查该文件。");
    return;
  }
  if (!done.value()) return;
  // Set before accept(), so that code looking at Tag after the dialog has closed finds 1 for a
  // written entry and 0 for a cancelled dialog.
  Tag = 1;
  accept();
}

Result<bool> TExtendedFunForm::OkNewsBin() {
  std::string name = NewsBinEdit->text().toStdString();
  ExtendedNameFault fault = CheckExtendedName(name);
  if (fault == ExtendedNameFault::Empty) {
    Error("NeedNewsBinNameMsg", "请输入剪报室的名称。");
    return false;
  }
  if (fault == ExtendedNameFault::Unsafe) {
    Error("BadNameMsg", "名称不能含有“/”或控制字符，不能以“.”开头，也不能超过 100 个字节。请使用别的名称。");
    return false;
  }
  std::string path = BinOutlinePath(name);
  // An outline that exists has a non-empty text attribute, so an empty answer means the name is
  // free. The test must come before AddOutline: attributes are written by path, and two bins of
  // one name would share a path.
  Result<std::string> existing = GetOutlineAttr(ExtendedFile, path, "text");
  if (!existing.ok()) return Fail(existing.reason());
  if (!existing.value().empty()) {
    Error("NewsBinExistNameMsg", "同样的剪报室的名已经存在，请使用别的名称。");
    return false;
  }
  ResultName = QString::fromStdString(name);
  // Two steps in a fixed order: the outline is created with its name under the root of the bins,
  // and then found again by its path to receive the other attributes.
  if (Result<bool> added = AddOutline(ExtendedFile, StuffRootText, name); !added.ok()) return Fail(added.reason());
  Result<bool> set = SetOutlineAttrs(ExtendedFile, path, {{"path", name}, {"extendedtype", StuffType}});
  if (!set.ok()) return Fail(set.reason());
  return true;
}

Result<bool> TExtendedFunForm::OkWatch() {
  std::string name = WatchNameEdit->text().toStdString();
  // Tested once but answered in two places: an empty name is reported first, an unusable one after
  // the checks of keywords and places. A name with a slash and an empty keyword list thus gets the
  // message about the keywords first.
  ExtendedNameFault fault = CheckExtendedName(name);
  if (fault == ExtendedNameFault::Empty) {
    Error("NeedWatchNameMsg", "请输入监视室的名称。");
    return false;
  }
  if (KeyWordsListBox->count() == 0) {
    Error("NeedKeyWordMsg", "您需要输入至少一个关键字吧？");
    return false;
  }
  if (!InTitleCheckBox->isChecked() && !InDescCheckBox->isChecked()) {
    Error("NeedKeyWordAddMsg", "您至少需要选择一种扫描关键字所在的地址吧？");
    return false;
  }
  if (fault == ExtendedNameFault::Unsafe) {
    Error("BadNameMsg", "名称不能含有“/”或控制字符，不能以“.”开头，也不能超过 100 个字节。请使用别的名称。");
    return false;
  }
  std::string path = WatchOutlinePath(name);
  // A changed watch may keep its name; another watch of a new name would end
  // up sharing this watch's file.
  if (mode == NewWatch || name != ResultName.toStdString()) {
    Result<std::string> existing = GetOutlineAttr(ExtendedFile, path, "text");
    if (!existing.ok()) return Fail(existing.reason());
    if (!existing.value().empty()) {
      Error("WatchExistNameMsg", "同样的监视室的名已经存在，请使用别的名称。");
      return false;
    }
  }
  // Built before the next line overwrites ResultName; afterwards the old name is lost and the
  // delete would look for the new one. For a new watch the path is not used.
  const std::string oldPath = WatchOutlinePath(ResultName.toStdString());
  ResultName = QString::fromStdString(name);
  // A changed watch is replaced, not edited in place. The old outline has to go before AddOutline
  // runs, or a watch that keeps its name would be in the file twice.
  if (mode != NewWatch) {
    if (Result<bool> deleted = DeleteOutline(ExtendedFile, oldPath); !deleted.ok()) return Fail(deleted.reason());
  }
  if (Result<bool> added = AddOutline(ExtendedFile, WatchRootText, name); !added.ok()) return Fail(added.reason());
  WatchFlags f;
  f.inTitle = InTitleCheckBox->isChecked();
  f.inDesc = InDescCheckBox->isChecked();
  f.wholeWords = WholeWordsCheckBox->isChecked();
  f.matchCase = MatchCaseCheckBox->isChecked();
  f.allWords = MatchAllWordsCheckBox->isChecked();
  // Writes the complete set of attributes, since the outline was just created with nothing but its
  // name. LoadWatch reads keywords, location and options back from these texts.
  Result<bool> set = SetOutlineAttrs(ExtendedFile, path,
                                     {{"path", name},
                                      {"extendedtype", WatchType},
                                      {"keywords", KeywordsToCommaText(Keywords())},
                                      {"location", LocationText(f)},
                                      {"options", OptionsText(f)}});
  if (!set.ok()) return Fail(set.reason());
  return true;
}
