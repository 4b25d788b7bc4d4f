// Whole-file reads and atomic whole-file writes.
#pragma once

#include <string>

// Reads the whole file into bytes. Returns false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& bytes);

// Writes bytes to a temporary file beside path and renames it into place, so a
// crash or a full disk never leaves a half-written file. Returns false (and
// leaves the old file untouched) on failure; error receives the reason.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string* error = nullptr);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Creates the folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);
bool RemoveFile(const std::string& path);
