// Single-outline edits of files with the OPML body/outline layout: the channel
// list (data/channels.opml) and the extended-functions file share them.
//
// An outline path names one outline by the `text` attributes from the top level
// down, as comma text: "News","Sport". Every edit loads the whole file, changes
// one element and saves the whole file atomically in its declared encoding.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Result.h"

// Splits comma text. A quoted item runs to its closing quote (a doubled quote
// inside stands for one quote; a missing closing quote takes the rest); an
// unquoted item ends at a comma or at a character up to and including space.
// White space around items is skipped; a trailing comma adds an empty item.
// "" gives no items.
std::vector<std::string> SplitCommaText(const std::string& text);

// One path element: the name wrapped in double quotes, inner quotes doubled,
// so that SplitCommaText gives the name back whatever it contains.
std::string QuoteOutlineName(const std::string& name);

// Joins names into an outline path: each name quoted by QuoteOutlineName,
// joined by commas. JoinOutlinePath({}) is "".
std::string JoinOutlinePath(const std::vector<std::string>& names);

// The first element child of the document element called "body"; none when the
// document has no such child.
pugi::xml_node FindOutlineBody(const pugi::xml_document& doc);

// Finds the outline named by path below start. The first path element is
// matched against the `text` attribute of start's element children in order:
// when it is the last element, the first matching child is the result;
// otherwise the search descends into every matching child in turn and the last
// one's result counts (none when the last same-named sibling lacks the rest of
// the path). An empty path, or no match, gives none.
pugi::xml_node FindOutline(pugi::xml_node start, const std::string& path);

// The operations below load `file` and save it when they changed it. A file
// that cannot be loaded (missing, unreadable, not well-formed) or saved fails
// the result with the reason, naming the file; a failed save leaves the file
// as it was.

// Sets attribute attr of the outline at path to value (adding the attribute
// when missing) and saves. A path that names no outline leaves the file as it
// is. Returns whether the outline was found.
Result<bool> SetOutlineAttr(const std::string& file, const std::string& path, const std::string& attr,
                            const std::string& value);

// SetOutlineAttr for several attributes at once, with one load and one save.
Result<bool> SetOutlineAttrs(const std::string& file, const std::string& path,
                             const std::vector<std::pair<std::string, std::string>>& attrs);

// Attribute values for the outline at path.
struct OutlineAttrs {
  std::string path;
  std::vector<std::pair<std::string, std::string>> attrs;
};

// SetOutlineAttrs for several outlines, with one load and one save (none when
// no path names an outline). Paths that name no outline are passed over.
// Returns how many outlines were found.
Result<size_t> SetOutlinesAttrs(const std::string& file, const std::vector<OutlineAttrs>& edits);

// The attribute's text; "" when the outline or the attribute is missing.
Result<std::string> GetOutlineAttr(const std::string& file, const std::string& path, const std::string& attr);

// Removes the outline at path with everything inside it and saves. False (file
// unchanged) when the path names no outline.
Result<bool> DeleteOutline(const std::string& file, const std::string& path);

// Appends <outline text=name title=name/> to the outline at parentPath, or to
// body when parentPath names no outline (so "" adds at the top level), and
// saves. Returns whether parentPath was found. A file without body is left
// unchanged (false).
Result<bool> AddOutline(const std::string& file, const std::string& parentPath, const std::string& name);

// Appends one outline carrying attrs, in their order, to the outline at
// parentPath (body when parentPath names no outline) and saves: one load and
// one save, so the attributes land on the new outline whatever names its
// siblings have. Returns whether parentPath was found; a file without body is
// left unchanged (false).
Result<bool> AddOutlineWithAttrs(const std::string& file, const std::string& parentPath,
                                 const std::vector<std::pair<std::string, std::string>>& attrs);

// Appends a deep copy of the outline at sourcePath to the outline at
// targetPath (body when targetPath names no outline) and, when deleteSource is
// set, removes the source; then saves. Nothing changes, and false is returned,
// when the source is not found or when the target is the source itself or lies
// inside it (the copy would go down with the source).
Result<bool> MoveOutline(const std::string& file, const std::string& sourcePath, const std::string& targetPath,
                         bool deleteSource);

// The element-index path of an outline below body (each step the index among
// the parent's element children); empty for body itself.
std::vector<int> OutlinePlace(pugi::xml_node body, pugi::xml_node outline);
// The outline at place below body; none when the place does not exist.
pugi::xml_node OutlineAtPlace(pugi::xml_node body, const std::vector<int>& place);

// SetOutlineAttrs on the outline at place (below body) when its text is
// expectedText; otherwise on the outline at the name path fallbackPath (a
// place can be stale after siblings were removed). Returns whether an outline
// was found and changed.
Result<bool> SetOutlineAttrsAt(const std::string& file, const std::vector<int>& place, const std::string& expectedText,
                               const std::string& fallbackPath,
                               const std::vector<std::pair<std::string, std::string>>& attrs);
// SetOutlineAttrsAt for several outlines, with one load and one save (none when
// no outline is found). Returns how many outlines were found.
struct PlacedOutlineAttrs {
  std::vector<int> place;
  std::string expectedText, fallbackPath;
  std::vector<std::pair<std::string, std::string>> attrs;
};
Result<size_t> SetOutlinesAttrsAt(const std::string& file, const std::vector<PlacedOutlineAttrs>& edits);
// DeleteOutline likewise.
Result<bool> DeleteOutlineAt(const std::string& file, const std::vector<int>& place, const std::string& expectedText,
                             const std::string& fallbackPath);

// Removes node with everything inside it, innermost nodes first: pugixml frees
// a removed subtree recursively, which a file nested deep enough would take
// past the end of the stack.
void RemoveTree(pugi::xml_node node);
