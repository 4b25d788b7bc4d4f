/*
 * Drives the settings store through its real file: values go in with StoreSettingValue, come back
 * through ReadSetting and its variants, and the bytes on disk are checked beside them. A TempHome
 * has to exist before the first access, since the file's path and starting state belong to it.
 * Several tests write the file directly instead, to bring in states that the store would not
 * produce itself.
 */
#include "core/settings/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

TEST(Settings, MissingFileIsCreatedFromTheTemplateByteForByte) {
  TempHome home;
  // This read is what creates the file, so it has to come before the byte comparison.
  EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), "");
  EXPECT_EQ(ReadAll(ConfigFilePath()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<VuvEzeder_Torvane_software version=\"1.0\">\r\n"
            "\t<ChannelListItemSetting>\r\n\t</ChannelListItemSetting>\r\n\t<MainSetting>\r\n\t</MainSetting>\r\n"
            "</VuvEzeder_Torvane_software>\r\n");
}

TEST(Settings, WriteCreatesOneElementAndReplacesItsText) {
  TempHome home;
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "3"));
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "4"));
  Unwrap(StoreSettingValue(ChannelListItemSetting, "ShowHideItem", "N"));
  EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), "4");
  EXPECT_EQ(ReadSetting(ChannelListItemSetting, "ShowHideItem"), "N");
  pugi::xml_document doc;
  std::string enc, err;
  ASSERT_TRUE(LoadXmlFile(ConfigFilePath(), doc, enc, err)) << err;
  pugi::xml_node main = doc.document_element().child("MainSetting");
  // Counts all child nodes of the section: storing 3 and then 4 has to leave one ThreadCount
  // element, not two.
  EXPECT_EQ(std::distance(main.children().begin(), main.children().end()), 1);
  EXPECT_STREQ(main.first_child().name(), "ThreadCount");
  EXPECT_STREQ(main.first_child().child_value(), "4");
}

TEST(Settings, NamesAreCaseSensitiveAndMissingSectionsChangeNothing) {
  TempHome home;
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "3"));
  EXPECT_EQ(ReadSetting("mainsetting", "ThreadCount"), "");
  EXPECT_EQ(ReadSetting(MainSetting, "threadcount"), "");
  std::string before = ReadAll(ConfigFilePath());
  // A write to a section the file lacks adds neither the section nor the value, so the bytes
  // before and after have to be equal.
  Unwrap(StoreSettingValue("NoSuchSection", "ThreadCount", "9"));
  EXPECT_EQ(ReadAll(ConfigFilePath()), before);
  EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), "3");
}

TEST(Settings, FirstChildRuleReadsOnlyTheFirstPiece) {
  TempHome home;
  // The first StarPage holds two text nodes, and a second StarPage follows it. Joining the pieces
  // would give "firstsecond", and taking the last element would give "other".
  WriteAll(ConfigFilePath(),
           "<?xml version=\"1.0\" encoding=\"utf-8\"?><VuvEzeder_Torvane_software version=\"1.0\"><MainSetting>"
           "<StarPage>first<![CDATA[second]]></StarPage><StarPage>other</StarPage><Empty/></MainSetting>"
           "<MainSetting><Left>5</Left></MainSetting></VuvEzeder_Torvane_software>");
  EXPECT_EQ(ReadSetting(MainSetting, "StarPage"), "first");
  EXPECT_EQ(ReadSetting(MainSetting, "Empty"), "");
  EXPECT_EQ(ReadSetting(MainSetting, "Left"), "");  // only the first section of a name is used
}

TEST(Settings, MalformedFileIsKeptAsideAndTheDefaultsTakeItsPlace) {
  const std::string cases[] = {
      "<VuvEzeder_Torvane_software><MainSetting><Left>5</MainSetting>",  // edited by hand
      "",                                                                // emptied by a power cut
  };
  for (const std::string& broken : cases) {
    TempHome home;
    // Empties the pending notices, so that the one counted below can only come from this round's
    // file.
    TakeBrokenFileNotices();
    WriteAll(ConfigFilePath(), broken);
    EXPECT_EQ(ReadSetting(MainSetting, "Left"), "");
    std::vector<BrokenFileNotice> notices = TakeBrokenFileNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].path, ConfigFilePath());
    EXPECT_FALSE(notices[0].reason.empty());
    // rfind from position 0 is a prefix test: the copy stands beside the original under a longer
    // name, whose ending is left open.
    EXPECT_EQ(notices[0].keptAs.rfind(ConfigFilePath() + ".broken-", 0), 0u);
    EXPECT_EQ(ReadAll(notices[0].keptAs), broken);
    EXPECT_EQ(ReadAll(ConfigFilePath()), ConfigTemplate);
    // Storing works again only because the template brought back the MainSetting section; without
    // a section the value would be dropped.
    Unwrap(StoreSettingValue(MainSetting, "Left", "6"));
    EXPECT_EQ(ReadSetting(MainSetting, "Left"), "6");
    EXPECT_TRUE(TakeBrokenFileNotices().empty());
  }
}

