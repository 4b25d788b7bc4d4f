// Data files that could not be used (empty, cut short by a power cut, edited by
// hand): each is moved aside under a new name so that the program can start
// again with that file's defaults, and the user is told once which file and why.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct BrokenFileNotice {
  std::string path;    // the file the program reads
  std::string keptAs;  // where the broken file is kept now ("" when it could not be moved)
  std::string reason;  // why it could not be used
};

// Renames path to path + ".broken-YYYYMMDD-HHMMSS" (with "-2", "-3"... when that
// name is taken) and records a notice. Returns the new name, or "" when the
// file could not be moved (the notice is recorded all the same). A path that
// does not exist is not moved and gives no notice.
std::string SetBrokenFileAside(const std::string& path, const std::string& reason);

// Records a notice for a file that is used with defaults but left where it is
// (it could not be read, so it is not known to be broken). Nothing when the
// user has been told about that file already (set aside or noted).
void NoteUnusableFile(const std::string& path, const std::string& reason);

// The notices recorded and not yet taken, oldest first.
std::vector<BrokenFileNotice> TakeBrokenFileNotices();

// Called after a notice is recorded, on the thread that recorded it; the
// program uses it to show the notices once its window can. Empty: none.
void SetBrokenFileListener(std::function<void()> listener);

// When path exists, can be read and does not load as XML, sets it aside and
// writes defaultBytes in its place (nothing when defaultBytes is empty). True
// when it did so; the file then loads.
bool RecoverBrokenXmlFile(const std::string& path, const std::string& defaultBytes);

// The name a broken file is kept under for the given local time text
// ("YYYYMMDD-HHMMSS"); exposed for tests.
std::string BrokenFileName(const std::string& path, const std::string& stamp);
