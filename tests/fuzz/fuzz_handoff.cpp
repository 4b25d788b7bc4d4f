// The hand-off file (data/~tmp.tmp) on arbitrary bytes: read, written back
// and read again, the record settles after one round (the address stays on
// line 2, whatever the title holds).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzHome.h"
#include "core/desktop/HandoffFile.h"

namespace {
[[noreturn]] void Fail(const char* what, const HandoffRecord& a, const HandoffRecord& b) {
  std::fprintf(stderr, "%s:\n[%s] [%s] %d\n[%s] [%s] %d\n", what, a.title.c_str(), a.url.c_str(), a.kind,
               b.title.c_str(), b.url.c_str(), b.kind);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFileAtomic(HandoffFilePath(), std::string(reinterpret_cast<const char*>(data), size));
  HandoffRecord first;
  if (!ReadHandoffFile(first)) return 0;
  FeedLinkToHttp(first.url);
  if (!WriteHandoffFile(first)) std::abort();
  HandoffRecord second;
  if (!ReadHandoffFile(second)) Fail("a written record does not read back", first, second);
  if (second.kind != first.kind) Fail("the kind changed", first, second);
  if (!WriteHandoffFile(second)) std::abort();
  HandoffRecord third;
  if (!ReadHandoffFile(third)) Fail("a written record does not read back", second, third);
  if (third.title != second.title || third.url != second.url || third.kind != second.kind)
    Fail("the record does not settle", second, third);
  return 0;
}
