/*
 * Merges channels from an OPML source into the channel list, passing over addresses the list
 * already has, and sums up what was added, present or skipped. OpmlMerger collects the list's
 * addresses as normalized keys when it is built; Import and ImportChildren then send each source
 * outline through ImportInto, which appends to the tree, extends that key set and fills the
 * summary. The merger works in memory only: ImportOpmlIntoFile and ApplyPendingImports load the
 * list, run it and save. A PendingImport holds its own copy of the source and describes its
 * destination by position and name, so it can be applied to a freshly loaded list.
 */
#include "core/channels/OpmlMerge.h"

#include <algorithm>
#include <cstring>

#include "core/base/FileIo.h"
#include "core/channels/OpmlFile.h"
#include "core/channels/OpmlImport.h"
#include "core/xml/XmlFile.h"

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters stay intact.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Only s is folded, so prefix must be given in lower case.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// "feed://x" and "feed:http://x" as http, "feeds:" as https.
std::string FeedToWeb(const std::string& link) {
  if (StartsWithNoCase(link, "feeds://")) return "https://" + link.substr(8);
  if (StartsWithNoCase(link, "feed://")) return "http://" + link.substr(7);
  for (const char* scheme : {"feeds:", "feed:"}) {
    if (!StartsWithNoCase(link, scheme)) continue;
    std::string rest = link.substr(std::char_traits<char>::length(scheme));
    if (StartsWithNoCase(rest, "http://") || StartsWithNoCase(rest, "https://")) return rest;
    // The fifth character is 's' in "feeds:" and ':' in "feed:".
    return std::string(scheme[4] == 's' ? "https://" : "http://") + rest;
  }
  return link;
}

struct UrlParts {
  std::string scheme, authority, rest;  // rest: path, query and fragment
};

bool SplitUrl(const std::string& url, UrlParts& parts) {
  size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  parts.scheme = url.substr(0, colon);
  size_t start = colon + 3;
  size_t end = url.find_first_of("/?#", start);
  parts.authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  parts.rest = end == std::string::npos ? std::string() : url.substr(end);
  return true;
}

// Both conditions matter: an outline with an address is a channel even if it holds others, and one
// with neither address nor outlines is handled as a channel and skipped for having no address.
bool IsFolder(pugi::xml_node outline) {
  return std::string(outline.attribute("xmlUrl").value()).empty() && HasChildOutlines(outline);
}

std::string OutlineName(pugi::xml_node o) {
  std::string name = o.attribute("text").value();
  if (name.empty()) name = o.attribute("title").value();
  return name;
}

void CollectAddresses(pugi::xml_node parent, std::unordered_set<std::string>& out) {
  // Without recursion: lists can nest deep.
  std::vector<pugi::xml_node> stack{parent};
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
      // Elements of any name are searched, so an address counts as subscribed wherever it sits
      // below parent.
      if (c.type() != pugi::node_element) continue;
      std::string url = c.attribute("xmlUrl").value();
      if (!url.empty()) out.insert(FeedAddressKey(url));
      stack.push_back(c);
    }
  }
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

std::string FeedAddressKey(const std::string& url) {
  std::string u = FeedToWeb(Trim(url));
  UrlParts p;
  // Text that is no URL is its own key, so it still matches an equal entry.
  if (!SplitUrl(u, p)) return u;
  std::string scheme = Lower(p.scheme);
  // user@host:port: only the host part is lower-cased.
  std::string authority = p.authority;
  size_t at = authority.rfind('@');
  std::string user = at == std::string::npos ? std::string() : authority.substr(0, at + 1);
  std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
  host = Lower(host);
  size_t portColon = host.rfind(':');
  // A ']' after the last colon means that the colon belongs to a bracketed IPv6 host such as
  // "[::1]" and starts no port.
  if (portColon != std::string::npos && host.find(']', portColon) == std::string::npos) {
    std::string port = host.substr(portColon + 1);
    if (port.empty() || (scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
      host.resize(portColon);
  }
  std::string rest = p.rest;
  size_t hash = rest.find('#');
  if (hash != std::string::npos) rest.resize(hash);
  // "?a" becomes "/?a", so a query matches with and without the slash before it. The case of path
  // and query is kept.
  if (rest.empty() || rest[0] != '/') rest = "/" + rest;
  return scheme + "://" + user + host + rest;
}

// Returns the address as it goes into the list, trimmed and with feed schemes turned into web ones
// but otherwise as written; "" means it cannot be imported.
std::string ImportableFeedAddress(const std::string& url) {
  std::string u = FeedToWeb(Trim(url));
  UrlParts p;
  if (!SplitUrl(u, p)) return {};
  std::string scheme = Lower(p.scheme);
  if (scheme != "http" && scheme != "https") return {};
  if (AddressHost(u).empty()) return {};
  return u;
}

std::string AddressHost(const std::string& url) {
  UrlParts p;
  if (!SplitUrl(url, p)) return {};
  std::string host = p.authority;
  size_t at = host.rfind('@');
  if (at != std::string::npos) host = host.substr(at + 1);
  if (!host.empty() && host[0] == '[') {
    // A bracketed host holds colons itself, so it is cut at its ']' before the port search below:
    // "[::1]:80" gives "[::1]".
    size_t close = host.find(']');
    return close == std::string::npos ? host : host.substr(0, close + 1);
  }
  size_t colon = host.find(':');
  if (colon != std::string::npos) host.resize(colon);
  return Lower(host);
}

std::string CutUtf8(const std::string& text, size_t max) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // a continuation byte
    // Reached at the first byte of each character, so the cut falls between characters: with max
    // 2, "aéb" is cut at byte 3 and gives "aé".
    if (chars++ == max) return text.substr(0, i);
  }
  return text;
}

