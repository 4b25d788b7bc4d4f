/*
 * Shows one channel's record on two tabs, lets the user edit its name, address and automatic
 * updating, and saves the result. ShowChannel fills the fields and leaves OK disabled; only user
 * edits enable it. A check downloads the typed address through downloads_, and checking_ keeps the
 * form locked and open from CheckBtnClick until DoOnThreadTerminate. OKBtnClick validates the
 * input, then hands the attributes to WriteChannel when that is set, or else writes them to the
 * outline at NodePath in ChannelFile. Tag becomes 1 just before the dialog is accepted, so a
 * caller can tell a saved change from a cancelled one.
 */
#include "app/dialogs/PropertyFram.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/dialogs/CheckDownload.h"
#include "app/dialogs/DialogTexts.h"
#include "app/window/AppLog.h"
#include "core/base/Encoding.h"
#include "core/channels/OpmlFile.h"
#include "core/net/DownloadQueue.h"
#include "nubra/PaletteColours.h"

namespace {
constexpr const char* Section = "PropertyForm";
// The blank first entry gives a channel without an interval something to match in ShowChannel.
// OKBtnClick refuses it while automatic updating is on.
const char* const kIntervals[] = {"", "10", "20", "30", "40", "50", "60", "90", "120", "180", "240"};

QLabel* NewLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  return l;
}

// 32767 is QLineEdit's own default length, so callers that omit maxLength add no limit of their
// own.
QLineEdit* NewEdit(QWidget* parent, const char* name, bool readOnly, int maxLength = 32767) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  e->setMaxLength(maxLength);
  return e;
}

// Counts come from the record as text. " 12 " gives 12, while an empty string, "abc" or a value
// too large for int such as "3000000000" gives 0.
int NumberOr0(const std::string& text) {
  bool ok = false;
  int n = QString::fromStdString(text).trimmed().toInt(&ok);
  return ok ? n : 0;
}

// Tries the fixed format that ShowChannel also displays, then the short format of the default
// locale. An empty or unreadable text yields the present moment, so the result is always a valid
// time that can be calculated with.
QDateTime ParseTime(const std::string& text) {
  QString s = QString::fromStdString(text).trimmed();
  QDateTime t = QDateTime::fromString(s, "yyyy-MM-dd HH:mm:ss");
  if (!t.isValid()) t = QLocale().toDateTime(s, QLocale::ShortFormat);
  if (!t.isValid()) t = QDateTime::currentDateTime();
  return t;
}
}  // namespace

TPropertyForm::TPropertyForm(QWidget* parent) : QDialog(parent), downloads_(MakeCheckQueue(this)) {
  setObjectName("PropertyForm");
  setWindowTitle(QString::fromUtf8("频道属性"));
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  BaseTabSheet = MakeBasePage();
  UpdateTabSheet = MakeUpdatePage();
  PageControl1->addTab(BaseTabSheet, QString::fromUtf8("基本信息"));
  PageControl1->addTab(UpdateTabSheet, QString::fromUtf8("频道更新"));
  OKBtn = new QPushButton(QString::fromUtf8("确定"), this);
  OKBtn->setObjectName("OKBtn");
  // Nothing has been changed yet; the edit handlers of the two pages turn it on.
  OKBtn->setEnabled(false);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QString::fromUtf8("取消"), this);
  CancelBtn->setObjectName("CancelBtn");
  connect(OKBtn, &QPushButton::clicked, this, &TPropertyForm::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* main = new QVBoxLayout(this);
  main->addWidget(PageControl1);
  main->addLayout(buttons);
  resize(460, 360);
  // Runs last because it needs the widgets of both pages and the two tabs to exist.
  ApplyLanguage();
}

// Override cursors form an application-wide stack. If the form goes away during a check, the wait
// cursor pushed by CheckBtnClick has to be popped here or it would stay over the whole program.
TPropertyForm::~TPropertyForm() {
  if (checking_) QApplication::restoreOverrideCursor();
}

