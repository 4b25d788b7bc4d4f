/*
 * Joins a base address and a reference with ResolveUrl and compares the exact string, covering dot
 * segments, queries, fragments, references with their own scheme, and bases that are empty or no
 * address.
 */
#include "core/base/UrlResolve.h"

#include <gtest/gtest.h>

struct UrlCase {
  const char* base;
  const char* ref;
  const char* out;
};

// The reference resolution examples of RFC 3986 (5.4) and the shapes feeds use.
TEST(UrlResolve, ResolvesLikeABrowser) {
  // The last segment is d;p and the query is q: g replaces both, ?y keeps d;p, and #s keeps both.
  const char* b = "http://a/b/c/d;p?q";
  const UrlCase cases[] = {
      {b, "g:h", "g:h"},
      {b, "g", "http://a/b/c/g"},
      {b, "./g", "http://a/b/c/g"},
      {b, "g/", "http://a/b/c/g/"},
      {b, "/g", "http://a/g"},
      {b, "//g", "http://g"},
      {b, "?y", "http://a/b/c/d;p?y"},
      {b, "g?y", "http://a/b/c/g?y"},
      {b, "#s", "http://a/b/c/d;p?q#s"},
      {b, "g#s", "http://a/b/c/g#s"},
      {b, ";x", "http://a/b/c/;x"},
      {b, "", "http://a/b/c/d;p?q"},
      {b, ".", "http://a/b/c/"},
      {b, "..", "http://a/b/"},
      {b, "../g", "http://a/b/g"},
      {b, "../..", "http://a/"},
      {b, "../../../g", "http://a/g"},
      {b, "/./g", "http://a/g"},
      {b, "g/../h", "http://a/b/c/h"},
      {"http://example.org", "feed.xml", "http://example.org/feed.xml"},
      {"https://example.org/blog/", "  posts/1 \n", "https://example.org/blog/posts/1"},
      {"https://example.org/blog/", "HTTP://Other.example/x/../y", "HTTP://Other.example/y"},
      {"", "relative/only", "relative/only"},
      {"not a url", "x", "x"},
  };
  // Steps above the root are dropped, so ../../../g gives /g. Without a usable base the reference
  // comes back unchanged.
  for (const UrlCase& c : cases) EXPECT_EQ(ResolveUrl(c.base, c.ref), c.out) << c.base << " + " << c.ref;
}
