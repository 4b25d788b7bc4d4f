// Finding the feeds a web page announces with <link rel="alternate">.
#pragma once

#include <string>
#include <vector>

struct DiscoveredFeed {
  std::string url;    // absolute
  std::string title;  // UTF-8, may be empty
  std::string type;   // lower case, e.g. "application/atom+xml"
};

// Whether bytes look like an HTML page rather than a feed.
bool LooksLikeHtml(const std::string& bytes);

// Whether a <link> element with these rel and type attributes announces a
// feed: rel holds the token "alternate" and type (parameters ignored) is RSS,
// Atom, RDF or JSON Feed; both compared without regard to case.
bool AnnouncesFeed(const std::string& rel, const std::string& type);

// The feeds announced by the page's <link rel="alternate"> elements whose type
// is RSS, Atom, RDF or JSON Feed, in page order, each address resolved against
// the page's <base href> and pageUrl, each address once. Comments, scripts and
// styles are skipped. The page is decoded by its <meta> charset (UTF-8 when it
// names none).
std::vector<DiscoveredFeed> FindFeedLinks(const std::string& page, const std::string& pageUrl);
