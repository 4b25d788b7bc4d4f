/*
 * Reads and edits the outlines of an OPML file on disk, loading the file anew in each call and
 * keeping no state between calls. An edit puts an OpenFile on its stack, loads it, finds the
 * outline by name path (SplitCommaText, then FindOutlineParts) or by element position (Resolve),
 * changes the tree through pugixml handles and ends in OpenFile::Save. An edit with nothing to
 * change returns before Save, so the file is not rewritten. The path and place functions also work
 * alone on a document the caller has loaded.
 */
#include "core/channels/OpmlFile.h"

#include <algorithm>
#include <cstring>

#include "core/base/Encoding.h"
#include "core/xml/XmlFile.h"

namespace {

// NUL does not count as blank, so the skipping loops in SplitCommaText stop at the end of the
// string. The cast keeps UTF-8 bytes from 0x80 up from comparing as negative numbers.
bool IsBlank(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 1 && u <= ' ';
}

// Each level of recursion uses up one path element, so the depth is bounded by the path and not by
// the nesting of the file.
pugi::xml_node FindOutlineParts(pugi::xml_node start, const std::vector<std::string>& parts, size_t index) {
  if (index >= parts.size()) return {};
  const std::string& name = parts[index];
  const bool last = index + 1 == parts.size();
  pugi::xml_node result;
  for (pugi::xml_node child = start.first_child(); child; child = child.next_sibling()) {
    // Only outlines, as the channel tree is built from them: another element
    // with the same text must not take a node's path away from its outline.
    if (child.type() != pugi::node_element || std::strcmp(child.name(), "outline") != 0) continue;
    if (name != child.attribute("text").value()) continue;
    if (last) return child;
    // Overwrites what an earlier sibling of the same name gave: for "A","B" with two outlines A of
    // which only the first holds a B, the result is none.
    result = FindOutlineParts(child, parts, index + 1);
  }
  return result;
}

// A loaded file with its body and the outline a path names.
struct OpenFile {
  pugi::xml_document doc;
  std::string encoding;
  pugi::xml_node body;

  Result<> Load(const std::string& file) {
    Result<> loaded = LoadXmlDocument(file, doc, encoding);
    // Runs after a failed load too; callers must check the result before they use body.
    body = FindOutlineBody(doc);
    return loaded;
  }
  pugi::xml_node Find(const std::string& path) const { return body ? FindOutline(body, path) : pugi::xml_node(); }
  // Saves the changed file; value when that worked.
  template <typename T>
  Result<T> Save(const std::string& file, T value) const {
    // The value is only passed through, which lets callers save and return their count or flag in
    // one statement.
    Result<> saved = SaveXmlDocument(doc, file, encoding, true);
    if (!saved) return Fail(saved.reason());
    return value;
  }
};

// Sets an attribute to value as the file will give it back (characters XML
// does not allow as U+FFFD), so that a name written here finds its outline.
void SetXmlValue(pugi::xml_attribute a, std::string value) {
  // Works on the by-value copy, so the caller's string keeps its original characters.
  MakeXmlCharData(value);
  a.set_value(value.c_str());
}

void SetXmlValues(pugi::xml_node outline, const std::vector<std::pair<std::string, std::string>>& attrs) {
  for (const auto& [attr, value] : attrs) {
    pugi::xml_attribute a = outline.attribute(attr.c_str());
    // A present attribute keeps its position and gets the new value; a new one goes to the end. A
    // name given twice in attrs therefore ends up once, with the last value.
    if (!a) a = outline.append_attribute(attr.c_str());
    SetXmlValue(a, value);
  }
}

// A node counts as inside itself, and an empty node is inside nothing.
bool IsInside(pugi::xml_node node, pugi::xml_node ancestor) {
  for (pugi::xml_node n = node; n; n = n.parent()) {
    if (n == ancestor) return true;
  }
  return false;
}

}  // namespace

