/*
 * Keeps bookmarks as item elements in one XML file, with no copy held in memory between calls. A
 * change loads the whole document, edits the tree and writes it all back with the encoding the
 * load reported, while a read copies the items into plain structs. The address is the key and is
 * compared as exact text, so two spellings of one address are two bookmarks.
 */
#include "core/reader/Favorites.h"

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/xml/XmlFile.h"

namespace {

// Loads the file, or starts an empty list when it does not exist yet.
bool LoadOrStart(pugi::xml_document& doc, std::string& encoding, std::string* error) {
  std::string path = FavoritesFilePath();
  if (!FileExists(path)) {
    doc.reset();
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    doc.append_child("favorites");
    encoding = "utf-8";
    return true;
  }
  std::string err;
  // A file can load without an error and still have no root element; err is then empty and the
  // message is made below.
  if (LoadXmlFile(path, doc, encoding, err) && doc.document_element()) return true;
  if (error) *error = err.empty() ? path + ": no document element" : err;
  return false;
}

bool Save(const pugi::xml_document& doc, const std::string& encoding, std::string* error) {
  std::string err;
  if (SaveXmlFile(doc, FavoritesFilePath(), encoding.empty() ? "utf-8" : encoding, err)) return true;
  if (error) *error = err;
  return false;
}

}  // namespace

std::string FavoritesFilePath() { return DataFolder() + "favorites.xml"; }

std::vector<Favorite> LoadFavorites() {
  std::vector<Favorite> list;
  pugi::xml_document doc;
  std::string encoding, error;
  if (!LoadXmlFile(FavoritesFilePath(), doc, encoding, error)) return list;
  for (pugi::xml_node item : doc.document_element().children("item"))
    list.push_back({NodeText(item.child("title")), NodeText(item.child("url")), NodeText(item.child("added"))});
  return list;
}

bool AddFavorite(const std::string& title, const std::string& url, std::string* error) {
  pugi::xml_document doc;
  std::string encoding;
  if (!LoadOrStart(doc, encoding, error)) return false;
  pugi::xml_node root = doc.document_element();
  std::string shown = title.empty() ? url : title;
  for (pugi::xml_node item : root.children("item")) {
    if (NodeText(item.child("url")) != url) continue;
    // Only the title changes: the item keeps its place and its added time, and the first match
    // ends the search.
    SetNodeText(item.child("title"), shown);
    return Save(doc, encoding, error);
  }
  pugi::xml_node item = root.append_child("item");
  SetNodeText(item.append_child("title"), shown);
  SetNodeText(item.append_child("url"), url);
  SetNodeText(item.append_child("added"), NowText());
  return Save(doc, encoding, error);
}

bool RemoveFavorite(const std::string& url, std::string* error) {
  pugi::xml_document doc;
  std::string encoding;
  if (!LoadOrStart(doc, encoding, error)) return false;
  pugi::xml_node root = doc.document_element();
  for (pugi::xml_node item = root.child("item"); item;) {
    // Taken before the removal, since remove_child destroys the node and with it the way to the
    // next one.
    pugi::xml_node next = item.next_sibling("item");
    if (NodeText(item.child("url")) == url) root.remove_child(item);
    item = next;
  }
  // Saved even when nothing matched, so a missing file is created here with an empty list.
  return Save(doc, encoding, error);
}