TEST(Settings, ProxyPasswordIsStoredProtected) {
  TempHome home;
  Unwrap(StoreSettingValue(MainSetting, "ProxyPsw", "s3cret&<pass>"));
  std::string file = ReadAll(ConfigFilePath());
  // Searches for the plain letters alone: the characters & and < would be escaped in XML, so a
  // search for the whole password could miss an unprotected copy.
  EXPECT_EQ(file.find("s3cret"), std::string::npos);
  EXPECT_NE(file.find("enc1:"), std::string::npos);
  EXPECT_EQ(ReadSetting(MainSetting, "ProxyPsw"), "s3cret&<pass>");
  struct stat st {};
  ASSERT_EQ(::stat((ConfigFolder() + "secret.key").c_str(), &st), 0);
  // The mask leaves just the permission bits: the key file is readable and writable by its owner
  // and by nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Settings, UnprotectedOrForeignPasswordIsUsedAsItStands) {
  TempHome home;
  // Three ways to be unreadable as a protected value: no prefix, a prefix before text that is not
  // base64, and a prefix before well-formed base64 that was not written with this home's key.
  for (const std::string& stored :
       {std::string("plainpass"), std::string("enc1:not-base64!"), std::string("enc1:") + std::string(60, 'A')}) {
    // Written straight into the file, because StoreSettingValue would protect the password first.
    WriteAll(ConfigFilePath(),
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><VuvEzeder_Torvane_software><MainSetting><ProxyPsw>" + stored +
                 "</ProxyPsw></MainSetting></VuvEzeder_Torvane_software>");
    EXPECT_EQ(ReadSetting(MainSetting, "ProxyPsw"), stored);
  }
}

TEST(Settings, NumbersFallBackWhenNotWholeNumbers) {
  TempHome home;
  Unwrap(StoreSettingValue(MainSetting, "Left", "12"));
  Unwrap(StoreSettingValue(MainSetting, "Top", "12px"));
  EXPECT_EQ(ReadSettingInt(MainSetting, "Left", 20), 12);
  // "12px" is refused as a whole: the leading 12 is not used, and the caller's 20 comes back.
  EXPECT_EQ(ReadSettingInt(MainSetting, "Top", 20), 20);
  EXPECT_EQ(ReadSettingInt(MainSetting, "Width", 800), 800);
  EXPECT_EQ(ReadSettingOr(MainSetting, "LastStyle", "default"), "default");
}

// Reads are served from the file as it is now, whoever changed it: a
// replacement from outside with the same size, one written in place, and one
// that cannot be used any more.
TEST(Settings, ReadsFollowEveryChangeOfTheFile) {
  TempHome home;
  // The counts used are one digit long, so each version of the file has the same size and a size
  // check alone would notice no change.
  auto config = [](const std::string& count) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<VuvEzeder_Torvane_software version=\"1.0\">"
           "<ChannelListItemSetting/><MainSetting><ThreadCount>" +
           count + "</ThreadCount></MainSetting></VuvEzeder_Torvane_software>\r\n";
  };
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "3"));
  EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), "3");
  for (const char* count : {"4", "5", "6", "7"}) {
    WriteAll(ConfigFilePath(), config(count));
    EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), count);
  }
  // Rewritten in place (same file, same size).
  {
    // Mode r+ neither truncates nor replaces the file. As the new text is exactly as long as the
    // old one, no tail of the old one is left behind.
    FILE* f = std::fopen(ConfigFilePath().c_str(), "r+");
    ASSERT_NE(f, nullptr);
    const std::string text = config("8");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), "8");
  WriteAll(ConfigFilePath(), "<not xml");
  // The last good value, 8, must not be served once the file cannot be parsed.
  EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), "");
  Unwrap(StoreSettingValue(MainSetting, "ThreadCount", "9"));
  EXPECT_EQ(ReadSetting(MainSetting, "ThreadCount"), "9");
}
