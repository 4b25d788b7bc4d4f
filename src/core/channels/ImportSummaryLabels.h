// The words of an import's summary (ImportSummary::Text) in a language.
#pragma once

#include <string>

#include "core/channels/OpmlMerge.h"

// The summary's labels from section ImportOpmlForm of languageFile ("": the
// built-in texts).
ImportSummary::Labels ImportSummaryLabels(const std::string& languageFile);
