/*
 * Combines a base address and a reference into one address. Split takes each apart into scheme,
 * authority, path, query and fragment; ResolveUrl picks every part from one side or the other, and
 * Join puts them together again. The parts keep their own punctuation (":", "//", "?", "#"), so
 * Join needs no rules about separators.
 */
#include "core/base/UrlResolve.h"

#include <cctype>

#include "core/base/Utils.h"

namespace {

// Length of the scheme including its ':' (0 when there is none).
size_t SchemeLength(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return 0;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') return i + 1;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

struct Parts {
  std::string scheme;     // "http:"
  std::string authority;  // "//host:port" or ""
  bool hasAuthority = false;
  std::string path, query, fragment;  // query with '?', fragment with '#'
};

Parts Split(const std::string& url) {
  Parts p;
  size_t pos = SchemeLength(url);
  p.scheme = url.substr(0, pos);
  if (url.compare(pos, 2, "//") == 0) {
    size_t end = url.find_first_of("/?#", pos + 2);
    if (end == std::string::npos) end = url.size();
    p.authority = url.substr(pos, end - pos);
    p.hasAuthority = true;
    pos = end;
  }
  // The fragment is cut off before the query is looked for, so a '?' behind the '#' stays in the
  // fragment.
  size_t frag = url.find('#', pos);
  if (frag != std::string::npos) p.fragment = url.substr(frag);
  std::string rest = url.substr(pos, frag == std::string::npos ? std::string::npos : frag - pos);
  size_t q = rest.find('?');
  if (q != std::string::npos) {
    p.query = rest.substr(q);
    rest.erase(q);
  }
  p.path = rest;
  return p;
}

// Moves one segment at a time from in to out, and ".." takes the last one back. For "/a/b/../c",
// out grows to "/a/b", "/../c" cuts it to "/a" and leaves "/c", and the result is "/a/c". A ".."
// with nothing left in out has no effect.
std::string RemoveDotSegments(const std::string& path) {
  std::string in = path, out;
  while (!in.empty()) {
    if (in.compare(0, 3, "../") == 0) {
      in.erase(0, 3);
    } else if (in.compare(0, 2, "./") == 0) {
      in.erase(0, 2);
    } else if (in.compare(0, 3, "/./") == 0) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
      in = in.size() == 3 ? "/" : in.substr(3);
      size_t cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      size_t next = in.find('/', in[0] == '/' ? 1 : 0);
      if (next == std::string::npos) next = in.size();
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

std::string Join(const Parts& p) { return p.scheme + p.authority + p.path + p.query + p.fragment; }

}  // namespace

std::string ResolveUrl(const std::string& baseIn, const std::string& refIn) {
  std::string base = TrimSpace(baseIn), ref = TrimSpace(refIn);
  if (SchemeLength(ref) > 0) {
    Parts r = Split(ref);
    // A path such as the one in "mailto:x" has no folders, so it is left untouched.
    if (r.hasAuthority || (!r.path.empty() && r.path[0] == '/')) r.path = RemoveDotSegments(r.path);
    return Join(r);
  }
  if (SchemeLength(base) == 0) return ref;
  Parts b = Split(base), r = Split(ref), t;
  t.scheme = b.scheme;
  if (r.hasAuthority) {
    t.authority = r.authority;
    t.path = RemoveDotSegments(r.path);
    t.query = r.query;
  } else {
    t.authority = b.authority;
    if (r.path.empty()) {
      t.path = b.path;
      // "?q" replaces the base's query, while "#f" alone keeps it.
      t.query = r.query.empty() ? b.query : r.query;
    } else {
      if (r.path[0] == '/') {
        t.path = RemoveDotSegments(r.path);
      } else {
        std::string merged;
        if (b.hasAuthority && b.path.empty()) {
          merged = "/" + r.path;
        } else {
          size_t slash = b.path.rfind('/');
          // The base's last segment is dropped: "/a/b" with "c" gives "/a/c".
          merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path;
        }
        t.path = RemoveDotSegments(merged);
      }
      t.query = r.query;
    }
  }
  t.fragment = r.fragment;
  return Join(t);
}
