/*
 * Fills the labels of an import summary, looking each one up by key in one section of the language
 * file and passing a Chinese built-in text with it.
 */
#include "core/channels/ImportSummaryLabels.h"

#include "core/settings/Language.h"

ImportSummary::Labels ImportSummaryLabels(const std::string& languageFile) {
  auto text = [&](const char* key, const char* builtIn) {
    return CaptionIn(languageFile, "ImportOpmlForm", key, builtIn);
  };
  ImportSummary::Labels l;
  // %1 is channels added, %2 already subscribed, %3 skipped and %4 folders created; a translation
  // may reorder them but must keep these meanings.
  l.counts = text("SummaryCounts", "已添加 %1 个频道，%2 个已经订阅，跳过 %3 个，新建 %4 个目录。");
  l.added = text("SummaryAdded", "已添加：");
  l.present = text("SummaryPresent", "已经订阅：");
  l.skipped = text("SummarySkipped", "已跳过：");
  l.noAddress = text("SummaryNoAddress", "没有频道地址");
  l.notHttp = text("SummaryNotHttp", "不是 http 或 https 地址");
  return l;
}
