// The OPML file written by the channel export: a fixed head, then every channel
// as one flat outline line under body. Lines end with CR LF; UTF-8 without BOM.
#pragma once

#include <string>
#include <vector>

struct OpmlExportHead {
  std::string title;
  std::string dateCreated;
  std::string ownerName;
  std::string ownerEmail;
  std::string description;  // may span several lines
  std::string link;         // the maker's web site
};

struct OpmlExportChannel {
  std::string text;
  std::string title;
  std::string xmlUrl;
  std::string htmlUrl;
  std::string description;
};

// The whole file. A channel's empty title or description is written as its
// text. Every value is escaped ("&", "<", ">", '"'); control characters that
// XML cannot hold are left out.
std::string OpmlExportText(const OpmlExportHead& head, const std::vector<OpmlExportChannel>& channels);

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;", '"' -> "&quot;".
std::string XmlEscapeValue(const std::string& text);
