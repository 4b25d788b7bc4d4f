// The shipped item page styles and the whole-feed stylesheet as the web engine
// lays them out: the page's language from the feed, a Latin font before the CJK
// one (the CJK one first for Chinese pages), and Paper's drop cap only on the
// item's own first paragraph.
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>

#include "../WebPageHtml.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/reader/ItemPage.h"
#include "core/reader/WholeFeedPage.h"

namespace {

constexpr int Wait = 20000;

// Name parts rather than full names, matched with regard to case: "CJK" covers a family such as
// "Noto Sans CJK SC".
const char* const kCjkFonts[] = {"CJK", "WenQuanYi", "UMing"};

bool IsCjkFont(const QString& family) {
  for (const char* f : kCjkFonts)
    if (family.contains(QLatin1String(f))) return true;
  return false;
}

// The first family of the body's computed font list.
QString FirstBodyFont(QWebEnginePage* page) {
  // This is the list as declared in the style, not the font finally drawn. For a list like "Noto
  // Serif", serif the result is Noto Serif without quotes; an empty list gives an empty string.
  QVariant v = AskPage(page, QStringLiteral("getComputedStyle(document.body).fontFamily"), QDeadlineTimer(Wait));
  return v.toString().split(QLatin1Char(',')).value(0).trimmed().remove(QLatin1Char('"'));
}

// The load is passed in as a function so that the spy is in place before it starts. The order of
// the checks matters: the first signal may be read only after wait() has seen one, and its
// argument must report success before the page is left to settle.
bool Load(QWebEnginePage* page, const std::function<void()>& start) {
  QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
  start();
  return loaded.wait(Wait) && loaded.first().first().toBool() && SettlePage(page);
}

}  // namespace

class ViewStylePagesTest : public QObject {
  Q_OBJECT

 private slots:
  void itemPagesTakeTheFeedsLanguageAndFonts() {
    TempHome home;
    // Each row pairs a style and a feed language with the expected result. The last language
    // contains a quote that would end the attribute and add another, so the page must end up with
    // no language at all.
    struct Case {
      const char* style;
      const char* language;
      const char* lang;  // the page's lang afterwards
      bool cjkFirst;
    } cases[] = {
        {"default", "en-us", "en-us", false}, {"default", "zh-cn", "zh-cn", true},
        {"default", "", "", false},           {"Night", "en", "en", false},
        {"Night", "zh-CN", "zh-CN", true},    {"Paper", "en-gb", "en-gb", false},
        {"Paper", "zh", "zh", true},          {"Paper", "x\" onload=\"y", "", false},
    };
    for (const Case& c : cases) {
      // Reads the shipped template from the source tree, so the test checks the real style files.
      const std::string text = ReadAll(std::string(PELINOR_SOURCE_DIR) + "/data/ViewStyles/" + c.style + ".html");
      QVERIFY2(!text.empty(), c.style);
      ItemPageFields f;
      f.title = "Title";
      f.description = "<p>First paragraph</p><blockquote><p>Quoted paragraph</p></blockquote><p>Last</p>";
      f.language = c.language;
      QWebEnginePage page;
      QString html = QString::fromStdString(FillItemTemplate(text, f));
      QVERIFY2(Load(&page, [&] { page.setHtml(html, QUrl(QStringLiteral("file:///"))); }), c.style);
      const QDeadlineTimer deadline(Wait);
      // The language is kept in the feed's spelling: "zh-CN" and "zh-cn" are both passed on
      // unchanged.
      QCOMPARE(AskPage(&page, QStringLiteral("document.documentElement.lang"), deadline).toString(),
               QString::fromLatin1(c.lang));
      QString first = FirstBodyFont(&page);
      // Must come before the font check, as an empty name would count as not CJK and let the Latin
      // cases pass.
      QVERIFY2(!first.isEmpty(), c.style);
      QVERIFY2(IsCjkFont(first) == c.cjkFirst,
               qPrintable(QString::fromLatin1(c.style) + " " + c.language + ": " + first));
    }
  }

