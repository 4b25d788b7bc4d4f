/*
 * Keeps the reader's extra context-menu entries in an INI file. Reading turns a bracketed line
 * into an entry, which the key lines below it then fill. Adding, replacing and removing load the
 * whole list, change it in memory and write the whole file back, so a field survives such a change
 * only when both Parse and Save handle it. No list is held between calls.
 */
#include "core/reader/ReaderMenuExt.h"

#include <charconv>

#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"

namespace {
// Takes the leading number, so "32abc" gives 32. Text that starts with no number, or one too large
// for int, leaves v at 0.
int ToInt(const std::string& text) {
  int v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

std::vector<ReaderMenuEntry> Parse(const std::string& text) {
  std::vector<ReaderMenuEntry> out;
  for (const std::string& line : SplitLines(text)) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      out.push_back({line.substr(1, line.size() - 2), {}, 0});
      continue;
    }
    if (out.empty()) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "Default") out.back().address = value;
    if (key == "Contexts") out.back().contexts = ToInt(value);
  }
  return out;
}

bool Save(const std::vector<ReaderMenuEntry>& entries) {
  std::string text;
  for (const ReaderMenuEntry& e : entries) {
    text += "[" + OneLine(e.caption) + "]\n";
    text += "Default=" + OneLine(e.address) + "\n";
    // A missing line reads back as 0, the value Parse gives a new entry.
    if (e.contexts != 0) text += "Contexts=" + std::to_string(e.contexts) + "\n";
    text += "\n";
  }
  return WriteFileAtomic(ReaderMenuFile(), text);
}
}  // namespace

int ReaderMenuEntry::Action() const {
  size_t slash = address.rfind('/');
  std::string tail = slash == std::string::npos ? address : address.substr(slash + 1);
  int v = 0;
  // The number must fill the whole tail: an address ending in "/334" gives 334, while "/334x"
  // stops before the end and gives 0.
  auto [p, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), v);
  return (ec == std::errc() && p == tail.data() + tail.size()) ? v : 0;
}

std::string ReaderMenuFile() { return ConfigFolder() + "MenuExt.conf"; }

std::vector<ReaderMenuEntry> ReadReaderMenuEntries() {
  std::string text;
  if (!ReadFileBytes(ReaderMenuFile(), text)) return {};
  return Parse(text);
}

bool ReaderMenuEntryExists(const std::string& caption) {
  for (const ReaderMenuEntry& e : ReadReaderMenuEntries())
    if (e.caption == OneLine(caption)) return true;
  return false;
}

bool WriteReaderMenuEntry(const ReaderMenuEntry& entry) {
  std::vector<ReaderMenuEntry> entries = ReadReaderMenuEntries();
  ReaderMenuEntry clean = entry;
  // Save writes captions through OneLine, so the comparison below needs the same form to find the
  // stored entry.
  clean.caption = OneLine(entry.caption);
  bool replaced = false;
  for (ReaderMenuEntry& e : entries) {
    if (e.caption != clean.caption) continue;
    e = clean;
    replaced = true;
  }
  if (!replaced) entries.push_back(clean);
  return Save(entries);
}

bool RemoveReaderMenuEntry(const std::string& caption) {
  std::vector<ReaderMenuEntry> entries = ReadReaderMenuEntries();
  std::vector<ReaderMenuEntry> kept;
  for (const ReaderMenuEntry& e : entries)
    if (e.caption != OneLine(caption)) kept.push_back(e);
  if (kept.size() == entries.size()) return true;
  return Save(kept);
}
