/*
 * Checks what may happen to an address taken from downloaded content: web addresses open, mail
 * addresses go to the desktop, and the other kinds in the table are refused. The table tests the
 * whole decision through FeedLinkAction, while the later tests take the reading of the scheme and
 * the shortening of text on their own.
 */
#include "core/base/SafeLink.h"

#include <gtest/gtest.h>

TEST(SafeLink, LinksFromDownloadedContent) {
  struct Case {
    const char* address;
    LinkAction action;
  } cases[] = {
      {"http://example.com/a", LinkAction::Open},
      {"HTTPS://example.com/a?b#c", LinkAction::Open},
      {"  \t\nhttp://example.com/", LinkAction::Open},
      {"mailto:someone@example.com", LinkAction::Desktop},
      {"MailTo:someone@example.com?subject=x", LinkAction::Desktop},
      {"file:///etc/passwd", LinkAction::Refuse},
      {"FILE:///etc/passwd", LinkAction::Refuse},
      {"file://localhost/etc/passwd", LinkAction::Refuse},
      {"javascript:alert(1)", LinkAction::Refuse},
      {" \x01JaVaScRiPt:alert(1)", LinkAction::Refuse},
      {"vbscript:msgbox(1)", LinkAction::Refuse},
      {"data:text/html;base64,PHNjcmlwdD4=", LinkAction::Refuse},
      {"ftp://example.com/file", LinkAction::Refuse},
      {"view-source:http://example.com/", LinkAction::Refuse},
      {"blob:http://example.com/uuid", LinkAction::Refuse},
      {"about:blank", LinkAction::Refuse},
      {"x-custom+scheme.1:payload", LinkAction::Refuse},
      {"/etc/passwd", LinkAction::Refuse},
      {"relative/page.html", LinkAction::Refuse},
      {"http:/etc/passwd", LinkAction::Refuse},
      {"http:///etc/passwd", LinkAction::Refuse},
      {"", LinkAction::Refuse},
  };
  for (const Case& c : cases) EXPECT_EQ(FeedLinkAction(c.address), c.action) << c.address;
}

TEST(SafeLink, SchemesAreReadAsABrowserReadsThem) {
  EXPECT_EQ(SchemeOf("HTTP://x"), "http");
  EXPECT_EQ(SchemeOf(" \r\nfile:x"), "file");
  EXPECT_EQ(SchemeOf("a+b-c.d:x"), "a+b-c.d");
  // A scheme has to start with a letter, so a leading digit gives none.
  EXPECT_EQ(SchemeOf("1http://x"), "");
  EXPECT_EQ(SchemeOf("no scheme here"), "");
  EXPECT_EQ(SchemeOf("c:\\windows"), "c");  // a drive letter reads as a scheme and is refused
}

TEST(SafeLink, TextIsCutByCharacters) {
  EXPECT_EQ(CutToChars("abcdef", 3), "abc");
  // The limit counts characters, not bytes: each of these takes three bytes in UTF-8, so a limit
  // of 2 keeps six bytes.
  EXPECT_EQ(CutToChars("新闻频道", 2), "新闻");
  EXPECT_EQ(CutToChars("a新b", 2), "a新");
  EXPECT_EQ(CutToChars("short", 100), "short");
  EXPECT_EQ(CutToChars("", 0), "");
}
