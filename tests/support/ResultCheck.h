// Unwrap(result): the value of a Result a test or benchmark expects to work.
// A failed result fails the running test with its reason, at the line that
// called Unwrap, and gives the type's default value so the test goes on to its
// own checks (a GoogleTest failure, or a Qt Test one); in a benchmark it ends
// the program with the reason, as its numbers would mean nothing.
//
// Include the framework (<gtest/gtest.h>, <QTest> or <benchmark/benchmark.h>)
// before this header.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string>
#include <utility>

#include "core/base/Result.h"

namespace {

inline void ReportFailedResult(const std::string& reason, const std::source_location& where) {
  const std::string text = "the step failed: " + reason;
#if defined(ADD_FAILURE_AT)
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << text;
#elif defined(QVERIFY)
  QTest::qFail(text.c_str(), where.file_name(), static_cast<int>(where.line()));
#elif defined(BENCHMARK)
  std::fprintf(stderr, "%s:%u: %s\n", where.file_name(), static_cast<unsigned>(where.line()), text.c_str());
  std::abort();
#else
#error "include the test framework before ResultCheck.h"
#endif
}

template <typename T>
T Unwrap(Result<T> result, std::source_location where = std::source_location::current()) {
  if (!result.ok()) {
    ReportFailedResult(result.reason(), where);
    return T{};
  }
  return std::move(result).value();
}

inline void Unwrap(const Result<>& result, std::source_location where = std::source_location::current()) {
  if (!result.ok()) ReportFailedResult(result.reason(), where);
}

}  // namespace
