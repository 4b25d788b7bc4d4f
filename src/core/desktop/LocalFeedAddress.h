// The web address a feed saved on disk came from, so that opening a local
// .rss/.atom/.xml file through the desktop subscribes to the feed itself rather
// than to a file: address.
#pragma once

#include <string>

// Reads the feed file at path and returns, in this order of trust: its own
// address (an Atom "self" link, in an Atom feed or inside an RSS channel), the
// rdf:about of an RSS 1.0 channel, or the channel's site link (the
// subscription wizard then looks for the feed on that page). Only http: and
// https: addresses count. "" with a reason the user can read in error when
// the file cannot be read, is no feed, or names no web address.
std::string LocalFeedAddress(const std::string& path, std::string* error = nullptr);
