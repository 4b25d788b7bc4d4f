// The feed rewrite on arbitrary bytes: no crash, no hang, short input untouched,
// and a well-formed document stays well-formed.
#include <libxml/parser.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "core/base/Encoding.h"
#include "core/formats/FeedNormalizer.h"

namespace {

void Quiet(void*, const char*, ...) {}

// The rewrite works on bytes, which is sound for encodings that write markup in
// ASCII bytes (and for UTF-16, which it converts); UTF-7 and the like are not.
bool ByteCompatible(const std::string& bytes) {
  std::string e = DeclaredEncoding(bytes);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e.empty() || e == "utf-8" || e == "us-ascii" || e == "iso-8859-1" || e == "windows-1252" || e == "utf-16le" ||
         e == "utf-16be" || e == "gb2312" || e == "gbk";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlSetGenericErrorFunc(nullptr, Quiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  std::string out = NormalizeFeedText(in, "2024-01-01 00:00:00");
  if (size < 50) {
    if (out != in) std::abort();
    return 0;
  }
  if (size <= 16384 && ByteCompatible(in) && StrictlyWellFormed(in) && !StrictlyWellFormed(out)) {
    std::fprintf(stderr, "well-formed input came out broken:\n%s\n---\n%s\n", in.c_str(), out.c_str());
    std::abort();
  }
  return 0;
}