// The page is created without a parent; addTab in the constructor hands it to the tab widget,
// which then owns it and its children.
QWidget* TPropertyForm::MakeBasePage() {
  auto* page = new QWidget;
  page->setObjectName("BaseTabSheet");
  NameLabel = NewLabel(page, "NameLabel", "频道名称：");
  NameEdit = NewEdit(page, "NameEdit", false, 200);
  descLabel = NewLabel(page, "descLabel", "频道说明：");
  DescEdit2 = NewEdit(page, "DescEdit2", true, 200);
  UrlLabel = NewLabel(page, "UrlLabel", "频道源地址：");
  UrlEdit = NewEdit(page, "UrlEdit", false);
  FileLabel = NewLabel(page, "FileLabel", "频道对应的频道文件：");
  FiileEdit = NewEdit(page, "FiileEdit", true);
  InfoLabel = NewLabel(page, "InfoLabel", "");
  InfoLabel->setWordWrap(true);
  InfoLabel->setStyleSheet(TextColourSheet(DesignBlue(InfoLabel->palette())));
  CheckBtn = new QPushButton(QString::fromUtf8("检查频道源是否可用"), page);
  CheckBtn->setObjectName("CheckBtn");
  // textEdited fires for typing only, not for setText, so ShowChannel can fill the name without
  // overwriting the description or enabling OK. While the user types, the read-only description
  // follows the name, and an emptied name disables OK.
  connect(NameEdit, &QLineEdit::textEdited, this, [this](const QString& name) {
    DescEdit2->setText(name);
    OKBtn->setEnabled(!name.isEmpty());
  });
  connect(UrlEdit, &QLineEdit::textEdited, this, [this] { OKBtn->setEnabled(!NameEdit->text().isEmpty()); });
  connect(CheckBtn, &QPushButton::clicked, this, &TPropertyForm::CheckBtnClick);
  auto* l = new QVBoxLayout(page);
  for (QWidget* w : std::initializer_list<QWidget*>{NameLabel, NameEdit, descLabel, DescEdit2, UrlLabel, UrlEdit,
                                                    FileLabel, FiileEdit, InfoLabel})
    l->addWidget(w);
  l->addWidget(CheckBtn, 0, Qt::AlignRight);
  l->addStretch();
  return page;
}

QWidget* TPropertyForm::MakeUpdatePage() {
  auto* page = new QWidget;
  page->setObjectName("UpdateTabSheet");
  ReadLabel = NewLabel(page, "ReadLabel", "已读信息数：");
  ReadEdit = NewEdit(page, "ReadEdit", true);
  Label1 = NewLabel(page, "Label1", "所有信息数：");
  AllInfoEdit = NewEdit(page, "AllInfoEdit", true);
  AutoUpdateLabel = NewLabel(page, "AutoUpdateLabel", "自动更新频率：");
  AutoUpdateCheckBox = new QCheckBox(QString::fromUtf8("每隔"), page);
  AutoUpdateCheckBox->setObjectName("AutoUpdateCheckBox");
  UpdateTimeComboBox = new QComboBox(page);
  UpdateTimeComboBox->setObjectName("UpdateTimeComboBox");
  for (const char* i : kIntervals) UpdateTimeComboBox->addItem(i);
  // Adding the first item to an empty combo box selects it; -1 returns to no selection until
  // ShowChannel picks one.
  UpdateTimeComboBox->setCurrentIndex(-1);
  AutoUpdateLabel2 = NewLabel(page, "AutoUpdateLabel2", "分钟自动更新。");
  LastUpdateLabel = NewLabel(page, "LastUpdateLabel", "最近一次更新时间：");
  LastTimeLabel = NewLabel(page, "LastTimeLabel", "");
  NextUpdateLabel = NewLabel(page, "NextUpdateLabel", "下次更新时间：");
  NextUpdateTimeLabel = NewLabel(page, "NextUpdateTimeLabel", "");
  // clicked, unlike toggled, ignores setChecked, so ShowChannel sets the combo box's enabled state
  // itself. OK is enabled here without looking at the name, which is why OKBtnClick tests the name
  // again.
  connect(AutoUpdateCheckBox, &QCheckBox::clicked, this, [this] {
    UpdateTimeComboBox->setEnabled(AutoUpdateCheckBox->isChecked());
    OKBtn->setEnabled(true);
  });
  connect(UpdateTimeComboBox, &QComboBox::activated, this, [this] { OKBtn->setEnabled(true); });
  auto* g = new QGridLayout(page);
  g->addWidget(ReadLabel, 0, 0);
  g->addWidget(ReadEdit, 0, 1, 1, 3);
  g->addWidget(Label1, 1, 0);
  g->addWidget(AllInfoEdit, 1, 1, 1, 3);
  g->addWidget(AutoUpdateLabel, 2, 0);
  g->addWidget(AutoUpdateCheckBox, 2, 1);
  g->addWidget(UpdateTimeComboBox, 2, 2);
  g->addWidget(AutoUpdateLabel2, 2, 3);
  g->addWidget(LastUpdateLabel, 3, 0);
  g->addWidget(LastTimeLabel, 3, 1, 1, 3);
  g->addWidget(NextUpdateLabel, 4, 0);
  g->addWidget(NextUpdateTimeLabel, 4, 1, 1, 3);
  g->setRowStretch(5, 1);
  return page;
}

