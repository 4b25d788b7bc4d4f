/*
 * Sets item dates and finds the latest one, comparing pubTime rather than the date texts.
 */
#include "core/formats/ConvertedFeed.h"

#include "core/formats/FeedDate.h"

// Text that ParseIsoDate rejects is kept trimmed, with pubTime 0.
void SetItemDate(ConvertedItem& item, const std::string& text) {
  std::optional<FeedTime> t = ParseIsoDate(text);
  item.pubDate = t ? FormatRfc822(*t) : ToRssDate(text);
  item.pubTime = t ? t->epoch() : 0;
}

std::string LatestItemDate(const ConvertedFeed& feed) {
  const ConvertedItem* latest = nullptr;
  for (const ConvertedItem& it : feed.items)
    if (it.pubTime != 0 && (!latest || it.pubTime > latest->pubTime)) latest = &it;
  return latest ? latest->pubDate : std::string();
}
