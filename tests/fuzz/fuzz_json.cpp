// The JSON reader on arbitrary bytes: no crash, no hang, no stack exhaustion;
// a parsed document is walked whole; text that follows a complete value is
// refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/formats/JsonValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  JsonValue v;
  std::string error;
  if (!JsonValue::Parse(in, v, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::vector<const JsonValue*> todo{&v};
  size_t seen = 0;
  while (!todo.empty()) {
    const JsonValue* j = todo.back();
    todo.pop_back();
    ++seen;
    for (const JsonValue& item : j->items()) todo.push_back(&item);
    for (const auto& [key, member] : j->members()) {
      todo.push_back(&member);
      if (j->get(key) == nullptr) std::abort();  // every member is found by its key
      j->getText(key);
    }
  }
  if (seen > in.size() + 1) std::abort();  // every value takes at least a byte
  // One value only: a second one after it is an error.
  JsonValue twice;
  if (!in.empty() && JsonValue::Parse(in + " " + in, twice, error)) std::abort();
  return 0;
}