// A blank separates unquoted items just as a comma does: a b gives two items, "a b" in quotes
// gives one. For "x""y", z the quoted branch yields x"y and the other branch z.
std::vector<std::string> SplitCommaText(const std::string& text) {
  std::vector<std::string> items;
  const char* p = text.c_str();
  while (IsBlank(*p)) ++p;
  while (*p) {
    std::string item;
    if (*p == '"') {
      ++p;
      while (*p) {
        if (*p == '"') {
          if (p[1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += *p++;
      }
    } else {
      // For a,,b the second item starts on a comma and stays empty. The loop still moves on,
      // because that comma is consumed below.
      const char* start = p;
      while (*p && !IsBlank(*p) && *p != ',') ++p;
      item.assign(start, p);
    }
    items.push_back(std::move(item));
    while (IsBlank(*p)) ++p;
    if (*p == ',') {
      // The end must be checked before the skip: once p has passed the last comma, the outer loop
      // ends and could not add the empty item.
      if (p[1] == '\0') items.emplace_back();
      do {
        ++p;
      } while (IsBlank(*p));
    }
  }
  return items;
}

// Quotes even a name that needs none. An empty name becomes "", which splits back into one empty
// item, while bare empty text would give no item.
std::string QuoteOutlineName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string JoinOutlinePath(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    out += QuoteOutlineName(names[i]);
  }
  return out;
}

pugi::xml_node FindOutlineBody(const pugi::xml_document& doc) {
  pugi::xml_node root = doc.document_element();
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && std::strcmp(c.name(), "body") == 0) return c;
  }
  return {};
}

pugi::xml_node FindOutline(pugi::xml_node start, const std::string& path) {
  return FindOutlineParts(start, SplitCommaText(path), 0);
}

Result<bool> SetOutlineAttr(const std::string& file, const std::string& path, const std::string& attr,
                            const std::string& value) {
  return SetOutlineAttrs(file, path, {{attr, value}});
}

Result<bool> SetOutlineAttrs(const std::string& file, const std::string& path,
                             const std::vector<std::pair<std::string, std::string>>& attrs) {
  Result<size_t> found = SetOutlinesAttrs(file, {{path, attrs}});
  if (!found) return Fail(found.reason());
  return found.value() == 1;
}

Result<size_t> SetOutlinesAttrs(const std::string& file, const std::vector<OutlineAttrs>& edits) {
  OpenFile f;
  if (Result<> loaded = f.Load(file); !loaded) return Fail(loaded.reason());
  size_t found = 0;
  for (const OutlineAttrs& edit : edits) {
    // Edits are applied in order to the same tree, so an edit that changes a text also changes the
    // path by which later edits find that outline.
    pugi::xml_node outline = f.Find(edit.path);
    if (!outline) continue;
    // Counts edits, not distinct outlines: two edits of the same outline count as two.
    ++found;
    SetXmlValues(outline, edit.attrs);
  }
  if (found == 0) return found;
  return f.Save(file, found);
}

Result<std::string> GetOutlineAttr(const std::string& file, const std::string& path, const std::string& attr) {
  OpenFile f;
  if (Result<> loaded = f.Load(file); !loaded) return Fail(loaded.reason());
  // Needs no check for a missing outline: in pugixml an empty node gives an empty attribute, whose
  // value is "".
  return std::string(f.Find(path).attribute(attr.c_str()).value());
}

// Goes down to the last leaf, removes it and continues from its parent. With children A and B,
// where B holds C, the order is C, B, A and then node itself. The handle to node must not be used
// afterwards.
void RemoveTree(pugi::xml_node node) {
  pugi::xml_node n = node;
  for (;;) {
    while (n.last_child()) n = n.last_child();
    if (n == node) break;
    // Must be read before the removal, which invalidates n.
    pugi::xml_node parent = n.parent();
    parent.remove_child(n);
    n = parent;
  }
  node.parent().remove_child(node);
}

Result<bool> DeleteOutline(const std::string& file, const std::string& path) {
  OpenFile f;
  if (Result<> loaded = f.Load(file); !loaded) return Fail(loaded.reason());
  pugi::xml_node outline = f.Find(path);
  if (!outline) return false;
  RemoveTree(outline);
  return f.Save(file, true);
}

Result<bool> AddOutline(const std::string& file, const std::string& parentPath, const std::string& name) {
  OpenFile f;
  if (Result<> loaded = f.Load(file); !loaded) return Fail(loaded.reason());
  if (!f.body) return false;
  pugi::xml_node parent = f.Find(parentPath);
  const bool found = static_cast<bool>(parent);
  // The outline is added and saved in this case as well, so a false result does not mean that the
  // file is unchanged.
  if (!found) parent = f.body;
  pugi::xml_node outline = parent.append_child("outline");
  SetXmlValue(outline.append_attribute("text"), name);
  SetXmlValue(outline.append_attribute("title"), name);
  return f.Save(file, found);
}