void TPropertyForm::ApplyLanguage() {
  setWindowTitle(LookupDialogText(Section, "Caption", "频道属性").caption);
  // Only fixed captions are listed. InfoLabel, LastTimeLabel and NextUpdateTimeLabel hold values
  // of the channel or of a check and are left alone.
  for (auto [w, text] : std::initializer_list<std::pair<QWidget*, const char*>>{{NameLabel, "频道名称："},
                                                                                {descLabel, "频道说明："},
                                                                                {UrlLabel, "频道源地址："},
                                                                                {FileLabel, "频道对应的频道文件："},
                                                                                {CheckBtn, "检查频道源是否可用"},
                                                                                {OKBtn, "确定"},
                                                                                {CancelBtn, "取消"},
                                                                                {ReadLabel, "已读信息数："},
                                                                                {Label1, "所有信息数："},
                                                                                {AutoUpdateLabel, "自动更新频率："},
                                                                                {AutoUpdateCheckBox, "每隔"},
                                                                                {AutoUpdateLabel2, "分钟自动更新。"},
                                                                                {LastUpdateLabel, "最近一次更新时间："},
                                                                                {NextUpdateLabel, "下次更新时间："}})
    ApplyWidgetText(w, Section, text);
  // Tab captions and hints belong to PageControl1 rather than to the pages, so they are set by
  // index: 0 and 1 must match the addTab order in the constructor.
  DialogText base = LookupDialogText(Section, "BaseTabSheet", "基本信息");
  PageControl1->setTabText(0, base.caption);
  PageControl1->setTabToolTip(0, base.hint);
  DialogText update = LookupDialogText(Section, "UpdateTabSheet", "频道更新");
  PageControl1->setTabText(1, update.caption);
  PageControl1->setTabToolTip(1, update.hint);
}

// Keeps the pointer so that OKBtnClick can update the caller's record after writing the file. The
// record is not owned and must stay alive until then. The assignment follows the other overload
// because that one resets record_ to null.
void TPropertyForm::ShowChannel(TREE_INFO_OPMLSTRUCT* record) {
  ShowChannel(*record);
  record_ = record;
}

