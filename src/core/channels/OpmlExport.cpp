/*
 * Builds OPML text in memory, either as a nested tree or as a flat list of channels. For the
 * nested form, ExportNodesOf first copies the records out of a ChannelTree and OpmlExportTreeText
 * then writes those copies, so the writer itself never touches the tree. Both forms share the head
 * and the channel line, and leave saving the returned string to the caller.
 */
#include "core/channels/OpmlExport.h"

#include <algorithm>
#include <cstdio>

#include "core/formats/HtmlText.h"

namespace {
const char* const Eol = "\r\n";

// Line breaks of a multi-line value become CR LF like every other line.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += Eol;
      // Skips the LF of a CR LF pair, so "a\r\nb" keeps one break instead of gaining a second.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      out += Eol;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Line breaks inside attributes would be folded by readers anyway; keep one line per channel.
std::string OneLine(std::string v) {
  // Replaces byte for byte, so a CR LF pair leaves two spaces.
  for (char& ch : v)
    if (ch == '\r' || ch == '\n') ch = ' ';
  return v;
}

// With ownerAlways the owner elements are written even when empty, as the flat list does; the tree
// form leaves out an empty one.
std::string HeadText(const OpmlExportHead& head, bool ownerAlways) {
  std::string out;
  out += std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + Eol;
  out += std::string("<opml version=\"1.0\">") + Eol;
  out += std::string("<head>") + Eol;
  out += "\t<title>" + XmlEscapeValue(head.title) + "</title>" + Eol;
  out += "\t<dateCreated>" + XmlEscapeValue(head.dateCreated) + "</dateCreated>" + Eol;
  if (ownerAlways || !head.ownerName.empty())
    out += "\t<ownerName>" + XmlEscapeValue(head.ownerName) + "</ownerName>" + Eol;
  if (ownerAlways || !head.ownerEmail.empty())
    out += "\t<ownerEmail>" + XmlEscapeValue(head.ownerEmail) + "</ownerEmail>" + Eol;
  out += "\t<description>" + WithCrLf(XmlEscapeValue(head.description)) + "</description>" + Eol;
  out += std::string("\t<createdBy>Torvane studio software</createdBy>") + Eol;
  out += "\t<link>" + XmlEscapeValue(head.link) + "</link>" + Eol;
  out += std::string("</head>") + Eol;
  out += std::string("<body>") + Eol;
  return out;
}

// An empty title or description falls back to the channel's text, so neither attribute is empty
// while text is set.
std::string ChannelLine(const OpmlExportChannel& c, const std::string& indent) {
  const std::string& title = c.title.empty() ? c.text : c.title;
  const std::string& description = c.description.empty() ? c.text : c.description;
  return indent + "<outline text=\"" + XmlEscapeValue(OneLine(c.text)) + "\" title=\"" +
         XmlEscapeValue(OneLine(title)) + "\" type=\"rss\" xmlUrl=\"" + XmlEscapeValue(OneLine(c.xmlUrl)) +
         "\" htmlUrl=\"" + XmlEscapeValue(OneLine(c.htmlUrl)) + "\" description=\"" +
         XmlEscapeValue(OneLine(description)) + "\"/>" + Eol;
}

// True when the node or anything below it has an xmlUrl. WriteNodes uses it to leave out folders
// that would come out empty, including folders holding only empty folders.
bool HoldsChannel(const OpmlExportNode& n) {
  if (!n.channel.xmlUrl.empty()) return true;
  for (const OpmlExportNode& c : n.children)
    if (HoldsChannel(c)) return true;
  return false;
}

void WriteNodes(const std::vector<OpmlExportNode>& nodes, int depth, std::string& out) {
  // Only the indentation stops at 64 tabs, which keeps lines of a very deep tree from growing with
  // depth; the nesting itself is written in full.
  const std::string indent(static_cast<size_t>(std::min(depth, 64)), '\t');
  for (const OpmlExportNode& n : nodes) {
    if (!n.channel.xmlUrl.empty()) {
      out += ChannelLine(n.channel, indent);
      // The channel's element is already closed, so its children follow as siblings at the same
      // depth rather than being lost.
      WriteNodes(n.children, depth, out);
      continue;
    }
    if (!HoldsChannel(n)) continue;
    const std::string& title = n.channel.title.empty() ? n.channel.text : n.channel.title;
    out += indent + "<outline text=\"" + XmlEscapeValue(OneLine(n.channel.text)) + "\" title=\"" +
           XmlEscapeValue(OneLine(title)) + "\">" + Eol;
    WriteNodes(n.children, depth + 1, out);
    out += indent + "</outline>" + Eol;
  }
}

}  // namespace

std::string OpmlExportTreeText(const OpmlExportHead& head, const std::vector<OpmlExportNode>& top) {
  std::string out = HeadText(head, false);
  WriteNodes(top, 1, out);
  out += std::string("</body>") + Eol;
  out += std::string("</opml>") + Eol;
  return out;
}

// Copies what the tree holds now and reads no folder. Placeholders carry no record and are
// skipped, so a folder not yet read comes out childless and WriteNodes then drops it; call
// LoadAllFolders first for a complete export.
std::vector<OpmlExportNode> ExportNodesOf(const ChannelTree& tree, NodeId start) {
  std::vector<OpmlExportNode> out;
  for (int i = 0; i < tree.ChildCount(start); ++i) {
    NodeId child = tree.ChildAt(start, i);
    const ChannelNode* n = tree.Node(child);
    if (!n || !n->hasRecord) continue;
    const TREE_INFO_OPMLSTRUCT& r = n->info;
    OpmlExportNode node{{r.text, r.title, r.xmlUrl, r.htmlUrl, r.description}, ExportNodesOf(tree, child)};
    out.push_back(std::move(node));
  }
  return out;
}

std::string Rfc822Date(std::time_t when) {
  // Fixed English names keep the date independent of the program's locale.
  static const char* const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&when, &local);
  // Minutes east of UTC. The sign is taken off before the split because / and % would each give a
  // negative part: -12600 seconds becomes -210, then '-' with 210, printed as -0330.
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", Days[local.tm_wday], local.tm_mday,
                Months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, sign,
                offset / 60, offset % 60);
  return buf;
}

// Serves element text and attribute values alike; quotes are escaped because the attributes are
// written between double quotes.
std::string XmlEscapeValue(const std::string& text) { return EscapeMarkup(text, EscapeQuote | DropControls); }

std::string OpmlExportText(const OpmlExportHead& head, const std::vector<OpmlExportChannel>& channels) {
  std::string out = HeadText(head, true);
  for (const OpmlExportChannel& c : channels) out += ChannelLine(c, "\t");
  out += std::string("</body>") + Eol;
  out += std::string("</opml>") + Eol;
  return out;
}
