/*
 * Builds the about box TAboutForm in a fresh temporary home for each test and compares its texts,
 * pictures, link label and return code with what is expected. The configuration file and the
 * setting under test are written before the form is constructed, because the texts are compared
 * right after construction with no reload in between. A click on the web label ends in a hook that
 * collects the address in a list.
 */
#include "app/dialogs/AboutFram.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "app/dialogs/DialogTexts.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"

class AboutFramTest : public QObject {
  Q_OBJECT
 private slots:
  void DefaultsWithoutLanguageSection() {
    TempHome home;
    // A language file without section AboutForm: every text keeps its design default.
    std::string lng = LanguageFolder() + "Bare.lng";
    // Well-formed and named, but without any text, so the words compared below cannot have come
    // from this file.
    WriteAll(lng, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Language name=\"Bare\"></Language>\n");
    WriteAll(ConfigFilePath(), ConfigTemplate);
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", lng));
    TAboutForm form(nullptr);
    QCOMPARE(form.windowTitle(), QString::fromUtf8("关于"));
    QCOMPARE(form.VerLabel->text(), QString::fromUtf8("版本：1.0"));
    QCOMPARE(form.CaptionLabel->text(), QString("Pelinor"));
    QCOMPARE(form.size(), QSize(340, 288));
    QVERIFY(!form.AboutImage->pixmap().isNull());
    QVERIFY(!form.AppImage->pixmap().isNull());
    // The temporary picture file is gone once the box exists.
    QVERIFY(!FileExists(GetTempFolder() + "MASCOT.SVG"));
  }

  void EnglishTexts() {
    TempHome home;
    WriteAll(ConfigFilePath(), ConfigTemplate);
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
    TAboutForm form(nullptr);
    QCOMPARE(form.windowTitle(), QString("About"));
    QCOMPARE(form.VerLabel->text(), QString("Version: 1.0"));
  }

  void WebLabelOpensTheMakersAddressAndCloseReturnsOne() {
    TempHome home;
    WriteAll(ConfigFilePath(), ConfigTemplate);
    Unwrap(StoreSettingValue(MainSetting, MakerWebSiteKey, "http://127.0.0.1:9/maker"));
    QStringList opened;
    SetOpenUrlHook([&](const QString& url) { opened << url; });
    TAboutForm form(nullptr);
    form.show();
    QCOMPARE(form.WebLabel->text(), QString("http://127.0.0.1:9/maker"));
    QTest::mouseClick(form.WebLabel, Qt::LeftButton);
    // The hook refers to the local list, so it is taken out before the test returns, and ahead of
    // the comparison, since a failing QCOMPARE leaves the function at once.
    SetOpenUrlHook({});
    QCOMPARE(opened, QStringList{"http://127.0.0.1:9/maker"});
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form.WebLabel, &enter);
    QVERIFY(form.WebLabel->styleSheet().contains("red"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.WebLabel, &leave);
    QVERIFY(form.WebLabel->styleSheet().contains("blue"));
    // exec() blocks, so the click has to be queued first; the zero timer fires as soon as the
    // dialog's own event loop runs.
    QTimer::singleShot(0, &form, [&] { form.CloseBtn->click(); });
    QCOMPARE(form.exec(), 1);
  }
};

QTEST_MAIN(AboutFramTest)
#include "AboutFram_test.moc"