Result<bool> AddOutlineWithAttrs(const std::string& file, const std::string& parentPath,
                                 const std::vector<std::pair<std::string, std::string>>& attrs) {
  OpenFile f;
  if (Result<> loaded = f.Load(file); !loaded) return Fail(loaded.reason());
  if (!f.body) return false;
  pugi::xml_node parent = f.Find(parentPath);
  const bool found = static_cast<bool>(parent);
  if (!found) parent = f.body;
  // SetXmlValues finds no attributes on the fresh outline and appends them, which gives the order
  // of attrs.
  SetXmlValues(parent.append_child("outline"), attrs);
  return f.Save(file, found);
}

Result<bool> MoveOutline(const std::string& file, const std::string& sourcePath, const std::string& targetPath,
                         bool deleteSource) {
  OpenFile f;
  if (Result<> loaded = f.Load(file); !loaded) return Fail(loaded.reason());
  pugi::xml_node source = f.Find(sourcePath);
  if (!source) return false;
  pugi::xml_node target = f.Find(targetPath);
  // body exists here, because source was found below it.
  if (!target) target = f.body;
  if (IsInside(target, source)) return false;
  // The copy becomes the last child of target, so moving an outline to its present parent puts it
  // at the end. It has to be made before RemoveTree frees the source.
  target.append_copy(source);
  if (deleteSource) RemoveTree(source);
  return f.Save(file, true);
}

std::vector<int> OutlinePlace(pugi::xml_node body, pugi::xml_node outline) {
  std::vector<int> place;
  for (pugi::xml_node n = outline; n && n != body; n = n.parent()) {
    int index = 0;
    // Only elements count, so comments and text between outlines do not shift the index.
    // OutlineAtPlace has to count the same way.
    for (pugi::xml_node s = n.previous_sibling(); s; s = s.previous_sibling())
      if (s.type() == pugi::node_element) ++index;
    place.push_back(index);
  }
  // The climb collects the deepest index first: the first child of body's third element gives 0,
  // 2, which is turned into 2, 0.
  std::reverse(place.begin(), place.end());
  return place;
}

pugi::xml_node OutlineAtPlace(pugi::xml_node body, const std::vector<int>& place) {
  pugi::xml_node n = body;
  for (int index : place) {
    pugi::xml_node c = n.first_child();
    // Starting at -1 makes the first element number 0. A negative index matches nothing and gives
    // none.
    for (int seen = -1; c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element && ++seen == index) break;
    }
    if (!c) return {};
    n = c;
  }
  return n;
}

namespace {
pugi::xml_node Resolve(const OpenFile& f, const std::vector<int>& place, const std::string& expectedText,
                       const std::string& fallbackPath) {
  if (!f.body) return {};
  // An empty place would resolve to body itself, so it goes straight to the name path.
  if (!place.empty()) {
    pugi::xml_node at = OutlineAtPlace(f.body, place);
    // The place is tried first because it tells siblings with the same text apart, which a name
    // path cannot do.
    if (at && expectedText == at.attribute("text").value()) return at;
  }
  return f.Find(fallbackPath);
}
}  // namespace

Result<bool> SetOutlineAttrsAt(const std::string& file, const std::vector<int>& place, const std::string& expectedText,
                               const std::string& fallbackPath,
                               const std::vector<std::pair<std::string, std::string>>& attrs) {
  Result<size_t> found = SetOutlinesAttrsAt(file, {{place, expectedText, fallbackPath, attrs}});
  if (!found) return Fail(found.reason());
  return found.value() > 0;
}

Result<size_t> SetOutlinesAttrsAt(const std::string& file, const std::vector<PlacedOutlineAttrs>& edits) {
  OpenFile f;
  if (Result<> loaded = f.Load(file); !loaded) return Fail(loaded.reason());
  size_t found = 0;
  for (const PlacedOutlineAttrs& edit : edits) {
    pugi::xml_node outline = Resolve(f, edit.place, edit.expectedText, edit.fallbackPath);
    if (!outline) continue;
    ++found;
    // Changing attributes moves no element, so the places of the remaining edits stay valid. A
    // changed text, however, no longer matches the expectedText of a later edit of the same
    // outline.
    SetXmlValues(outline, edit.attrs);
  }
  if (found == 0) return found;
  return f.Save(file, found);
}

Result<bool> DeleteOutlineAt(const std::string& file, const std::vector<int>& place, const std::string& expectedText,
                             const std::string& fallbackPath) {
  OpenFile f;
  if (Result<> loaded = f.Load(file); !loaded) return Fail(loaded.reason());
  pugi::xml_node outline = Resolve(f, place, expectedText, fallbackPath);
  if (!outline) return false;
  // Later siblings move up by one: after place 1 is deleted, the former 2 is found at 1. Places
  // taken earlier then depend on the text check and the fallback path.
  RemoveTree(outline);
  return f.Save(file, true);
}
