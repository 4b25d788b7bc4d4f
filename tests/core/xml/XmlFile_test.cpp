/*
 * Exercises loading and saving XML through pugixml in several encodings, with node text compared
 * as UTF-8. The file-based tests write raw bytes into a TempHome folder, load them, and check the
 * document, the reported encoding or the error. The save tests go on to change the loaded
 * document, write it back to the same path and read that path again. The last two tests skip the
 * disk and hand bytes straight to ParseXmlBytes.
 */
#include "core/xml/XmlFile.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/base/Encoding.h"
#include "core/base/FileIo.h"

TEST(XmlFile, LoadsDeclaredEncodings) {
  TempHome home;
  struct {
    std::string encoding;
    std::string bytes;  // "中文" or "é" in that encoding
    std::string text;
  } cases[] = {
      {"gb2312", "\xD6\xD0\xCE\xC4", "中文"},
      {"GBK", "\xD6\xD0\xCE\xC4", "中文"},
      {"gb18030", "\xD6\xD0\xCE\xC4", "中文"},
      {"big5", "\xA4\xA4\xA4\xE5", "中文"},
      {"iso-8859-1", "\xE9", "é"},
      {"windows-1251", "\xE6", "ж"},
      {"utf-8", "中文", "中文"},
  };
  // The same bytes can mean different text: E6 is ж in windows-1251 but æ in iso-8859-1, so a
  // loader that ignored the declaration would fail here.
  for (const auto& c : cases) {
    std::string path = home.path() + "f.xml";
    WriteAll(path, "<?xml version=\"1.0\" encoding=\"" + c.encoding + "\"?><r><t>" + c.bytes + "</t></r>");
    pugi::xml_document doc;
    std::string enc, err;
    ASSERT_TRUE(LoadXmlFile(path, doc, enc, err)) << c.encoding << ": " << err;
    // The encoding comes back spelled as declared, so "GBK" stays in capitals.
    EXPECT_EQ(enc, c.encoding);
    EXPECT_EQ(NodeText(doc.document_element().child("t")), c.text) << c.encoding;
  }
}

TEST(XmlFile, SavesInTheDeclaredEncodingWithReferencesForWhatItCannotHold) {
  TempHome home;
  std::string path = home.path() + "g.xml";
  WriteAll(path, "<?xml version=\"1.0\" encoding=\"gb2312\"?><r><a>中</a><b><![CDATA[x]]></b></r>");
  pugi::xml_document doc;
  std::string enc, err;
  ASSERT_TRUE(LoadXmlFile(path, doc, enc, err)) << err;
  SetNodeText(doc.document_element().child("a"), "中€😀");
  // The first child is the CDATA node, and set_value keeps its type, so the save meets a character
  // gb2312 lacks inside CDATA.
  doc.document_element().child("b").first_child().set_value("é😀<&>");
  ASSERT_TRUE(SaveXmlFile(doc, path, enc, err)) << err;
  std::string bytes = ReadAll(path);
  EXPECT_NE(bytes.find("encoding=\"gb2312\""), std::string::npos);
  EXPECT_NE(bytes.find("\xD6\xD0"), std::string::npos);
  // 128512 is U+1F600 in decimal, the code point of 😀.
  EXPECT_NE(bytes.find("&#128512;"), std::string::npos);
  // A reference never lands inside a CDATA section, where it would be literal text.
  ASSERT_TRUE(LoadXmlFile(path, doc, enc, err)) << err;
  EXPECT_EQ(doc.document_element().child("a").text().get(), std::string("中€😀"));
  std::string b;
  // Joins the children because the saved text may come back as several CDATA and plain text nodes;
  // reading just the first could lose part of it.
  for (pugi::xml_node n : doc.document_element().child("b").children()) b += n.value();
  EXPECT_EQ(b, "é😀<&>");
}

TEST(XmlFile, ErrorsNameTheFileAndTheReason) {
  TempHome home;
  struct {
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"x-klingon\"?><r/>", "unknown encoding"},
      {"<r><a></r>", "offset"},
      {"", "No document element"},
      {"just text", "offset"},
  };
  for (const auto& c : cases) {
    std::string path = home.path() + "bad.xml";
    WriteAll(path, c.bytes);
    pugi::xml_document doc;
    std::string enc, err;
    EXPECT_FALSE(LoadXmlFile(path, doc, enc, err));
    // With a start position of 0, rfind can match only at index 0, so this tests for a prefix.
    EXPECT_EQ(err.rfind(path + ": ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    // The result form carries the same words.
    Result<> loaded = LoadXmlDocument(path, doc, enc);
    EXPECT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.reason(), err);
  }
  const std::string missing = home.path() + "missing.xml";
  pugi::xml_document doc;
  std::string enc, err;
  EXPECT_FALSE(LoadXmlFile(missing, doc, enc, err));
  Result<> loaded = LoadXmlDocument(missing, doc, enc);
  EXPECT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.reason(), missing + ": cannot be read");
}

TEST(XmlFile, AFailedSaveGivesTheReasonAndKeepsTheFile) {
  TempHome home;
  const std::string path = home.path() + "kept.xml";
  WriteAll(path, "<r>old</r>");
  pugi::xml_document doc;
  std::string enc;
  ASSERT_TRUE(LoadXmlDocument(path, doc, enc).ok());
  SetNodeText(doc.document_element(), "new");
  // The temporary file the save writes first cannot be made.
  ASSERT_TRUE(MakeFolders(path + TempFileSuffix()));
  for (const char* encoding : {"utf-8", "gb2312"}) {
    Result<> saved = SaveXmlDocument(doc, path, encoding);
    EXPECT_FALSE(saved.ok()) << encoding;
    EXPECT_EQ(saved.reason().rfind(path + TempFileSuffix() + ": ", 0), 0u) << saved.reason();
    // Checked after each attempt, so a save that touched the target before failing would be
    // caught.
    EXPECT_EQ(ReadAll(path), "<r>old</r>") << encoding;
  }
}

TEST(XmlFile, WhitespaceTextIsDroppedAndNodeTextTakesTheFirstChild) {
  pugi::xml_document doc;
  std::string enc, err;
  ASSERT_TRUE(ParseXmlBytes("<r>\n  <a>\n  <![CDATA[c]]></a><b>t<i/>u</b><c/></r>", doc, enc, err)) << err;
  pugi::xml_node r = doc.document_element();
  // Had the line break before the CDATA been kept, it would be the first child and hide "c".
  EXPECT_EQ(NodeText(r.child("a")), "c");
  EXPECT_EQ(NodeText(r.child("b")), "t");
  EXPECT_EQ(NodeText(r.child("c")), "");
  EXPECT_EQ(NodeText(r.child("missing")), "");
}

TEST(XmlFile, Utf16AndBomFilesLoad) {
  pugi::xml_document doc;
  std::string enc, err;
  std::string u16 = std::string("\xFF\xFE", 2);
  // Adds a zero high byte after each character, giving little-endian UTF-16 to match the FF FE
  // mark. This works only while the text is ASCII.
  for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>ok</r>")) u16 += std::string(1, c) + '\0';
  ASSERT_TRUE(ParseXmlBytes(u16, doc, enc, err)) << err;
  EXPECT_STREQ(doc.document_element().child_value(), "ok");
  // No declaration here, just the UTF-8 mark, which must not count as text before the root.
  ASSERT_TRUE(ParseXmlBytes("\xEF\xBB\xBF<r>ok</r>", doc, enc, err)) << err;
  EXPECT_STREQ(doc.document_element().child_value(), "ok");
}
