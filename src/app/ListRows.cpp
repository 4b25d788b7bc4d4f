/*
 * Both functions ignore their arguments and return empty results, loaded staying false.
 */
#include "ListRows.h"

#include "ListViewFram.h"

ListLoadResult LoadListRows(const std::string&, int, const std::string*) { return {}; }
FeedRootInfo ReadListRootInfo(const std::string&) { return {}; }