  void papersDropCapOnlyOnTheFirstParagraph() {
    TempHome home;
    const std::string text = ReadAll(std::string(PELINOR_SOURCE_DIR) + "/data/ViewStyles/Paper.html");
    // The first text opens with a quotation, so neither of its paragraphs may get a drop cap. The
    // second opens with its own paragraph, so the first of three gets one.
    for (const char* description : {"<blockquote><p>Quoted first</p></blockquote><p>Own</p>",
                                    "<p>Own first</p><blockquote><p>Quoted</p><p>More</p></blockquote>"}) {
      ItemPageFields f;
      f.title = "T";
      f.description = description;
      QWebEnginePage page;
      QString html = QString::fromStdString(FillItemTemplate(text, f));
      QVERIFY(Load(&page, [&] { page.setHtml(html, QUrl(QStringLiteral("file:///"))); }));
      const QDeadlineTimer deadline(Wait);
      // The first letter is taller than its paragraph's text exactly where a drop cap is.
      const QString sizes = QStringLiteral(
          "Array.from(document.querySelectorAll('.content p')).map(function(p) {"
          "  return parseFloat(getComputedStyle(p, '::first-letter').fontSize) > "
          "         parseFloat(getComputedStyle(p).fontSize) ? 'cap' : '-'; }).join(' ')");
      // One word for each paragraph in document order, quoted ones included.
      const QString expected = QString::fromLatin1(description).startsWith(QLatin1String("<p>")) ? "cap - -" : "- -";
      QCOMPARE(AskPage(&page, sizes, deadline).toString(), expected);
    }
  }

  void wholeFeedPageTakesTheFeedsLanguageAndFonts() {
    TempHome home;
    // The stylesheet is placed in tmp next to the feed copy written below, so that the bare name
    // "readall.xsl" resolves from there.
    const std::string xsl = home.path() + "tmp/readall.xsl";
    WriteAll(xsl, ReadAll(std::string(PELINOR_SOURCE_DIR) + "/data/readall.xsl"));
    struct Case {
      const char* language;
      bool cjkFirst;
    } cases[] = {{"en-us", false}, {"zh-cn", true}, {"", false}};
    for (const Case& c : cases) {
      const std::string feed = FeedsFolder() + "f.xml";
      // An empty language leaves the element out entirely, which tests a feed that names no
      // language.
      std::string languageElement = *c.language ? std::string("<language>") + c.language + "</language>" : "";
      WriteAll(feed, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>Chan</title>" +
                         languageElement +
                         "<item><title>One</title><link>http://127.0.0.1/1</link><description>d</description></item>"
                         "</channel></rss>\n");
      std::string bytes, error;
      // Returns the feed's bytes prepared for the stylesheet, or fills error, which is shown if
      // the call fails.
      QVERIFY2(MakeWholeFeedCopy(feed, "readall.xsl", bytes, error), error.c_str());
      const std::string copy = home.path() + "tmp/feed.xml";
      WriteAll(copy, bytes);
      QWebEnginePage page;
      // The XML file is loaded by address, so the engine applies the stylesheet itself and the
      // queries below see the resulting HTML document.
      QVERIFY(Load(&page, [&] { page.load(QUrl::fromLocalFile(QString::fromStdString(copy))); }));
      const QDeadlineTimer deadline(Wait);
      QCOMPARE(AskPage(&page, QStringLiteral("document.documentElement.lang"), deadline).toString(),
               QString::fromLatin1(c.language));
      QString first = FirstBodyFont(&page);
      // Guards the next check, where an empty family would look like a Latin font.
      QVERIFY2(!first.isEmpty(), c.language);
      QVERIFY2(IsCjkFont(first) == c.cjkFirst, qPrintable(QString::fromLatin1(c.language) + ": " + first));
    }
  }
};

QTEST_MAIN(ViewStylePagesTest)
#include "ViewStylePages_test.moc"
