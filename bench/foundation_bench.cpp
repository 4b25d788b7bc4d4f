// Language texts and settings: the costs every window pays when it applies its texts.
#include <benchmark/benchmark.h>

#include "ResultCheck.h"
#include "TestSupport.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"

namespace {
// A language file the size of a complete translation: 12 sections of 60 keys.
std::string MakeLanguageFile() {
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Language>\n";
  for (int sec = 0; sec < 12; ++sec) {
    s += " <Section" + std::to_string(sec) + ">\n";
    for (int k = 0; k < 60; ++k)
      s += "  <Key" + std::to_string(k) + "><Caption>文字 " + std::to_string(k) + "</Caption><Hint>提示 " +
           std::to_string(k) + "</Hint></Key" + std::to_string(k) + ">\n";
    s += " </Section" + std::to_string(sec) + ">\n";
  }
  return s + "</Language>\n";
}
}  // namespace

// Applying the main window's 56 texts: each lookup resolves the current language
// file from the settings and reads the file (kept parsed while unchanged).
static void BM_MainWindowTexts56(benchmark::State& state) {
  TempHome home;
  std::string file = LanguageFolder() + "Big.lng";
  WriteAll(file, MakeLanguageFile());
  Unwrap(StoreSettingValue(MainSetting, "LanguagePath", file));
  for (auto _ : state) {
    for (int k = 0; k < 56; ++k) {
      TextPair t = LookupTexts("Section0", "Key" + std::to_string(k), "default");
      benchmark::DoNotOptimize(t);
    }
  }
}
BENCHMARK(BM_MainWindowTexts56)->Unit(benchmark::kMillisecond);

static void BM_ReadSetting(benchmark::State& state) {
  TempHome home;
  for (int k = 0; k < 30; ++k) Unwrap(StoreSettingValue(MainSetting, "Key" + std::to_string(k), std::to_string(k)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadSetting(MainSetting, "Key17"));
}
BENCHMARK(BM_ReadSetting)->Unit(benchmark::kMicrosecond);

static void BM_WriteSetting(benchmark::State& state) {
  TempHome home;
  for (int k = 0; k < 30; ++k) Unwrap(StoreSettingValue(MainSetting, "Key" + std::to_string(k), std::to_string(k)));
  int i = 0;
  for (auto _ : state) Unwrap(StoreSettingValue(MainSetting, "Key17", std::to_string(++i)));
}
BENCHMARK(BM_WriteSetting)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
