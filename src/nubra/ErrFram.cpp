/*
 * Builds a fixed-size error dialog and turns its memo into a mailto: address. The caller puts the
 * error text in with SetErrorText; the mail button reads the memo back at the moment of the click,
 * so the user's edits are part of the report. Labels are looked up by section and name, with the
 * Chinese texts here as defaults.
 */
#include "ErrFram.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "NubraText.h"

namespace {
// The section under which this dialog's texts are looked up; the second argument of each lookup is
// the key within it.
const char* const Section = "ErrorForm";
}

TErrorForm::TErrorForm(QWidget* parent) : QDialog(parent) {
  setObjectName("ErrorForm");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(374, 248);

  auto* top = new QWidget(this);
  top->setObjectName("TopPanel");
  // A plain child widget does not paint its own background, so without this the white palette
  // colour would not show.
  top->setAutoFillBackground(true);
  QPalette pal = top->palette();
  pal.setColor(QPalette::Window, Qt::white);
  top->setPalette(pal);
  auto* picture = new QLabel(top);
  picture->setObjectName("Image1");
  picture->setFixedSize(64, 64);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(64, 64));
  MsgLabel = new QLabel(top);
  MsgLabel->setObjectName("MsgLabel");
  MsgLabel->setWordWrap(true);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->addWidget(picture, 0, Qt::AlignTop);
  topLayout->addWidget(MsgLabel, 1);

  ErrorMemo = new QPlainTextEdit(this);
  ErrorMemo->setObjectName("ErrorMemo");
  // Each line of the error text stays on one row, and long ones are reached with the scroll bar.
  ErrorMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  ErrorMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ErrorMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  MailBtn = new QPushButton(this);
  MailBtn->setObjectName("MailBtn");
  CloseBtn = new QPushButton(this);
  CloseBtn->setObjectName("CloseBtn");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(MailBtn);
  buttons->addWidget(CloseBtn);

  auto* layout = new QVBoxLayout(this);
  // The outer layout has no side margins so that the white panel touches the window's edges; the
  // memo and button rows bring their own 8 pixels.
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(top);
  auto* memoRow = new QHBoxLayout;
  memoRow->setContentsMargins(8, 0, 8, 0);
  memoRow->addWidget(ErrorMemo);
  layout->addLayout(memoRow, 1);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setContentsMargins(8, 0, 8, 0);
  buttonRow->addLayout(buttons);
  layout->addLayout(buttonRow);

  setWindowTitle(NubraCaption(Section, "Caption", QString::fromUtf8("错误信息")));
  MsgLabel->setText(NubraCaption(
      Section, "MsgLabel",
      QString::fromUtf8(
          "    很抱歉，我们的程序出现了错误；为了能让我们更快的查找出错误的原因，请您把下面的信息发送给我们，"
          "我们会尽快的修正错误的。谢谢。")));
  // This button needs a tooltip as well as a caption, so both are fetched in one call.
  LangText mail =
      NubraText(Section, "MailBtn", QString::fromUtf8("发送错误"), QString::fromUtf8("通过电子邮件发送错误给我们。"));
  MailBtn->setText(mail.caption);
  MailBtn->setToolTip(mail.hint);
  CloseBtn->setText(NubraCaption(Section, "CloseBtn", QString::fromUtf8("关闭")));

  connect(MailBtn, &QPushButton::clicked, this, &TErrorForm::MailBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Enter closes the dialog; sending takes a deliberate click.
  CloseBtn->setDefault(true);
}

void TErrorForm::SetErrorText(const QString& text) { ErrorMemo->setPlainText(text); }

QString TErrorForm::ReportAddress() const {
  QString address = QString::fromStdString(SettingOr(Key::MakerMailAddress));
  // Every character that would end or split the body is encoded, so the whole
  // text reaches the mail program; line breaks are written as "%0a%0d".
  QString text = ErrorMemo->toPlainText();
  // The pair has to be replaced before the lone "\r", or each "\r\n" would turn into two line
  // breaks.
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  QStringList lines;
  // Encoding line by line keeps the separators added below from being encoded themselves. A line
  // "a&b" becomes "a%26b"; a bare "&" would end the body field. Other characters are encoded as
  // their UTF-8 bytes, which is why the result fits Latin-1.
  for (const QString& line : text.split('\n')) lines << QString::fromLatin1(QUrl::toPercentEncoding(line));
  // The "@" is exempt from encoding so that the address keeps its usual form. The body opens with
  // four encoded spaces.
  return "mailto:" + QString::fromLatin1(QUrl::toPercentEncoding(address, "@")) +
         "?subject=Error%20report&body=%20%20%20%20" + lines.join("%0a%0d");
}

void TErrorForm::MailBtnClick() { OpenWithDesktop(ReportAddress()); }
