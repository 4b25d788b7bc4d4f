// The extended-functions file data/Extended/Extended.ext: news bins and watches,
// each an outline below one of the two roots, and the two-level tree shown for it.
#pragma once

#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

// The data of a news bin or watch node, one field per outline attribute.
struct EXTENDED_TREE_INFO_STRUCT {
  std::string text;
  std::string extendedtype;
  std::string nodetype;
  std::string allinfo;
  std::string unreadinfo;
  std::string path;
  std::string keywords;
  std::string description;
  std::string location;
  std::string options;
  // Where the outline stood in the file when it was read (element indexes
  // below body), so that writes reach this outline even when another one
  // carries the same name; empty for a record not read from the file.
  std::vector<int> place;
};

inline constexpr const char* StuffType = "Stuff";
inline constexpr const char* WatchType = "Watch";
inline constexpr const char* RootNodeType = "ROOT";
// The texts of the two root outlines; outline paths start with them.
inline constexpr const char* StuffRootText = "剪报室";
inline constexpr const char* WatchRootText = "监视室";

// The file written, byte for byte, when Extended.ext is missing.
extern const char* const ExtendedTemplate;

// ExtendedFolder() + "Extended.ext".
std::string ExtendedFilePath();

// Writes the built-in file when path does not exist; an existing file (even a
// malformed one) is never replaced. False when it could not be written.
bool EnsureExtendedFile(const std::string& path);

// When the bin or watch file of record is there but does not load as XML, sets
// it aside (BrokenFile.h) and starts a new empty one in its place. True when it
// did so.
bool RecoverBrokenItemFile(const EXTENDED_TREE_INFO_STRUCT& record);

// The indent of the title line in the item file of a bin or watch.
const char* ItemFileIndent(const std::string& extendedtype);

// The record of an outline element (a missing attribute reads as empty).
EXTENDED_TREE_INFO_STRUCT ExtendedRecordOf(pugi::xml_node outline);

// A node of the extended tree as shown: caption, image index and record.
struct ExtendedNode {
  EXTENDED_TREE_INFO_STRUCT record;
  std::string caption;
  int image = 0;
  std::vector<ExtendedNode> children;
};

// Reads the file into the two-level tree: every child outline of body and, below
// each, its own child outlines. Deeper levels are not shown. Typed root outlines
// (nodetype "ROOT") take their captions from the language texts. False with
// error (the file's name and the parser's reason) when the file cannot be loaded;
// nodes is then left as it was. A file that is there but does not load as XML
// is set aside at once (BrokenFile.h) and the built-in file read in its place.
bool LoadExtendedNodes(const std::string& path, std::vector<ExtendedNode>& nodes, std::string& error);

// Calls f for every outline of body and, below each, for its own child
// outlines (the two levels the tree shows), parents first, with each one's
// place (element indexes below body). Reads doc only.
void ForEachExtendedOutline(const pugi::xml_document& doc,
                            const std::function<void(pugi::xml_node outline, const std::vector<int>& place)>& f);

// The node made for one outline element: caption with "(unread/all)" when both
// counts are present, image 8 for a bin, 9 for a watch, 0 otherwise.
ExtendedNode MakeExtendedNode(pugi::xml_node outline);

// name + "(" + unread + "/" + all + ")".
std::string CountCaption(const std::string& name, const std::string& unread, const std::string& all);

// Outline paths of a bin and of a watch by name.
std::string BinOutlinePath(const std::string& name);
std::string WatchOutlinePath(const std::string& name);
// The outline path of a record by its type ("" for other types).
std::string OutlinePathOf(const EXTENDED_TREE_INFO_STRUCT& record);

// ExtendedFolder() + path + ".bin" or ".wah" by the record's type; "" when the
// path is empty or not a safe file name (CheckExtendedName), or the type is neither.
std::string ItemFileOf(const EXTENDED_TREE_INFO_STRUCT& record);

// The first node in tree order whose stored name (text) equals name: a name
// may hold "(", and the counts of the caption are not part of it.
const ExtendedNode* FindExtendedNode(const std::vector<ExtendedNode>& nodes, const std::string& name);

// What is wrong with a bin or watch name that becomes a file name.
enum class ExtendedNameFault {
  None,
  Empty,
  Unsafe,  // "/", a leading ".", a control character, or more than 100 bytes
};
ExtendedNameFault CheckExtendedName(const std::string& name);
inline constexpr size_t MaxExtendedNameBytes = 100;
