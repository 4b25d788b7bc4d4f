// The reader's context-menu entries that the options dialog switches on and off:
// an INI file in ConfigFolder() with one group per entry, named by the entry's
// caption (which is also the menu text), holding the address of the entry's
// action and the contexts it appears in.
//
//   [Save current page to Pelinor]
//   Default=res:///usr/lib/pelinor/libnubra.so/RT_HTML/334
//   Contexts=0
#pragma once

#include <string>
#include <vector>

// The actions, by the number that ends an entry's address.
inline constexpr int MenuExtSavePage = 334;
inline constexpr int MenuExtSaveLink = 335;
inline constexpr int MenuExtFindRssLinks = 336;
// Contexts value of an entry shown on links only (0: everywhere).
inline constexpr int MenuExtContextLinks = 0x20;

struct ReaderMenuEntry {
  std::string caption;
  std::string address;  // "res://" + library file + "/RT_HTML/" + action number
  int contexts = 0;
  // The action number at the end of address (334, 335, 336), 0 when none.
  int Action() const;
};

// ConfigFolder() + "MenuExt.conf".
std::string ReaderMenuFile();

// Every entry, in file order; empty when the file is missing.
std::vector<ReaderMenuEntry> ReadReaderMenuEntries();
bool ReaderMenuEntryExists(const std::string& caption);
// Creates or replaces the entry of entry.caption.
bool WriteReaderMenuEntry(const ReaderMenuEntry& entry);
// Removes the entry of caption (and only it); true when nothing of it is left.
bool RemoveReaderMenuEntry(const std::string& caption);
