// With the English language file chosen, the library's dialogs show no
// Chinese text: every visible text comes from the language file.
#include <QFileDialog>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "ModalDriver.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "VisibleTexts.h"
#include "core/base/Paths.h"
#include "core/settings/Settings.h"
#include "nubra/ErrFram.h"
#include "nubra/ExportChannelFrm.h"
#include "nubra/ImportOpmlFrm.h"
#include "nubra/OptionFrm.h"

class EnglishTextsTest : public QObject {
  Q_OBJECT
  // What a dialog shows in Chinese under a language file, "where: text" lines.
  template <typename Dialog>
  static QStringList ChineseIn(const std::string& languageFile) {
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + languageFile));
    Dialog dialog;
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return {"not shown"};
    return visibletexts::WithCjk(&dialog);
  }

 private slots:
  void everyDialogInEnglish() {
    TempHome home;
    const struct {
      const char* name;
      QStringList (*chinese)(const std::string&);
    } dialogs[] = {
        {"options", &ChineseIn<TOptionForm>},
        {"import", &ChineseIn<TImportOpmlForm>},
        {"export", &ChineseIn<TExportChannelForm>},
        {"error", &ChineseIn<TErrorForm>},
    };
    QStringList found;
    for (const auto& d : dialogs) {
      for (const QString& line : d.chinese("English.lng")) found << QString(d.name) + ": " + line;
      // The same walk under the Chinese file sees its texts: a blind walk would pass too.
      QVERIFY2(!d.chinese("Chinese (Simplified).lng").isEmpty(), d.name);
    }
    QVERIFY2(found.isEmpty(), qPrintable("\n" + found.join('\n')));
  }

  void importMessagesAndFileChooserInEnglish() {
    TempHome home;
    Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "English.lng"));
    WriteAll(ChannelsFilePath(), ReadAll(FixturePath("nubra/foreign-channels.opml")));
    ModalDriver driver;
    QStringList filters;
    driver.onDialog = [&](QDialog* d) {
      if (auto* f = qobject_cast<QFileDialog*>(d)) filters = f->nameFilters();
      d->reject();
    };
    TImportOpmlForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenOpmlBtn->click();
    QVERIFY(!filters.isEmpty());
    QVERIFY(form.LoadSourceFile(QString::fromStdString(FixturePath("nubra/import-source.opml"))));
    form.AllBtn->click();  // the summary, always shown for "add all"
    form.AllBtn->click();  // every channel already there
    form.SourceTreeView->setCurrentItem(nullptr);
    form.SingleBtn->click();  // nothing chosen
    QCOMPARE(driver.messages.size(), 3);
    QList<visibletexts::Text> texts;
    for (const QString& f : filters) texts.push_back({"file chooser", f});
    for (const SeenMessage& m : driver.messages)
      texts << visibletexts::Text{"message title", m.title} << visibletexts::Text{"message", m.text};
    QStringList found = visibletexts::WithCjk(texts);
    QVERIFY2(found.isEmpty(), qPrintable("\n" + found.join('\n')));
  }

  // Why a file cannot be imported is told in the chosen language, the file's
  // path as it is.
  void importReasonInTheChosenLanguage() {
    TempHome home;
    const std::string source = home.data() + "no-body.opml";
    WriteAll(source, "<opml version=\"1.0\"><head><title>t</title></head></opml>");
    const struct {
      const char* file;
      const char* expected;
      const char* absent;
    } cases[] = {
        {"English.lng", "not an OPML file", "OPML 文件"},
        {"Chinese (Simplified).lng", "不是 OPML 文件", "no body element"},
    };
    for (const auto& c : cases) {
      Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + c.file));
      ModalDriver driver;
      TImportOpmlForm form;
      QVERIFY(!form.LoadSourceFile(QString::fromStdString(source)));
      QCOMPARE(driver.messages.size(), 1);
      const QString text = driver.messages[0].text;
      QVERIFY2(text.contains(QString::fromUtf8(c.expected)) && !text.contains(QString::fromUtf8(c.absent)),
               qPrintable(text));
      QVERIFY2(text.contains(QString::fromStdString(source)), qPrintable(text));
      if (std::string(c.file) == "English.lng") {
        QStringList found = visibletexts::WithCjk(QList<visibletexts::Text>{{"message", text}});
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
      }
    }
  }
};

QTEST_MAIN(EnglishTextsTest)
#include "EnglishTexts_test.moc"
