/*
 * Drives the TExtendedFunForm dialog through its own widgets and checks what reaches the extended
 * outline file. The tests share one path: choose a mode, show the form, fill in fields, click OK,
 * then read Tag, the recorded message keys and the saved attributes. A Messages record stands in
 * for the message boxes, so a refusal shows up as a key and no test waits for a user. TempHome
 * must come first in each test, since the file paths are asked for after it.
 */
#include "app/dialogs/ExtendedFrm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>

#include "FileFaults.h"
#include "RecordedMessages.h"
#include "ResultCheck.h"
#include "TestSupport.h"
#include "app/dialogs/DialogTexts.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/ExtendedFile.h"

namespace {
// Reads the attribute from the file at each call, so it sees what was saved and not what a form
// holds. The tests take an empty result to mean that the outline or the attribute is not there.
std::string Attr(const std::string& path, const char* attr) {
  return Unwrap(GetOutlineAttr(ExtendedFilePath(), path, attr));
}
}  // namespace

class ExtendedFrmTest : public QObject {
  Q_OBJECT
 private slots:
  // Takes one form through an empty name, three bad names and a good one, then offers the good
  // name again in a second form.
  void NewsBinPathsAndMessages() {
    TempHome home;
    Messages m;
    TExtendedFunForm form;
    form.mode = TExtendedFunForm::NewNewsBin;
    form.show();
    QCOMPARE(form.Notebook1->currentWidget()->objectName(), QString("AddNewsBin"));
    QCOMPARE(form.windowTitle(), QString::fromUtf8("新增剪报室"));
    QVERIFY(!form.WizImage->pixmap().isNull());

    form.OKBtn->click();
    QCOMPARE(m.keys, QStringList{"NeedNewsBinNameMsg"});
    QVERIFY(form.isVisible());

    // The name also serves as a file name, so a path separator, a leading dot and a control
    // character are each refused.
    for (const char* bad : {"a/b", ".hidden", "tab\tname"}) {
      form.NewsBinEdit->setText(QString::fromUtf8(bad));
      form.OKBtn->click();
      QCOMPARE(m.keys.last(), QString("BadNameMsg"));
    }
    // Tag stays 0 until an OK is accepted. The path below is spelled out by hand to show that the
    // refused "a/b" left no outline behind.
    QCOMPARE(form.Tag, 0);
    QVERIFY(Unwrap(GetOutlineAttr(ExtendedFilePath(), std::string(StuffRootText) + ",\"a/b\"", "text")).empty());

    // Spaces, non-Latin letters and above all the comma are allowed. The comma also separates the
    // parts of an outline path, so this name is found again only if it is quoted properly.
    form.NewsBinEdit->setText(QString::fromUtf8("我的 剪报, one"));
    form.OKBtn->click();
    QCOMPARE(form.Tag, 1);
    QCOMPARE(form.ResultName, QString::fromUtf8("我的 剪报, one"));
    std::string path = BinOutlinePath("我的 剪报, one");
    QCOMPARE(Attr(path, "title"), std::string("我的 剪报, one"));
    QCOMPARE(Attr(path, "path"), std::string("我的 剪报, one"));
    QCOMPARE(Attr(path, "extendedtype"), std::string("Stuff"));
    QVERIFY(!FileExists(ExtendedFolder() + "我的 剪报, one.bin"));  // the first copy makes it

    // No mode is set here: a new form starts out adding a news bin.
    TExtendedFunForm again;
    again.show();
    again.NewsBinEdit->setText(QString::fromUtf8("我的 剪报, one"));
    again.OKBtn->click();
    QCOMPARE(m.keys.last(), QString("NewsBinExistNameMsg"));
    QCOMPARE(again.Tag, 0);
  }

