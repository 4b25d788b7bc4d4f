/*
 * Builds a fixed-size modal dialog with two pictures, several texts, a clickable web address and a
 * close button. The constructor places every widget by pixel and then calls FormCreate, which
 * loads the pictures and ends in ApplyLanguage, where the texts come from the language file. Each
 * widget's objectName doubles as its key in that file, so renaming a widget cuts it off from its
 * translation. An event filter on the address label supplies the hover colours and the click,
 * which opens the same address the label shows.
 */
#include "app/dialogs/AboutFram.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "app/dialogs/DialogPictures.h"
#include "app/dialogs/DialogTexts.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/PrivateFiles.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsKeys.h"
#include "core/xml/XmlFile.h"

namespace {
constexpr const char* Section = "AboutForm";
}

QString TAboutForm::MakerWebSite() { return QString::fromStdString(SettingOr(Key::MakerWebSite)); }

TAboutForm::TAboutForm(QWidget* owner, const QString&) : QDialog(owner) {
  setObjectName("AboutForm");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(340, 288);
  setWindowTitle(QString::fromUtf8("关于"));

  // The label goes in by reference, so one call creates the widget, stores it in the member and
  // gives it the name later used as its language key.
  auto make = [this](QLabel*& label, const char* name, const QRect& geometry) {
    label = new QLabel(this);
    label->setObjectName(name);
    label->setGeometry(geometry);
  };
  // Created first so that the labels made after it stack above its white background. It ends at y
  // 247, where the second line is drawn, leaving 41 of the 288 pixels for the button strip.
  make(Label1, "Label1", QRect(0, 0, 340, 247));
  // Without this the label would not fill its area with the palette's window colour and the white
  // would not show.
  Label1->setAutoFillBackground(true);
  QPalette white = Label1->palette();
  white.setColor(QPalette::Window, Qt::white);
  Label1->setPalette(white);

  make(AboutImage, "AboutImage", QRect(4, 4, 120, 150));
  make(CaptionLabel, "CaptionLabel", QRect(132, 24, 200, 36));
  QFont big = CaptionLabel->font();
  big.setPointSize(20);
  big.setBold(true);
  big.setItalic(true);
  CaptionLabel->setFont(big);
  make(SubTitleLabel, "SubTitleLabel", QRect(132, 64, 196, 40));
  SubTitleLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
  SubTitleLabel->setWordWrap(true);
  make(VerLabel, "VerLabel", QRect(132, 112, 196, 18));
  VerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* bevel1 = new QFrame(this);
  bevel1->setObjectName("Bevel1");
  bevel1->setFrameShape(QFrame::HLine);
  bevel1->setFrameShadow(QFrame::Sunken);
  bevel1->setGeometry(8, 158, 324, 2);
  make(AppImage, "AppImage", QRect(12, 170, 32, 32));
  make(Label2, "Label2", QRect(52, 166, 280, 18));
  make(WebLabel, "WebLabel", QRect(52, 186, 280, 18));
  make(CopyRLabel, "CopyRLabel", QRect(12, 208, 320, 36));
  CopyRLabel->setWordWrap(true);
  auto* bevel2 = new QFrame(this);
  bevel2->setObjectName("Bevel2");
  bevel2->setFrameShape(QFrame::HLine);
  bevel2->setFrameShadow(QFrame::Sunken);
  bevel2->setGeometry(0, 247, 340, 2);

  CloseBtn = new QPushButton(QString::fromUtf8("关闭"), this);
  CloseBtn->setObjectName("CloseBtn");
  CloseBtn->setGeometry(250, 256, 80, 26);
  CloseBtn->setDefault(true);
  connect(CloseBtn, &QPushButton::clicked, this, [this] { done(1); });

  WebLabel->setCursor(Qt::PointingHandCursor);
  QFont underline = WebLabel->font();
  underline.setUnderline(true);
  WebLabel->setFont(underline);
  WebLabel->setText(MakerWebSite());
  WebLabel->setToolTip(MakerWebSite());
  // Makes Qt send hover events to the label; the filter installed next handles them together with
  // Enter and Leave.
  WebLabel->setAttribute(Qt::WA_Hover, true);
  WebLabel->installEventFilter(this);
  PaintWebLabel("blue");

  // Must come last, because it writes into the labels and the button created above.
  FormCreate();
}

void TAboutForm::FormCreate() {
  // The picture goes through a file in the temporary folder, removed at once.
  std::string file;
  QByteArray svg = MascotSvg();
  // If the temporary file cannot be written, the else branch renders the same SVG bytes from
  // memory, so the picture does not depend on the disk.
  if (CreateUniqueFile(GetTempFolder(), "MASCOT-", ".SVG",
                       std::string(svg.constData(), static_cast<size_t>(svg.size())), file)) {
    // The pixmap reads the file while it is constructed, which is why the file can be deleted two
    // lines later. A null result falls back to rendering from memory.
    QPixmap mascot(QString::fromStdString(file), "SVG");
    AboutImage->setPixmap(mascot.isNull() ? PictureFromSvg(svg) : mascot);
    RemoveFile(file);
  } else {
    AboutImage->setPixmap(PictureFromSvg(svg));
  }
  QIcon appIcon = QApplication::windowIcon();
  QPixmap appPicture = appIcon.isNull() ? QPixmap() : appIcon.pixmap(32, 32);
  // This covers both an application without an icon and an icon that yields no picture. The
  // built-in drawing is 64 by 64 and is scaled down to the 32 by 32 label.
  if (appPicture.isNull())
    appPicture = PictureFromSvg(AppIconSvg()).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  AppImage->setPixmap(appPicture);
  ApplyLanguage();
}

void TAboutForm::ApplyLanguage() {
  setWindowTitle(LookupDialogText(Section, "Caption", "关于").caption);
  ApplyWidgetText(CaptionLabel, Section, "Pelinor");
  ApplyWidgetText(SubTitleLabel, Section, "看新闻，就这么简单。");
  ApplyWidgetText(VerLabel, Section, "版本：");
  // The version is appended after the lookup, since ApplyWidgetText replaces the whole text. With
  // the defaults the label reads "版本：1.0", while its tool tip stays without the number.
  VerLabel->setText(VerLabel->text() + QString::fromLatin1(AboutVersionText));
  ApplyWidgetText(Label2, Section, "获取最新的产品信息，请访问我们的网站：");
  ApplyWidgetText(CopyRLabel, Section, "版权所有 © Pelinor 的作者们。保留所有权利。");
  ApplyWidgetText(CloseBtn, Section, "关闭");
}

void TAboutForm::PaintWebLabel(const char* color) { WebLabel->setStyleSheet(QString("color: %1;").arg(color)); }

void TAboutForm::WebLabelClick() { OpenUrlOnDesktop(MakerWebSite()); }

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WebLabel) {
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::HoverEnter:
        PaintWebLabel("red");
        break;
      case QEvent::Leave:
      case QEvent::HoverLeave:
        PaintWebLabel("blue");
        break;
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) WebLabelClick();
        // Releases of any button on the label end here, though only the left one opens the
        // address.
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ShowAboutBox(QWidget* owner) {
  TAboutForm form(owner, QString::fromStdString(CurrentLanguageFile()));
  form.exec();
}
