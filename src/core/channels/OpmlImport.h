// The OPML import's file side: reading outlines of any OPML file, and the
// working copy of the channel list (data/channels.opml_) that additions go to
// until the user confirms.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

// The six outline attributes the import reads and writes.
struct ImportRecord {
  std::string text;  // the outline's text, or its title when it has no text
  std::string title;
  std::string type;
  std::string xmlUrl;
  std::string htmlUrl;
  std::string description;
};

// True for an element whose local name is "outline".
bool IsOutlineElement(pugi::xml_node node);
// True when the outline holds at least one outline (a folder).
bool HasChildOutlines(pugi::xml_node node);
ImportRecord ReadImportRecord(pugi::xml_node outline);

// Loads any OPML file (declared encodings converted, BOM accepted). False with
// error when it cannot be read, is not well-formed or has no body.
bool LoadOpmlSource(const std::string& path, pugi::xml_document& doc, std::string& error);
// The body element of a loaded OPML document (none when missing).
pugi::xml_node OpmlBody(const pugi::xml_document& doc);

class OpmlWorkingCopy {
 public:
  OpmlWorkingCopy(std::string listFile, std::string copyFile);
  OpmlWorkingCopy(const OpmlWorkingCopy&) = delete;
  OpmlWorkingCopy& operator=(const OpmlWorkingCopy&) = delete;

  // Copies the channel list over the working copy (replacing an old one) and
  // loads it. A missing channel list starts from an empty one. False with
  // error when the list cannot be read or parsed or the copy not written.
  bool Open(std::string& error);
  bool IsOpen() const { return open_; }
  pugi::xml_node Body() const;

  // The name (text, or title) of every outline, at any depth.
  std::vector<std::string> Names() const;

  // Appends an outline with text, title (= text), xmlUrl, htmlUrl,
  // description and type, in this order, to parent (the body when parent is
  // empty). Memory only; Save writes it.
  pugi::xml_node Add(pugi::xml_node parent, const ImportRecord& record);

  // Writes the working copy atomically.
  bool Save(std::string& error);
  // Replaces the channel list with the working copy, atomically: on failure the
  // channel list is left as it was.
  bool Commit(std::string& error);
  // Deletes the working copy file.
  void Remove();

 private:
  std::string listFile_, copyFile_;
  pugi::xml_document doc_;
  std::string encoding_;
  bool open_ = false;
};
