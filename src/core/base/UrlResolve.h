// Resolving relative web addresses (feed links, xml:base, discovered feeds).
#pragma once

#include <string>

// Resolves ref against base the way a browser does: an absolute ref stays as it
// is (dot segments removed), "//host/x" takes base's scheme, "/x" base's site,
// "?q" and "#f" base's path, anything else is merged with base's folder.
// Leading and trailing white space of both is ignored. When base is not an
// absolute address, ref is returned trimmed.
std::string ResolveUrl(const std::string& base, const std::string& ref);
