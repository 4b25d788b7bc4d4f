/*
 * Looks up interface texts by section and key in XML language files. A lookup starts from the
 * caller's own texts and overwrites them when the key is found; if the file does not exist, the
 * default language file is tried before the caller's texts are left standing. Which file is
 * current is a stored setting, chosen from the locale at the first start and kept from then on.
 * Language files and settings are looked for in the TempHome, so each test makes one before any
 * lookup.
 */
#include "core/settings/Language.h"

#include <gtest/gtest.h>

#include <thread>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/settings/FirstLanguage.h"
#include "core/settings/Settings.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

namespace {
// Two sections are named Form, one key carries a namespace prefix and one has no texts: each
// stands for a lookup rule in the table of LookupRules.
const char* const kLng =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<lang xmlns:x=\"urn:x\">\n"
    " <Form><OKBtn><Caption>OK</Caption></OKBtn><Both><Caption>C</Caption><Hint>H</Hint></Both>"
    "<x:Prefixed><x:Caption>P</x:Caption></x:Prefixed><Empty/></Form>\n"
    " <Form><Second><Caption>never</Caption></Second></Form>\n"
    "</lang>\n";

struct Case {
  const char* section;
  const char* key;
  const char* caption;
  const char* hint;
};
}  // namespace

TEST(Language, LookupRules) {
  TempHome home;
  std::string file = LanguageFolder() + "test.lng";
  WriteAll(file, kLng);
  const Case cases[] = {
      {"Form", "OKBtn", "OK", ""},         // Caption without Hint: the hint becomes empty
      {"Form", "Both", "C", "H"},          //
      {"Form", "Prefixed", "P", ""},       // local names match
      {"Form", "Empty", "", ""},           // key without texts: both empty
      {"Form", "okbtn", "dc", "dh"},       // names are case-sensitive
      {"Form", "Second", "dc", "dh"},      // a second section of the same name is never read
      {"NoSection", "OKBtn", "dc", "dh"},  //
  };
  for (const Case& c : cases) {
    // The preset values tell "not found" from "found but empty": okbtn leaves dc and dh as they
    // are, while Empty sets both to empty strings.
    std::string caption = "dc", hint = "dh";
    LookupText(file, c.section, c.key, hint, caption);
    EXPECT_EQ(caption, c.caption) << c.section << "/" << c.key;
    EXPECT_EQ(hint, c.hint) << c.section << "/" << c.key;
  }
}

TEST(Language, MissingFileFallsBackToTheDefaultLanguage) {
  TempHome home;
  WriteAll(LanguageFolder() + DefaultLanguageName,
           "<l><Application><Title><Caption>默认</Caption></Title></Application></l>");
  Unwrap(StoreSettingValue(MainSetting, "LanguagePath", LanguageFolder() + "deleted.lng"));
  EXPECT_EQ(CurrentLanguageFile(), LanguageFolder() + DefaultLanguageName);
  EXPECT_EQ(Tr("Application", "Title", "x"), "默认");
  std::string caption, hint;
  // A path handed in directly falls back the same way as one from the settings.
  LookupText(home.path() + "nope.lng", "Application", "Title", hint, caption);
  EXPECT_EQ(caption, "默认");
}

TEST(Language, UnusableFilesLeaveTheCallersTexts) {
  TempHome home;
  // With the default file gone as well, nothing is left to fall back on.
  RemoveFile(LanguageFolder() + DefaultLanguageName);
  std::string caption = "c", hint = "h";
  // Notices raised earlier are taken out here, so the checks below see what this test's lookups
  // raise.
  TakeBrokenFileNotices();
  EXPECT_NO_THROW(LookupText(home.path() + "nope.lng", "A", "B", hint, caption));
  EXPECT_EQ(caption, "c");
  EXPECT_EQ(hint, "h");
  // No language file at all (a new data folder) is no fault to tell about.
  EXPECT_TRUE(TakeBrokenFileNotices().empty());
  WriteAll(LanguageFolder() + "bad.lng", "<l><A>");
  EXPECT_NO_THROW(LookupText(LanguageFolder() + "bad.lng", "A", "B", hint, caption));
  EXPECT_EQ(caption, "c");
  EXPECT_EQ(TakeBrokenFileNotices().size(), 1u);
  // The broken file is kept aside, not read again.
  EXPECT_FALSE(FileExists(LanguageFolder() + "bad.lng"));
}

TEST(Language, ChangedFileIsSeenAtTheNextLookup) {
  TempHome home;
  std::string file = LanguageFolder() + "live.lng";
  WriteAll(file, "<l><S><K><Caption>one</Caption></K></S></l>");
  EXPECT_EQ(LookupTexts("S", "K", "d").caption, "d");  // the current language is still the default file
  Unwrap(StoreSettingValue(MainSetting, "LanguagePath", file));
  EXPECT_EQ(Tr("S", "K", "d"), "one");
  // Same size, same second: the replacement is still noticed.
  WriteAll(file, "<l><S><K><Caption>two</Caption></K></S></l>");
  EXPECT_EQ(Tr("S", "K", "d"), "two");
}

TEST(Language, ShippedFilesHaveTheSameSectionsAndKeys) {
  TempHome home;
  pugi::xml_document zh, en;
  std::string enc, err;
  ASSERT_TRUE(LoadXmlFile(LanguageFolder() + "Chinese (Simplified).lng", zh, enc, err)) << err;
  ASSERT_TRUE(LoadXmlFile(LanguageFolder() + "English.lng", en, enc, err)) << err;
  // The Chinese file serves as the reference. A missing section ends the test at once, while
  // missing keys are reported one after another.
  for (pugi::xml_node sec : zh.document_element().children()) {
    pugi::xml_node other = en.document_element().child(sec.name());
    ASSERT_TRUE(other) << "English.lng lacks section " << sec.name();
    for (pugi::xml_node key : sec.children())
      EXPECT_TRUE(other.child(key.name())) << "English.lng lacks " << sec.name() << "/" << key.name();
  }
}

// A first start takes the language of the locale; the user's choice stays.
TEST(Language, FirstStartFollowsTheLocaleAndTheChoiceStays) {
  // The language part before "_" or "-" decides, in any case: "ZH_tw" is Chinese. "zu_ZA" shows
  // that a leading z is not enough, and the other rows, "C" and an empty locale included, get
  // English.
  const struct {
    const char* locale;
    const char* file;
  } cases[] = {
      {"zh_CN.UTF-8", DefaultLanguageName}, {"zh-Hant-TW", DefaultLanguageName},
      {"zh", DefaultLanguageName},          {"ZH_tw", DefaultLanguageName},
      {"en_US.UTF-8", EnglishLanguageName}, {"de-DE", EnglishLanguageName},
      {"C", EnglishLanguageName},           {"", EnglishLanguageName},
      {"zu_ZA", EnglishLanguageName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    TempHome home;
    EXPECT_EQ(LanguageFileForLocale(c.locale), LanguageFolder() + c.file);
    EXPECT_TRUE(ChooseFirstStartLanguage(c.locale));
    EXPECT_EQ(CurrentLanguageFile(), LanguageFolder() + c.file);
    EXPECT_EQ(Tr("ReadMain", "ImportTitle", "?"), std::string(*c.file == 'E' ? "Import OPML File" : "导入OPML文件"));
    // Later starts, under whatever locale, keep it.
    EXPECT_FALSE(ChooseFirstStartLanguage(*c.file == 'E' ? "zh_CN" : "en_US"));
    EXPECT_EQ(CurrentLanguageFile(), LanguageFolder() + c.file);
  }
}
