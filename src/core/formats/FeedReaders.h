// Readers of the feed formats that are stored as RSS 2.0: each turns a parsed
// feed into a ConvertedFeed (Rss20Writer writes it).
#pragma once

#include <pugixml.hpp>
#include <string>

#include "core/formats/ConvertedFeed.h"

class JsonValue;

inline constexpr const char* kAtom10Ns = "http://www.w3.org/2005/Atom";
inline constexpr const char* kAtom03Ns = "http://purl.org/atom/ns#";
inline constexpr const char* kRss10Ns = "http://purl.org/rss/1.0/";
inline constexpr const char* kRss090Ns = "http://my.netscape.com/rdf/simple/0.9/";
inline constexpr const char* kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr const char* kDcNs = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* kContentNs = "http://purl.org/rss/1.0/modules/content/";

// An Atom 1.0 or 0.3 feed element; ns is the namespace its elements are in.
ConvertedFeed ReadAtomFeed(pugi::xml_node feed, const std::string& ns, const std::string& feedUrl);

// An RDF document (RSS 1.0 or 0.90); ns is the namespace of its channel and
// items. Items standing beside the channel and inside it are both read.
ConvertedFeed ReadRdfFeed(pugi::xml_node rdf, const std::string& ns, const std::string& feedUrl);

// A JSON Feed 1.0 or 1.1 object.
ConvertedFeed ReadJsonFeed(const JsonValue& feed, const std::string& feedUrl);
