// The legacy code page of setting LocalCodePage (default GBK) and conversions
// to and from it, for sites that expect their search terms in it.
#pragma once

#include <string>

std::string LocalCodePage();
std::string Utf8ToLocalCodePage(const std::string& text);
std::string LocalCodePageToUtf8(const std::string& text);
