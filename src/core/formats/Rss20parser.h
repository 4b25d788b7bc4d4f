// Records of an RSS 2.0 file and the reader that fills them. The same layout
// serves downloaded feeds, the stored feed files and the news bin and watch files.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "core/base/Result.h"

struct RSS20_CategoryStruct {
  std::string value;
  std::string domain;
};

struct RSS20_ImageStruct {
  int32_t width = 0;
  int32_t height = 0;
  std::string url;
  std::string title;
  std::string img;
  std::string link;
};

struct RSS20_TextInputStruct {
  std::string title;
  std::string description;
  std::string img;
  std::string name;
  std::string link;
};

struct RSS20_ChannelStruct {
  std::string title;
  std::string link;
  std::string description;
  std::string language;
  std::string copyright;
  std::string managingEditor;
  std::string webMaster;
  std::string pubDate;        // as written, not converted
  std::string lastBuildDate;  // as written, not converted
  RSS20_CategoryStruct category;
  std::string generator;
  std::string docs;
  std::string rating;
  std::string skipHours;  // the first hour listed
  std::string skipDays;   // the first day listed
  std::string cloud;      // the whole cloud element as markup
  std::string ttl;
  RSS20_ImageStruct image;          // from attributes of <image>
  RSS20_TextInputStruct textInput;  // from attributes of <textInput>
};

struct RSS20_GuidStruct {
  std::string value;
  std::string isPermaLink;
};

struct RSS20_EnclosureStruct {
  std::string url;
  std::string length;
  std::string type;
};

struct RSS20_SourceStruct {
  std::string value;
  std::string url;
};

struct RSS20_ItemStruct {
  std::string title;
  std::string link;
  std::string description;
  std::string author;
  std::string comments;
  std::string pubDate;  // in item lists: "yyyy-mm-dd hh:nn:ss"
  std::string read;     // "Y" read, "N" unread
  std::string hide;     // "Y" hidden, "N" shown
  std::string starred;  // "Y" starred on an online account's server, "" otherwise
  RSS20_EnclosureStruct enclosure;
  RSS20_GuidStruct guid;
  RSS20_CategoryStruct category;
  RSS20_SourceStruct source;
};

// Root information of a feed file.
struct XML_Info {
  double version = 0;
  std::string type;
  std::string versionCode;
};

// Item-list view flags; several may be combined (see TRSS20Parser::SetViewFlags).
inline constexpr int VIEW_READ = 0x1;
inline constexpr int VIEW_UNREAD = 0x10;
inline constexpr int VIEW_HIDDEN = 0x100;
inline constexpr int VIEW_ALL = 0x1000;
inline constexpr int VIEW_DEFAULT = 0x10000;
// Read and unread items that are starred (only an online account's items can be).
inline constexpr int VIEW_STARRED = 0x100000;

// Files shorter than this are treated as empty by every reader (no message).
inline constexpr int MinFeedFileSize = 50;

// A reader made for one file and one operation. It keeps no document open: every
// call loads the whole file again. The item-list operations that use the show
// switches are in ItemSelection.h.
class TRSS20Parser {
 public:
  explicit TRSS20Parser(std::string fileName) : FileName(std::move(fileName)) {}

  bool ShowRead = false;
  bool ShowUnread = false;
  bool ShowHidden = false;
  bool OnlyStarred = false;  // of the items the switches list, only the starred ones
  std::string FileName;

  // Turns on the switches the flags name (VIEW_ALL: all three; VIEW_DEFAULT:
  // read and unread). Never turns a switch off, so the switches end as the union
  // of every call's flags.
  void SetViewFlags(int flags);

  // The channel of FileName. A missing file or one shorter than 50 bytes gives
  // an empty record. A file that does not load as XML fails with the notice
  // for the user, "The RSS file format isn't correct!\nGet channel info.\n" +
  // the parser's message. A document whose element has no child named exactly
  // "channel" gives an empty record.
  Result<RSS20_ChannelStruct> ReadChannel() const;

  // Fills the record from a loaded channel element: for every field the first
  // child of that exact name (see the field comments); missing ones stay empty.
  static RSS20_ChannelStruct ReadChannelElement(pugi::xml_node channel);
};

// Root information of the file at path: version from the root's "version"
// attribute (0 when absent), type from "type" ("RSS" when absent), versionCode
// from "versionCode". A file shorter than 50 bytes gives the empty record; one
// that does not load fails with the notice for the user, "The RSS file format
// isn't correct!\nGet RSS root info.\n" + the parser's message. A "version" that
// is not a decimal number leaves version at 0 and puts the reason in
// conversionError when given (the caller decides what to show).
Result<XML_Info> ReadRootInfo(const std::string& path, std::string* conversionError = nullptr);

// Loads a feed file for reading (declared encoding honoured, whitespace-only
// text dropped). On failure error holds the parser's message. Used by every
// reader of feed-layout files.
bool LoadFeedDocument(const std::string& path, pugi::xml_document& doc, std::string& error);
