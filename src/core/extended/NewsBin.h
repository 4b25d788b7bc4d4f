// Copying an item of a feed file into a news bin's file.
#pragma once

#include <string>

enum class BinCopyResult {
  Copied,
  NoItem,          // no item of the feed has that title
  FeedUnreadable,  // the feed file is missing, unreadable or in an unknown encoding
  WriteFailed,     // the bin file could not be created or written
};

// Creates binFile (title line: three tabs, the bin's name) when missing, then
// copies into it the first item of feedPath whose title, read as the RSS parser
// reads it, equals title. The item's stored text is copied as it stands,
// converted from the feed's declared encoding into the bin file's.
BinCopyResult CopyItemToBin(const std::string& feedPath, const std::string& title, const std::string& binFile,
                            const std::string& binName, std::string* error = nullptr);
