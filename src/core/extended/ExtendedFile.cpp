/*
 * Reads the extended file into the two-level tree and derives from each record its outline path
 * and its item file. Loading walks the parsed document once, makes a node for each outline visited
 * and notes its place there, so that later writes can find the outline again. A file that does not
 * load gets one more try after the template has taken its place. Names read from the file go
 * through CheckExtendedName before ItemFileOf builds a file name from them.
 */
#include "core/extended/ExtendedFile.h"

#include <cstring>
#include <functional>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/channels/OpmlFile.h"
#include "core/extended/ItemFile.h"
#include "core/settings/Language.h"
#include "core/xml/BrokenFile.h"
#include "core/xml/XmlFile.h"

// The text attributes of the two outlines must stay equal to StuffRootText and WatchRootText:
// outline paths begin with those, and LoadExtendedNodes picks the translated captions by them.
const char* const ExtendedTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<Extended version=\"1.0\">\r\n"
    "\t<head>\r\n"
    "\t\t<title>Pelinor Extended Functions</title>\r\n"
    "\t\t<dateCreated>2026-01-01 00:00:00</dateCreated>\r\n"
    "\t\t<dateModified>2026-01-01 00:00:00</dateModified>\r\n"
    "\t\t<ownerName>Pelinor</ownerName>\r\n"
    "\t\t<ownerEmail></ownerEmail>\r\n"
    "\t\t<description>News bins and watches of Pelinor</description>\r\n"
    "\t\t<createdBy>Pelinor</createdBy>\r\n"
    "\t\t<link>https://pelinor.example.org/</link>\r\n"
    "\t\t<version>1.0</version>\r\n"
    "\t\t<language>zh-cn</language>\r\n"
    "\t\t<copyright>Copyright the Pelinor authors</copyright>\r\n"
    "\t</head>\r\n"
    "\t<body>\r\n"
    "\t\t<outline text=\"剪报室\" title=\"剪报室\" ExtendedType=\"Stuff\">\r\n"
    "\t\t</outline>\r\n"
    "\t\t<outline text=\"监视室\" title=\"监视室\" ExtendedType=\"Watch\">\r\n"
    "\t\t</outline>\r\n"
    "\t</body>\r\n"
    "</Extended>\r\n";

std::string ExtendedFilePath() { return ExtendedFolder() + "Extended.ext"; }

bool EnsureExtendedFile(const std::string& path) {
  if (FileExists(path)) return true;
  // Without a slash rfind gives npos, npos + 1 wraps to 0 and folder is empty, so no folder is
  // made; "a/b.ext" gives "a/".
  std::string folder = path.substr(0, path.rfind('/') + 1);
  if (!folder.empty()) MakeFolders(folder);
  return WriteFileAtomic(path, ExtendedTemplate);
}

// Watch.cpp passes the same six spaces as a literal when it creates watch files, so a change here
// needs one there too.
const char* ItemFileIndent(const std::string& extendedtype) { return extendedtype == WatchType ? "      " : "\t\t\t"; }

bool RecoverBrokenItemFile(const EXTENDED_TREE_INFO_STRUCT& record) {
  std::string file = ItemFileOf(record);
  if (file.empty() || !RecoverBrokenXmlFile(file, std::string())) return false;
  // CreateItemFile leaves an existing file alone, so the broken one has to be out of the way
  // first.
  CreateItemFile(file, ItemFileIndent(record.extendedtype), record.text);
  return true;
}

// Leaves place empty: only the caller walking the document knows the position and fills it in.
EXTENDED_TREE_INFO_STRUCT ExtendedRecordOf(pugi::xml_node outline) {
  EXTENDED_TREE_INFO_STRUCT r;
  r.text = outline.attribute("text").value();
  r.extendedtype = outline.attribute("extendedtype").value();
  r.nodetype = outline.attribute("nodetype").value();
  r.allinfo = outline.attribute("allinfo").value();
  r.unreadinfo = outline.attribute("unreadinfo").value();
  r.path = outline.attribute("path").value();
  r.keywords = outline.attribute("keywords").value();
  r.description = outline.attribute("description").value();
  r.location = outline.attribute("location").value();
  r.options = outline.attribute("options").value();
  return r;
}

std::string CountCaption(const std::string& name, const std::string& unread, const std::string& all) {
  return name + "(" + unread + "/" + all + ")";
}

ExtendedNode MakeExtendedNode(pugi::xml_node outline) {
  ExtendedNode n;
  n.record = ExtendedRecordOf(outline);
  const EXTENDED_TREE_INFO_STRUCT& r = n.record;
  n.caption = r.text;
  // Both counts must be present: "News" with "2" and "7" shows as "News(2/7)", with either one
  // missing as "News".
  if (!r.unreadinfo.empty() && !r.allinfo.empty()) n.caption = CountCaption(r.text, r.unreadinfo, r.allinfo);
  if (r.extendedtype == StuffType) {
    n.image = 8;
    // Replaces the whole caption, so a typed root shows no counts.
    if (r.nodetype == RootNodeType) n.caption = Tr("ReadMain", "Extended_Stuff", "剪报室");
  } else if (r.extendedtype == WatchType) {
    n.image = 9;
    if (r.nodetype == RootNodeType) n.caption = Tr("ReadMain", "Extended_Watch", "监视");
  }
  return n;
}