void ImportSummary::Merge(const ImportSummary& other) {
  added.insert(added.end(), other.added.begin(), other.added.end());
  present.insert(present.end(), other.present.begin(), other.present.end());
  skipped.insert(skipped.end(), other.skipped.begin(), other.skipped.end());
  foldersAdded += other.foldersAdded;
}

std::string ImportSummary::Text(const Labels& labels, size_t maxLines) const {
  std::string counts = labels.counts;
  // The inserted numbers hold no '%', so one replacement cannot create a placeholder for the next.
  counts = Replace(counts, "%1", std::to_string(added.size()));
  counts = Replace(counts, "%2", std::to_string(present.size()));
  counts = Replace(counts, "%3", std::to_string(skipped.size()));
  counts = Replace(counts, "%4", std::to_string(foldersAdded));
  std::string out = counts + "\n";
  size_t lines = 0;
  bool cut = false;
  auto group = [&](const std::string& heading, const std::vector<Entry>& entries) {
    if (entries.empty()) return;
    out += "\n" + heading + "\n";
    for (const Entry& e : entries) {
      // lines runs on across the three groups, so the limit holds for all entries together;
      // headings are not counted, and 0 means no limit.
      if (maxLines && lines >= maxLines) {
        cut = true;
        return;
      }
      ++lines;
      std::string line = "  " + (e.name.empty() ? e.address : e.name);
      if (!e.address.empty() && e.address != e.name) line += " <" + e.address + ">";
      if (e.reason == SkipNoAddress) line += ": " + labels.noAddress;
      if (e.reason == SkipNotHttp) line += ": " + labels.notHttp;
      out += line + "\n";
    }
  };
  group(labels.added, added);
  group(labels.present, present);
  group(labels.skipped, skipped);
  if (cut) out += "  ...\n";
  return out;
}

OpmlMerger::OpmlMerger(pugi::xml_node listBody) {
  if (listBody) CollectAddresses(listBody, subscribed_);
}

// Also true for channels this merger has added, since ImportInto puts their keys into the same
// set.
bool OpmlMerger::IsSubscribed(const std::string& url) const { return subscribed_.count(FeedAddressKey(url)) > 0; }

std::vector<pugi::xml_node> OpmlMerger::Import(pugi::xml_node source, pugi::xml_node dest) {
  std::vector<pugi::xml_node> made;
  // made receives only new nodes placed directly below dest; a folder that was already there and
  // merely gained channels is not in it.
  if (IsOutlineElement(source)) ImportInto(source, dest, made);
  return made;
}

std::vector<pugi::xml_node> OpmlMerger::ImportChildren(pugi::xml_node sourceParent, pugi::xml_node dest) {
  std::vector<pugi::xml_node> made;
  for (pugi::xml_node c = sourceParent.first_child(); c; c = c.next_sibling()) {
    if (IsOutlineElement(c)) ImportInto(c, dest, made);
  }
  return made;
}