void TPropertyForm::ShowChannel(const TREE_INFO_OPMLSTRUCT& r) {
  record_ = nullptr;
  // The address to compare with when WriteChannel does the saving, since that route does not read
  // the file.
  shownUrl_ = r.xmlUrl;
  NameEdit->setText(QString::fromStdString(r.text));
  DescEdit2->setText(QString::fromStdString(r.title));
  UrlEdit->setText(QString::fromStdString(r.xmlUrl));
  FiileEdit->setText(QString::fromStdString("./data/feeds/" + r.lid + ".xml"));
  int all = NumberOr0(r.allinfo);
  // The record stores total and unread, so read is the difference: 50 items with 12 unread show
  // 38.
  ReadEdit->setText(QString::number(all - NumberOr0(r.unreadinfo)));
  AllInfoEdit->setText(QString::number(all));
  bool autoUpdate = r.autoupdate == "Y";
  AutoUpdateCheckBox->setChecked(autoUpdate);
  UpdateTimeComboBox->setEnabled(autoUpdate);
  // findText returns -1 for an interval that is not in the list, such as "45", which leaves
  // nothing selected.
  UpdateTimeComboBox->setCurrentIndex(UpdateTimeComboBox->findText(QString::fromStdString(r.updateinterval)));
  QDateTime last = ParseTime(r.LastFreshTime);
  LastTimeLabel->setText(last.toString("yyyy-MM-dd HH:mm:ss"));
  // No selection or the blank entry converts to 0, making the next time equal to the last one.
  // With "30", a last update at 10:00:00 gives 10:30:00.
  int minutes = UpdateTimeComboBox->currentText().toInt();
  NextUpdateTimeLabel->setText(last.addSecs(60LL * minutes).toString("yyyy-MM-dd HH:mm:ss"));
  OKBtn->setEnabled(false);
}

// Shares InfoLabel with the check, whose result replaces this line. ShowChannel does not touch the
// label, so the two may be called in either order.
void TPropertyForm::ShowLastFailure(const UpdateFailure& failure) {
  InfoLabel->setText(QString::fromStdString(ChannelFailureLine(failure)));
}

void TPropertyForm::CheckBtnClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  StartCheckDownload(*downloads_, UrlEdit->text().toStdString(),
                     [this](TInetGetFileThread& t) { DoOnThreadTerminate(t); });
  checking_ = true;
  PageControl1->setEnabled(false);
  // Must be read before OK is disabled on the next line; DoOnThreadTerminate puts this state back.
  okWasEnabled_ = OKBtn->isEnabled();
  OKBtn->setEnabled(false);
  CancelBtn->setEnabled(false);
}

void TPropertyForm::DoOnThreadTerminate(TInetGetFileThread& thread) {
  // A failed check names its cause: an address that is gone, a server that
  // is down and a missing network need different steps from the user.
  if (CheckResultCode(thread) != 0)
    InfoLabel->setText(QString::fromStdString(CheckFailureText(thread)));
  else
    InfoLabel->setText(LookupDialogText(Section, "RightUrl", "有效的频道地址。", "").caption);
  RemoveCheckFiles(thread);
  // Cleared before CheckDone is emitted, since done() ignores every attempt to close while it is
  // set, including one from a listener of that signal.
  checking_ = false;
  PageControl1->setEnabled(true);
  // Restores rather than enables, so a form without edits still cannot be confirmed after a check.
  OKBtn->setEnabled(okWasEnabled_);
  CancelBtn->setEnabled(true);
  QApplication::restoreOverrideCursor();
  emit CheckDone();
}

// accept() and reject() both end here, so this also stops the Escape key, which disabling the
// Cancel button does not.
void TPropertyForm::done(int result) {
  if (checking_) return;  // neither confirmed nor cancelled while a check runs
  QDialog::done(result);
}

