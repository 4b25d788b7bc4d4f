// Merging the outlines of any OPML file into the channel list: folders keep
// their nesting, a feed already subscribed anywhere in the list is not added
// again (addresses compared by FeedAddressKey, not names), and outlines that
// cannot become channels are passed over with a reason. Every outcome is
// gathered in one ImportSummary for the caller to show once.
#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/channels/OpmlFile.h"

// Longest name (text and title) an imported outline keeps, in characters.
inline constexpr size_t MaxImportedNameChars = 1000;

// The address a subscription is compared by: "feed:"/"feeds:" links turned
// into http(s), surrounding blanks dropped, scheme and host lower-cased, the
// scheme's default port and any fragment dropped, an empty path written "/".
// Anything else (path, query, letter case of the path) is kept.
std::string FeedAddressKey(const std::string& url);

// The address to store for an outline's xmlUrl: "feed:" links as http(s),
// blanks trimmed. "" when it is not an http or https address.
std::string ImportableFeedAddress(const std::string& url);

// The host of an http(s) address ("" when there is none).
std::string AddressHost(const std::string& url);

// Cuts a UTF-8 text after max characters (whole characters only).
std::string CutUtf8(const std::string& text, size_t max);

struct ImportSummary {
  struct Entry {
    std::string name;
    std::string address;
    std::string reason;  // skipped entries only
  };
  std::vector<Entry> added;
  std::vector<Entry> present;  // already subscribed
  std::vector<Entry> skipped;
  int foldersAdded = 0;

  void Merge(const ImportSummary& other);
  // A plain-text report: counts first, then every entry by group, one a line.
  // The labels are the headings of the three groups and the count line
  // (printf-like: %1 added, %2 already subscribed, %3 skipped, %4 folders).
  struct Labels {
    std::string counts = "%1 added, %2 already subscribed, %3 skipped, %4 new folders";
    std::string added = "Added:";
    std::string present = "Already subscribed:";
    std::string skipped = "Skipped:";
    std::string noAddress = "no feed address";
    std::string notHttp = "not an http or https address";
  };
  std::string Text(const Labels& labels, size_t maxLines = 0) const;
};

// Reason codes of skipped entries (ImportSummary::Entry::reason); Text()
// turns them into the labels' words.
inline constexpr const char* SkipNoAddress = "no-address";
inline constexpr const char* SkipNotHttp = "not-http";

class OpmlMerger {
 public:
  // list: the body of the channel list the outlines go into; the addresses
  // already subscribed are read from all of it.
  explicit OpmlMerger(pugi::xml_node listBody);

  // Imports one source outline below dest (an outline of the list, or its
  // body): a channel becomes a new outline unless its address is already
  // subscribed; a folder becomes a folder of the same name (an existing
  // folder of that name below dest is used) holding what it holds, and is
  // made only when something lands in it. Returns the outlines made directly
  // below dest.
  std::vector<pugi::xml_node> Import(pugi::xml_node source, pugi::xml_node dest);
  // Imports every outline of a source body (or folder) below dest.
  std::vector<pugi::xml_node> ImportChildren(pugi::xml_node sourceParent, pugi::xml_node dest);

  const ImportSummary& Summary() const { return summary_; }
  bool IsSubscribed(const std::string& url) const;

 private:
  bool ImportInto(pugi::xml_node source, pugi::xml_node dest, std::vector<pugi::xml_node>& made);

  std::unordered_set<std::string> subscribed_;
  ImportSummary summary_;
};

// Imports an OPML file into the channel list file in one load and one save.
// into: folder names from the top level down ("" elements are ignored); the
// folders are made when missing (the first of a name is used). Nothing is
// written when nothing was added. False with error (naming the file and the
// parser's reason) when either file cannot be read or the list not saved;
// the channel list is then unchanged.
bool ImportOpmlIntoFile(const std::string& listFile, const std::string& opmlFile, const std::vector<std::string>& into,
                        ImportSummary& summary, std::string& error);

// One import made into a working copy of the channel list, kept so that it can
// be made again on the channel list as it is when the user confirms (whatever
// downloads wrote into the list meanwhile stays).
struct PendingImport {
  // A copy of what was imported: one outline, or (whole) a folder or body
  // whose outlines were imported.
  std::shared_ptr<pugi::xml_document> source;
  bool whole = false;
  std::vector<int> destPlace;  // OutlinePlace of the destination
  std::string destName;        // its text, to check the place still holds it
};

// Copies what import names (source itself, or its outlines when whole) into a
// PendingImport for the destination dest below body.
PendingImport MakePendingImport(pugi::xml_node source, bool whole, pugi::xml_node body, pugi::xml_node dest);

// Makes the imports again, in order, on the channel list file (a missing file
// starts from an empty list) with one save. A destination no longer found at
// its place takes the top level. False with error when the list cannot be
// read or saved; it is then unchanged.
bool ApplyPendingImports(const std::string& listFile, const std::vector<PendingImport>& imports, std::string& error);
