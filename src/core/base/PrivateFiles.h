// Folders and files that only the user running the program may touch: the
// temporary and icon files under $XDG_CACHE_HOME/pelinor/ and the folder of the
// program's local socket.
#pragma once

#include <string>

// Makes path a folder that is the user's own: created with mode 0700 when
// missing; an existing one must be a real folder (not a symbolic link) owned by
// the user, and is narrowed to 0700 when others may enter it. False with the
// reason in problem otherwise.
bool EnsurePrivateFolder(const std::string& path, std::string* problem = nullptr);

// Whether path is a real folder owned by the user with mode exactly 0700 (no
// change is made). False with the reason in problem otherwise.
bool IsPrivateFolder(const std::string& path, std::string* problem = nullptr);

// Creates a new file in folder named prefix + a unique part + suffix, opened
// exclusively (never an existing file or a link), mode 0600, and writes bytes
// to it. path receives the file's full path. False when it cannot be done (no
// file is left behind then).
bool CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                      const std::string& bytes, std::string& path);