// Imports source below dest; returns whether anything landed there. Folders
// are walked one level per call, and a source nested deeper than any list the
// channel tree shows is not followed further.
bool OpmlMerger::ImportInto(pugi::xml_node source, pugi::xml_node dest, std::vector<pugi::xml_node>& made) {
  struct Frame {
    pugi::xml_node source, dest;  // dest: the folder made for source (none until needed)
    pugi::xml_node parentDest;    // where that folder goes
    size_t parentFrame;
  };
  // Marks an outline without a folder frame, one that goes straight into dest. Frames refer to
  // each other by index because the vector may move them as it grows.
  const size_t none = static_cast<size_t>(-1);
  bool landed = false;
  std::vector<Frame> frames;
  // Makes the folder of frame i (and of its ancestors) when still missing.
  auto folderOf = [&](size_t i, auto& self) -> pugi::xml_node {
    Frame& f = frames[i];
    if (f.dest) return f.dest;
    // Ancestors are made first, up to the frame that hangs on dest. Folders come into being only
    // when a channel needs them, so a source folder whose channels are all present or skipped
    // leaves no trace in the list.
    pugi::xml_node parent = f.parentFrame == none ? f.parentDest : self(f.parentFrame, self);
    std::string name = CutUtf8(OutlineName(f.source), MaxImportedNameChars);
    // A folder of the same name is reused, so importing again adds to it instead of making a twin.
    // The name is cut before comparing, because a folder made earlier carries the cut name.
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
      if (IsOutlineElement(c) && std::string(c.attribute("xmlUrl").value()).empty() && OutlineName(c) == name) {
        frames[i].dest = c;
        return c;
      }
    }
    pugi::xml_node folder = parent.append_child("outline");
    folder.append_attribute("text") = name.c_str();
    folder.append_attribute("title") = name.c_str();
    ++summary_.foldersAdded;
    if (parent == dest) made.push_back(folder);
    frames[i].dest = folder;
    return folder;
  };
  auto channel = [&](pugi::xml_node o, size_t frame) {
    ImportRecord r = ReadImportRecord(o);
    std::string raw = o.attribute("xmlUrl").value();
    std::string address = ImportableFeedAddress(raw);
    std::string name = r.text;
    // Looks at the raw attribute, since address is empty both for a missing address and for one
    // that is not http or https.
    if (raw.empty()) {
      summary_.skipped.push_back({CutUtf8(name, MaxImportedNameChars), raw, SkipNoAddress});
      return;
    }
    if (address.empty()) {
      summary_.skipped.push_back({CutUtf8(name, MaxImportedNameChars), raw, SkipNotHttp});
      return;
    }
    if (name.empty()) name = AddressHost(address);
    name = CutUtf8(name, MaxImportedNameChars);
    std::string title = r.title.empty() ? name : CutUtf8(r.title, MaxImportedNameChars);
    // The insertion is test and record in one, so an address that occurs twice in the source is
    // added once and then reported as present. It comes before folderOf, so a present channel
    // makes no folder.
    if (!subscribed_.insert(FeedAddressKey(address)).second) {
      summary_.present.push_back({name, address, ""});
      return;
    }
    pugi::xml_node parent = frame == none ? dest : folderOf(frame, folderOf);
    pugi::xml_node c = parent.append_child("outline");
    c.append_attribute("text") = name.c_str();
    c.append_attribute("title") = title.c_str();
    c.append_attribute("xmlUrl") = address.c_str();
    c.append_attribute("htmlUrl") = r.htmlUrl.c_str();
    c.append_attribute("description") = r.description.c_str();
    c.append_attribute("type") = r.type.c_str();
    if (parent == dest) made.push_back(c);
    summary_.added.push_back({name, address, ""});
    landed = true;
  };
  // Depth-first over the source, without recursion.
  struct Step {
    pugi::xml_node node;
    size_t frame;  // the folder frame node belongs in (none: dest itself)
    int depth;
  };
  std::vector<Step> stack{{source, none, 1}};
  while (!stack.empty()) {
    Step s = stack.back();
    stack.pop_back();
    if (!IsFolder(s.node)) {
      channel(s.node, s.frame);
      // An outline with an address and outlines inside: its children go
      // beside it.
      if (HasChildOutlines(s.node) && s.depth < 64) {
        std::vector<Step> kids;
        for (pugi::xml_node c = s.node.first_child(); c; c = c.next_sibling())
          if (IsOutlineElement(c)) kids.push_back({c, s.frame, s.depth + 1});
        // Pushed in reverse because the stack hands out the last one first; the children are then
        // visited in source order.
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
      }
      continue;
    }
    // Only a topmost folder gets parentDest; a nested one finds its parent through parentFrame
    // once that folder is made.
    frames.push_back({s.node, pugi::xml_node(), s.frame == none ? dest : pugi::xml_node(), s.frame});
    size_t me = frames.size() - 1;
    // The source starts at depth 1. A folder at depth 64 still gets a frame, but its contents are
    // not visited, so it is never made.
    if (s.depth >= 64) continue;
    std::vector<Step> kids;
    for (pugi::xml_node c = s.node.first_child(); c; c = c.next_sibling())
      if (IsOutlineElement(c)) kids.push_back({c, me, s.depth + 1});
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
  return landed;
}

