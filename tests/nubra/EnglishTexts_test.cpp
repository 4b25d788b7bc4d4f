// With the English language file chosen, the library's dialogs show no
// Chinese text: every visible text comes from the language file.
#include <QtTest>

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
    WriteSetting(MainSetting, "LanguagePath", LanguageFolder() + languageFile);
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
};

QTEST_MAIN(EnglishTextsTest)
#include "EnglishTexts_test.moc"
