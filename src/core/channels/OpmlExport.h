// The OPML file written by the channel export: a fixed head, then the channels
// under body, in their folders. Lines end with CR LF; UTF-8 without BOM.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "core/channels/ChannelTree.h"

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

// One node of an exported tree: a channel (xmlUrl set) or a folder holding
// more nodes.
struct OpmlExportNode {
  OpmlExportChannel channel;  // a folder uses text and title only
  std::vector<OpmlExportNode> children;
};

// The whole file with nested folders: each folder an outline with its text
// and title around what it holds, indented a tab a level; each channel a line
// as in OpmlExportText. Folders that hold no channel at any depth are left
// out. An empty owner name or e-mail leaves its element out.
std::string OpmlExportTreeText(const OpmlExportHead& head, const std::vector<OpmlExportNode>& top);

// The nodes below start of a tree whose folders have all been read: channels
// and folders in tree order. A channel's own children (outlines nested in a
// channel) follow it at its level.
std::vector<OpmlExportNode> ExportNodesOf(const ChannelTree& tree, NodeId start);

// when as an RFC 822 date in local time with its offset, in English names:
// "Tue, 15 Dec 2026 01:35:00 +0100".
std::string Rfc822Date(std::time_t when);

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;", '"' -> "&quot;".
std::string XmlEscapeValue(const std::string& text);
