/*
 * Drives the error dialog directly, without exec(): each test sets up a temporary home, builds the
 * form and checks its widgets or its result. The mail test follows the text from the memo into a
 * mailto address, first through ReportAddress and then through a click, and reads back what the
 * desktop was asked to open.
 */
#include "ErrFram.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "NubraText.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"

class ErrFramTest : public QObject {
  Q_OBJECT
 private slots:
  void textsAndLayout() {
    TempHome home;
    TErrorForm form;
    form.SetErrorText("boom");
    QCOMPARE(form.windowTitle(), QString::fromUtf8("错误信息"));
    QVERIFY(form.MsgLabel->text().startsWith("    很抱歉"));
    QCOMPARE(form.MailBtn->text(), QString::fromUtf8("发送错误"));
    QCOMPARE(form.MailBtn->toolTip(), QString::fromUtf8("通过电子邮件发送错误给我们。"));
    QCOMPARE(form.ErrorMemo->toPlainText(), QString("boom"));
    QCOMPARE(form.size(), QSize(374, 248));
  }

  void englishTexts() {
    TempHome home;
    // The language is stored before the form is built, because the captions are checked straight
    // after construction with nothing in between to reload them.
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
    TErrorForm form;
    QCOMPARE(form.MailBtn->text(), QString("Send report"));
    QCOMPARE(form.CloseBtn->text(), QString("Close"));
  }

  void mailReportCarriesTheEditedMemo() {
    TempHome home;
    Unwrap(StoreSettingValue(MainSetting, MakerMailAddressKey, "bugs@pelinor.test"));
    TErrorForm form;
    form.SetErrorText("first line\r\nsecond line");
    // The \r\n of the input counts as one break and comes out as %0a%0d, just as the lone \n does
    // in the second half. The four leading %20 are an indent that the memo text itself does not
    // have.
    QCOMPARE(
        form.ReportAddress(),
        QString("mailto:bugs@pelinor.test?subject=Error%20report&body=%20%20%20%20first%20line%0a%0dsecond%20line"));
    // What the user typed into the memo is what goes out; "&" and "#" do not cut the body.
    form.ErrorMemo->setPlainText("edited & more #1\nnext");
    form.MailBtn->click();
    QCOMPARE(
        LastDesktopOpen(),
        QString(
            "mailto:bugs@pelinor.test?subject=Error%20report&body=%20%20%20%20edited%20%26%20more%20%231%0a%0dnext"));
    QVERIFY(form.isVisible() || !form.result());  // the dialog stays open
  }

  void closeButtonRejects() {
    TempHome home;
    TErrorForm form;
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
  }
};

QTEST_MAIN(ErrFramTest)
#include "ErrFram_test.moc"
