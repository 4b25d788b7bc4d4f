// Downloads that skip unchanged feeds: the validators a server gave with the
// last feed (ETag, Last-Modified) are sent back, and a 304 answer means the
// feed is unchanged. Also the age rule for re-fetching site icons.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// "If-None-Match: <etag>" and "If-Modified-Since: <lastModified>" for the
// validators that are not empty (control characters removed).
std::vector<std::string> ConditionalHeaders(const std::string& etag, const std::string& lastModified);

// Whether the site icon at iconFile should be fetched: it does not exist yet,
// or it was written more than maxAgeDays days before now.
bool IconNeedsFetch(const std::string& iconFile, std::time_t now, int maxAgeDays = 7);

// A site that answered without an icon is remembered by an empty marker file
// (beside where its icon would be) stamped with the time it answered, and not
// asked again for maxAgeDays: the icons' own age rule. The marker is a hint
// only; a lost or damaged one costs one more request.
std::string NoIconMarkerFor(const std::string& iconFile);
void RememberNoIcon(const std::string& iconFile, std::time_t when);
bool NoIconRemembered(const std::string& iconFile, std::time_t now, int maxAgeDays = 7);
void ForgetNoIcon(const std::string& iconFile);