  void WatchControls() {
    TempHome home;
    Messages m;
    TExtendedFunForm form;
    form.mode = TExtendedFunForm::NewWatch;
    form.show();
    QCOMPARE(form.Notebook1->currentWidget()->objectName(), QString("AddWatch"));
    QVERIFY(!form.AddBtn->isEnabled());
    // Typed key by key, as a user would, to show that the Add button wakes up with the text.
    // Adding the word empties the edit, which disables the button again.
    QTest::keyClicks(form.WatchWordEdit, "two words");
    QVERIFY(form.AddBtn->isEnabled());
    form.AddBtn->click();
    QCOMPARE(form.KeyWordsListBox->count(), 1);
    QVERIFY(form.WatchWordEdit->text().isEmpty());
    QVERIFY(!form.AddBtn->isEnabled());

    // The button looks only at whether there is text, so three spaces enable it. The click is what
    // refuses them, and the count stays at 1.
    form.WatchWordEdit->setText("   ");
    QVERIFY(form.AddBtn->isEnabled());
    form.AddBtn->click();
    QCOMPARE(m.keys, QStringList{"BlankKeyWordMsg"});
    QCOMPARE(form.KeyWordsListBox->count(), 1);

    // A keyword has no short length limit: 10000 characters are taken as one entry.
    form.WatchWordEdit->setText(QString(10000, 'k'));
    form.AddBtn->click();
    QCOMPARE(form.KeyWordsListBox->count(), 2);

    QVERIFY(!form.DelBtn->isEnabled());
    // Row 1 is the long keyword; "two words" is the entry that remains.
    form.KeyWordsListBox->setCurrentRow(1);
    QVERIFY(form.DelBtn->isEnabled());
    form.DelBtn->click();
    QCOMPARE(form.KeyWordsListBox->count(), 1);
    QVERIFY(form.DelBtn->isEnabled());  // entries remain
    form.DelBtn->click();               // nothing selected: nothing removed
    QCOMPARE(form.KeyWordsListBox->count(), 1);

    // The labels stand for their check boxes.
    QVERIFY(form.MatchCaseCheckBox->isChecked() == false);
    QTest::mouseClick(form.MatchCaseLabel, Qt::LeftButton);
    QVERIFY(form.MatchCaseCheckBox->isChecked());
    // The events are sent straight to the label, so the result does not depend on where the mouse
    // pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form.InTitleLabel, &enter);
    QVERIFY(form.InTitleLabel->styleSheet().contains(QColor(Qt::blue).name()));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form.InTitleLabel, &leave);
    QVERIFY(form.InTitleLabel->styleSheet().contains(QColor(Qt::black).name()));
  }

  // Follows a watch through its life: refused while incomplete, saved, refused as a duplicate,
  // renamed, and at last defended against another watch that wants its name.
  void NewAndChangedWatch() {
    TempHome home;
    Messages m;
    {
      TExtendedFunForm form;
      form.mode = TExtendedFunForm::NewWatch;
      form.show();
      // Each of the three refused clicks adds exactly one key, which fixes the order of the
      // checks: first the name, then the keywords, then a place to search, with both the title and
      // the description box off.
      form.OKBtn->click();
      form.WatchNameEdit->setText("Tech");
      form.OKBtn->click();
      form.KeyWordsListBox->addItem("Linux");
      form.KeyWordsListBox->addItem("open source");
      form.KeyWordsListBox->addItem("say \"hi\"");
      form.InTitleCheckBox->setChecked(false);
      form.InDescCheckBox->setChecked(false);
      form.OKBtn->click();
      QCOMPARE(m.keys, (QStringList{"NeedWatchNameMsg", "NeedKeyWordMsg", "NeedKeyWordAddMsg"}));
      form.InDescCheckBox->setChecked(true);
      form.MatchAllWordsCheckBox->setChecked(true);
      form.OKBtn->click();
      QCOMPARE(form.Tag, 1);
    }
    std::string path = WatchOutlinePath("Tech");
    // Keywords are joined by commas. A plain word stays bare, one with a space is quoted, and
    // quotes inside are doubled: say "hi" becomes "say ""hi""".
    QCOMPARE(Attr(path, "keywords"), std::string("Linux,\"open source\",\"say \"\"hi\"\"\""));
    // One digit for each place, title first: title off and description on give "01".
    QCOMPARE(Attr(path, "location"), std::string("01"));
    QCOMPARE(Attr(path, "options"), std::string("101"));
    QCOMPARE(Attr(path, "extendedtype"), std::string("Watch"));
    QCOMPARE(Attr(path, "path"), std::string("Tech"));
    // Planted by hand, so that its absence after the rename below proves something.
    Unwrap(SetOutlineAttr(ExtendedFilePath(), path, "allinfo", "4"));

    {
      TExtendedFunForm dup;
      dup.mode = TExtendedFunForm::NewWatch;
      dup.show();
      dup.WatchNameEdit->setText("Tech");
      dup.KeyWordsListBox->addItem("x");
      dup.OKBtn->click();
      QCOMPARE(m.keys.last(), QString("WatchExistNameMsg"));
    }

    std::vector<ExtendedNode> nodes;
    std::string error;
    QVERIFY(LoadExtendedNodes(ExtendedFilePath(), nodes, error));
    // node points into nodes and must not be used once nodes is loaded again further down.
    const ExtendedNode* node = FindExtendedNode(nodes, "Tech");
    QVERIFY(node);
    TExtendedFunForm change;
    change.mode = TExtendedFunForm::ChangeWatch;
    // LoadWatch fills the form from the saved record, so the checks below show that quoting and
    // flags survive the way to the file and back.
    change.LoadWatch(node->record);
    change.show();
    QCOMPARE(change.windowTitle(), QString::fromUtf8("修改监视室属性"));
    QCOMPARE(change.WatchCaptionLabel->text(), QString::fromUtf8("修改监视室属性"));
    QCOMPARE(change.KeyWordsListBox->count(), 3);
    QCOMPARE(change.KeyWordsListBox->item(2)->text(), QString("say \"hi\""));
    QVERIFY(!change.InTitleCheckBox->isChecked());
    QVERIFY(change.MatchAllWordsCheckBox->isChecked());
    change.WatchNameEdit->setText("Science");
    change.OKBtn->click();
    QCOMPARE(change.Tag, 1);
    QCOMPARE(change.ResultName, QString("Science"));
    // path still names the "Tech" outline; an empty text shows that the rename left no second copy
    // under the old name.
    QVERIFY(Attr(path, "text").empty());
    std::string newPath = WatchOutlinePath("Science");
    QCOMPARE(Attr(newPath, "keywords"), std::string("Linux,\"open source\",\"say \"\"hi\"\"\""));
    QVERIFY(Attr(newPath, "allinfo").empty());  // the counts go with the old outline

    // Renaming a watch to another watch's name is refused: two outlines would
    // share one file.
    {
      TExtendedFunForm other;
      other.mode = TExtendedFunForm::NewWatch;
      other.show();
      other.WatchNameEdit->setText("Other");
      other.KeyWordsListBox->addItem("y");
      other.OKBtn->click();
      QCOMPARE(other.Tag, 1);
    }
    // Loaded again because the earlier list does not hold "Other" yet.
    QVERIFY(LoadExtendedNodes(ExtendedFilePath(), nodes, error));
    TExtendedFunForm clash;
    clash.mode = TExtendedFunForm::ChangeWatch;
    clash.LoadWatch(FindExtendedNode(nodes, "Other")->record);
    clash.show();
    clash.WatchNameEdit->setText("Science");
    clash.OKBtn->click();
    QCOMPARE(m.keys.last(), QString("WatchExistNameMsg"));
    QCOMPARE(clash.Tag, 0);
    QCOMPARE(Attr(WatchOutlinePath("Other"), "keywords"), std::string("y"));
    QCOMPARE(Attr(newPath, "keywords"), std::string("Linux,\"open source\",\"say \"\"hi\"\"\""));
    // Keeping its own name is not a clash.
    clash.WatchNameEdit->setText("Other");
    // The same form is used after its refusal: a rejected name can be corrected in place, and Tag
    // then goes from 0 to 1.
    clash.OKBtn->click();
    QCOMPARE(clash.Tag, 1);
  }

  // An extended file that cannot be read or written: the user is told, the
  // reason goes to the log, and the file and the dialog stay.
  void AnExtendedFileThatCannotBeWrittenIsReportedAndKept() {
    // Both kinds of entry meet both faults. The text in what is printed by QVERIFY2, since all
    // four cases run inside one test function.
    const struct {
      const char* what;
      int mode;
      FileFault fault;
    } cases[] = {
        {"bin, not well-formed", TExtendedFunForm::NewNewsBin, FileFault::Malformed},
        {"bin, save fails", TExtendedFunForm::NewNewsBin, FileFault::SaveBlocked},
        {"watch, not well-formed", TExtendedFunForm::NewWatch, FileFault::Malformed},
        {"watch, save fails", TExtendedFunForm::NewWatch, FileFault::SaveBlocked},
    };
    for (const auto& c : cases) {
      TempHome home;
      Messages m;
      const std::string file = ExtendedFilePath();
      // The malformed text leaves its two elements open. For SaveBlocked the file itself is good,
      // but a folder takes the name of the temporary file, so reading works and saving cannot.
      QVERIFY(MakeFileFault(c.fault, file, "<Extended><body>", [&] { return EnsureExtendedFile(file); }));
      const std::string before = ReadAll(file);
      TExtendedFunForm form;
      form.mode = c.mode;
      form.show();
      // Fields of both pages are filled in, so one loop body serves both modes and nothing but the
      // file can be the cause of a refusal.
      form.NewsBinEdit->setText("Keep");
      form.WatchNameEdit->setText("Keep");
      form.KeyWordsListBox->addItem("x");
      // Must come before the click that logs the warning. It is also a check: QtTest fails the
      // test when an announced message does not arrive.
      ExpectFileWarning(file);
      form.OKBtn->click();
      QVERIFY2(m.keys == QStringList{"ExtendedFileMsg"}, c.what);
      QVERIFY2(form.Tag == 0, c.what);
      QVERIFY2(form.isVisible(), c.what);
      // Compared byte by byte with the copy taken before the click, so even a malformed file must
      // not be repaired or replaced.
      QVERIFY2(ReadAll(file) == before, c.what);
    }
  }
};

// Supplies the application object that widgets need. The .moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ExtendedFrmTest)
#include "ExtendedFrm_test.moc"
