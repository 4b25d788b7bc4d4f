#include "core/channels/OpmlExport.h"

#include "core/formats/HtmlText.h"

namespace {
const char* const Eol = "\r\n";

// Line breaks of a multi-line value become CR LF like every other line.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += Eol;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += Eol;
    } else {
      out += text[i];
    }
  }
  return out;
}
}  // namespace

std::string XmlEscapeValue(const std::string& text) { return EscapeMarkup(text, EscapeQuote | DropControls); }

std::string OpmlExportText(const OpmlExportHead& head, const std::vector<OpmlExportChannel>& channels) {
  std::string out;
  out += std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + Eol;
  out += std::string("<opml version=\"1.0\">") + Eol;
  out += std::string("<head>") + Eol;
  out += "\t<title>" + XmlEscapeValue(head.title) + "</title>" + Eol;
  out += "\t<dateCreated>" + XmlEscapeValue(head.dateCreated) + "</dateCreated>" + Eol;
  out += "\t<ownerName>" + XmlEscapeValue(head.ownerName) + "</ownerName>" + Eol;
  out += "\t<ownerEmail>" + XmlEscapeValue(head.ownerEmail) + "</ownerEmail>" + Eol;
  out += "\t<description>" + WithCrLf(XmlEscapeValue(head.description)) + "</description>" + Eol;
  out += std::string("\t<createdBy>Torvane studio software</createdBy>") + Eol;
  out += "\t<link>" + XmlEscapeValue(head.link) + "</link>" + Eol;
  out += std::string("</head>") + Eol;
  out += std::string("<body>") + Eol;
  for (const OpmlExportChannel& c : channels) {
    const std::string& title = c.title.empty() ? c.text : c.title;
    const std::string& description = c.description.empty() ? c.text : c.description;
    // Line breaks inside attributes would be folded by readers anyway; keep one line per channel.
    auto oneLine = [](std::string v) {
      for (char& ch : v)
        if (ch == '\r' || ch == '\n') ch = ' ';
      return v;
    };
    out += "\t<outline text=\"" + XmlEscapeValue(oneLine(c.text)) + "\" title=\"" + XmlEscapeValue(oneLine(title)) +
           "\" type=\"rss\" xmlUrl=\"" + XmlEscapeValue(oneLine(c.xmlUrl)) + "\" htmlUrl=\"" +
           XmlEscapeValue(oneLine(c.htmlUrl)) + "\" description=\"" + XmlEscapeValue(oneLine(description)) + "\"/>" +
           Eol;
  }
  out += std::string("</body>") + Eol;
  out += std::string("</opml>") + Eol;
  return out;
}
