// The page that shows a whole stored feed (or news bin, or watch file): a copy
// of the file, to be shown through the stylesheet readall.xsl, in which every
// item's description has had its active content removed as an item page's has.
#pragma once

#include <string>

// Reads feedPath and gives in bytes a UTF-8 copy of it whose item descriptions
// are scrubbed (RemoveActiveContent) and which names stylesheetUrl as its only
// stylesheet. False with error when the file cannot be read as XML.
bool MakeWholeFeedCopy(const std::string& feedPath, const std::string& stylesheetUrl, std::string& bytes,
                       std::string& error);