namespace {
// The channel list, or an empty one when there is no file yet (a new data
// folder before the program's first start).
bool LoadListOrEmpty(const std::string& listFile, pugi::xml_document& list, std::string& encoding, std::string& error) {
  if (FileExists(listFile)) return LoadXmlFile(listFile, list, encoding, error);
  // encoding is left as the caller set it, so callers preset "utf-8" for a new file.
  pugi::xml_node opml = list.append_child("opml");
  opml.append_attribute("version") = "1.0";
  opml.append_child("head");
  opml.append_child("body");
  return true;
}
}  // namespace

bool ImportOpmlIntoFile(const std::string& listFile, const std::string& opmlFile, const std::vector<std::string>& into,
                        ImportSummary& summary, std::string& error) {
  pugi::xml_document source;
  if (!LoadOpmlSource(opmlFile, source, error)) return false;
  pugi::xml_document list;
  std::string encoding = "utf-8";
  if (!LoadListOrEmpty(listFile, list, encoding, error)) return false;
  pugi::xml_node body = FindOutlineBody(list);
  if (!body) {
    error = listFile + ": no body element";
    return false;
  }
  // Built on the whole body, not on the destination folder, so a channel listed anywhere counts as
  // present.
  OpmlMerger merger(body);
  pugi::xml_node dest = body;
  int made = 0;
  for (const std::string& name : into) {
    // Empty names are passed over; with no names left the import goes to the top level.
    if (name.empty()) continue;
    pugi::xml_node found;
    for (pugi::xml_node c = dest.first_child(); c; c = c.next_sibling()) {
      if (IsOutlineElement(c) && std::string(c.attribute("xmlUrl").value()).empty() && OutlineName(c) == name) {
        found = c;
        break;
      }
    }
    if (!found) {
      found = dest.append_child("outline");
      found.append_attribute("text") = name.c_str();
      found.append_attribute("title") = name.c_str();
      ++made;
    }
    dest = found;
  }
  merger.ImportChildren(OpmlBody(source), dest);
  summary = merger.Summary();
  // These folders were made outside the merger, whose own count does not include them.
  summary.foldersAdded += made;
  // With nothing added the changed tree is dropped, so the file does not gain empty folders from
  // into.
  if (summary.added.empty()) return true;
  return SaveXmlFile(list, listFile, encoding, error);
}

PendingImport MakePendingImport(pugi::xml_node source, bool whole, pugi::xml_node body, pugi::xml_node dest) {
  PendingImport p;
  p.source = std::make_shared<pugi::xml_document>();
  // A deep copy in a document of its own, so the import does not depend on the one source came
  // from.
  p.source->append_copy(source);
  p.whole = whole;
  // A node handle would not survive loading the list again; a position does, and destName lets
  // ApplyPendingImports check it.
  p.destPlace = OutlinePlace(body, dest);
  p.destName = dest == body ? std::string() : std::string(dest.attribute("text").value());
  return p;
}

bool ApplyPendingImports(const std::string& listFile, const std::vector<PendingImport>& imports, std::string& error) {
  pugi::xml_document list;
  std::string encoding = "utf-8";
  if (!LoadListOrEmpty(listFile, list, encoding, error)) return false;
  pugi::xml_node body = FindOutlineBody(list);
  if (!body) body = list.document_element().append_child("body");
  for (const PendingImport& p : imports) {
    pugi::xml_node dest = OutlineAtPlace(body, p.destPlace);
    // A place that is gone or now names another outline falls back to the top level, so the
    // channels are still imported.
    if (!dest || (dest != body && p.destName != dest.attribute("text").value())) dest = body;
    // A new merger for each import reads the list as the earlier ones left it, so an address in
    // two imports is added once. Merging only appends, so it does not shift the places of later
    // imports.
    OpmlMerger merger(body);
    pugi::xml_node source = p.source->first_child();
    if (p.whole) {
      merger.ImportChildren(source, dest);
    } else {
      merger.Import(source, dest);
    }
  }
  // One save for all imports: the file gets all of them or, when loading or saving fails, the call
  // returns false.
  return SaveXmlFile(list, listFile, encoding, error);
}