void TPropertyForm::OKBtnClick() {
  if (NameEdit->text().isEmpty()) {
    ShowDialogMessage(this, MessageKind::Error, Section, "ChannelNameEditMsg", "\"频道名称\"不能为空！，请重新输入。",
                      "错误");
    // The tab holding the faulty field comes forward first, so that the focus lands on a visible
    // field.
    PageControl1->setCurrentIndex(0);
    NameEdit->setFocus();
    return;
  }
  // The text is empty both for the blank entry and for no selection at all.
  if (AutoUpdateCheckBox->isChecked() && UpdateTimeComboBox->currentText().isEmpty()) {
    ShowDialogMessage(this, MessageKind::Error, Section, "UpdateTimeMsg", "\"自动更新时间\"不能为空！，请重新输入。",
                      "错误");
    PageControl1->setCurrentIndex(1);
    UpdateTimeComboBox->setFocus();
    return;
  }
  std::string name = NameEdit->text().toStdString();
  std::string desc = DescEdit2->text().toStdString();
  std::string url = UrlEdit->text().toStdString();
  // As the channel list gives them back, so that the record kept below is the
  // one the file holds.
  for (std::string* text : {&name, &desc, &url}) MakeXmlCharData(*text);
  std::string autoUpdate = AutoUpdateCheckBox->isChecked() ? "Y" : "N";
  // Saved even when automatic updating is off, so the chosen interval is there when it is switched
  // on again.
  std::string interval = UpdateTimeComboBox->currentText().toStdString();
  // With WriteChannel set, neither ChannelFile nor record_ is touched here. The address is passed
  // on only when it changed: after a mere renaming the list holds title, autoupdate,
  // updateinterval and text.
  if (WriteChannel) {
    OutlineAttrList attrs = {{"title", desc}};
    if (url != shownUrl_) {
      // The validators of the old address would make the new one answer "unchanged".
      attrs.insert(attrs.end(), {{"xmlUrl", url}, {"ETag", ""}, {"Last-Modified", ""}});
    }
    attrs.insert(attrs.end(), {{"autoupdate", autoUpdate}, {"updateinterval", interval}, {"text", name}});
    // A refusal keeps the dialog open with the user's input, as a failed file write does below.
    if (!WriteChannel(attrs)) {
      ShowDialogMessage(this, MessageKind::Error, Section, "ChannelFileMsg", "无法写入频道列表文件，请检查该文件。",
                        "错误");
      return;
    }
    Tag = 1;
    accept();
    return;
  }
  // The old address is read from the file, not taken from shownUrl_, so a change is judged by what
  // the file holds now. Wrapping both steps lets a failed read and a failed write share one log
  // line and one message.
  auto writeFile = [&]() -> Result<bool> {
    Result<std::string> oldUrl = GetOutlineAttr(ChannelFile, NodePath, "xmlUrl");
    if (!oldUrl.ok()) return Fail(oldUrl.reason());
    OutlineAttrList attrs = {{"title", desc}, {"xmlUrl", url}};
    // The validators of the old address would make the new one answer "unchanged".
    if (oldUrl.value() != url) attrs.insert(attrs.end(), {{"ETag", ""}, {"Last-Modified", ""}});
    attrs.insert(attrs.end(), {{"autoupdate", autoUpdate}, {"updateinterval", interval}, {"text", name}});
    // One load and one save; the path finds the outline by its old name.
    return SetOutlineAttrs(ChannelFile, NodePath, attrs);
  };
  if (Result<bool> written = writeFile(); !written.ok()) {
    qCWarning(lcFiles).noquote() << QString::fromStdString(written.reason());
    ShowDialogMessage(this, MessageKind::Error, Section, "ChannelFileMsg", "无法写入频道列表文件，请检查该文件。",
                      "错误");
    return;
  }
  // Reached only after the file was written, so the record in memory never runs ahead of it. It is
  // null when the form was filled from a const record.
  if (record_) {
    record_->text = name;
    record_->title = desc;
    // Has to compare before xmlUrl is overwritten below, or the change of address would go
    // unnoticed and the old validators would remain in the record.
    if (record_->xmlUrl != url) {
      record_->ETag.clear();
      record_->LastModified.clear();
    }
    record_->xmlUrl = url;
    record_->autoupdate = autoUpdate;
    record_->updateinterval = interval;
  }
  Tag = 1;
  accept();
}
