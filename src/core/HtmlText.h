// Small helpers for the HTML found inside feeds and web pages.
#pragma once

#include <string>

// Replaces HTML character references (&amp; &#233; &#xE9; and the common named
// ones) by the characters they stand for; unknown names stay as written.
std::string DecodeHtmlEntities(const std::string& text);

// Escapes &, < and > (and " when quotes is true) for HTML text or attributes.
std::string EscapeHtml(const std::string& text, bool quotes = false);

// The text of an HTML fragment: tags and comments removed, references decoded,
// runs of white space collapsed to one space, trimmed.
std::string HtmlToPlainText(const std::string& html);

// Runs of white space collapsed to one space, trimmed.
std::string CollapseSpace(const std::string& text);