namespace {
bool IsOutline(pugi::xml_node n) { return n.type() == pugi::node_element && std::strcmp(n.name(), "outline") == 0; }
}  // namespace

void ForEachExtendedOutline(const pugi::xml_document& doc,
                            const std::function<void(pugi::xml_node outline, const std::vector<int>& place)>& f) {
  pugi::xml_node body = doc.document_element().child("body");
  int topIndex = -1;
  for (pugi::xml_node top = body.first_child(); top; top = top.next_sibling()) {
    // Every element takes an index, outline or not, while comments and text take none. With a
    // comment, another element and then an outline below body, the outline's place is {1}.
    if (top.type() == pugi::node_element) ++topIndex;
    if (!IsOutline(top)) continue;
    f(top, {topIndex});
    int childIndex = -1;
    for (pugi::xml_node c = top.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element) ++childIndex;
      if (IsOutline(c)) f(c, {topIndex, childIndex});
    }
  }
}

bool LoadExtendedNodes(const std::string& path, std::vector<ExtendedNode>& nodes, std::string& error) {
  pugi::xml_document doc;
  std::string encoding;
  if (!LoadXmlFile(path, doc, encoding, error)) {
    // When nothing could be recovered, error still holds the reason of the first load; otherwise
    // the second load decides.
    if (!RecoverBrokenXmlFile(path, ExtendedTemplate) || !LoadXmlFile(path, doc, encoding, error)) return false;
  }
  std::vector<ExtendedNode> result;
  ForEachExtendedOutline(doc, [&](pugi::xml_node outline, const std::vector<int>& place) {
    ExtendedNode node = MakeExtendedNode(outline);
    node.record.place = place;
    if (place.size() > 1) {
      // Parents are visited before their children, so the last node in result is this child's
      // parent. Another visiting order would hang children on the wrong node.
      result.back().children.push_back(std::move(node));
      return;
    }
    // The two roots are named in the file by their fixed texts (the paths
    // refer to them); the tree shows them in the interface's language.
    if (node.record.nodetype != RootNodeType) {
      // Stays empty for a top outline with any other text, which keeps the caption from
      // MakeExtendedNode. For the two root texts the caption is built again, since the counts have
      // to follow the translated name.
      std::string shown;
      if (node.record.text == StuffRootText) shown = Tr("ReadMain", "Extended_StuffRoot", StuffRootText);
      if (node.record.text == WatchRootText) shown = Tr("ReadMain", "Extended_WatchRoot", WatchRootText);
      if (!shown.empty())
        node.caption = node.record.unreadinfo.empty() || node.record.allinfo.empty()
                           ? shown
                           : CountCaption(shown, node.record.unreadinfo, node.record.allinfo);
    }
    result.push_back(std::move(node));
  });
  nodes = std::move(result);
  return true;
}

// The comma parts the root's text from the name, which is why the name is quoted first.
std::string BinOutlinePath(const std::string& name) {
  return std::string(StuffRootText) + "," + QuoteOutlineName(name);
}
std::string WatchOutlinePath(const std::string& name) {
  return std::string(WatchRootText) + "," + QuoteOutlineName(name);
}

std::string OutlinePathOf(const EXTENDED_TREE_INFO_STRUCT& record) {
  if (record.extendedtype == StuffType) return BinOutlinePath(record.text);
  if (record.extendedtype == WatchType) return WatchOutlinePath(record.text);
  // The empty path makes StoreExtendedCounts return without writing.
  return {};
}

// The file is named by path, not by text, so the name shown and the file name may differ. Callers
// take the empty result as "no file": RecountExtended counts 0 and RecoverBrokenItemFile does
// nothing.
std::string ItemFileOf(const EXTENDED_TREE_INFO_STRUCT& record) {
  // The path comes from the file and becomes a file name: only safe names serve.
  if (CheckExtendedName(record.path) != ExtendedNameFault::None) return {};
  if (record.extendedtype == StuffType) return ExtendedFolder() + record.path + NewsBinExt;
  if (record.extendedtype == WatchType) return ExtendedFolder() + record.path + WatchExt;
  return {};
}

namespace {
// Depth first: a node is tested before its children, and those before its next sibling. With equal
// names, a child of the first root wins over a later top node.
const ExtendedNode* FindIn(const std::vector<ExtendedNode>& nodes, const std::string& name) {
  for (const ExtendedNode& n : nodes) {
    if (n.record.text == name) return &n;
    if (const ExtendedNode* c = FindIn(n.children, name)) return c;
  }
  return nullptr;
}
}  // namespace

// The result points into nodes, so it must not be used after that vector has been changed or
// loaded again.
const ExtendedNode* FindExtendedNode(const std::vector<ExtendedNode>& nodes, const std::string& name) {
  return FindIn(nodes, name);
}

ExtendedNameFault CheckExtendedName(const std::string& name) {
  if (name.empty()) return ExtendedNameFault::Empty;
  // The limit counts bytes, not characters: of Chinese characters with three UTF-8 bytes each, 33
  // fit (99 bytes) and 34 do not (102).
  if (name.size() > MaxExtendedNameBytes || name[0] == '.') return ExtendedNameFault::Unsafe;
  // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative,
  // pass as below 0x20 and get every Chinese name refused.
  for (unsigned char c : name)
    if (c == '/' || c < 0x20 || c == 0x7F) return ExtendedNameFault::Unsafe;
  return ExtendedNameFault::None;
}
