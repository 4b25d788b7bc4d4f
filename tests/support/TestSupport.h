// Shared helpers of the tests.
#pragma once

#include <string>
#include <vector>

// A fresh temporary PELINOR_HOME (with data/ and its sub-folders and the shipped
// language files) that is removed when the object goes. Also points TMPDIR and
// XDG_CONFIG_HOME/XDG_DATA_HOME/XDG_CACHE_HOME inside it so nothing touches the
// real home.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::string& path() const { return path_; }  // ends in '/'
  std::string data() const { return path_ + "data/"; }

 private:
  std::string path_;
};

// The desktop's language (LANGUAGE and LANG) set to locale ("en_US.UTF-8") for
// the programs a test starts while the object lives; the former values come
// back when it goes.
class DesktopLocale {
 public:
  explicit DesktopLocale(const std::string& locale);
  ~DesktopLocale();
  DesktopLocale(const DesktopLocale&) = delete;
  DesktopLocale& operator=(const DesktopLocale&) = delete;

 private:
  struct Saved {
    bool set;
    std::string value;
  } language_, lang_;
};

// Path of a file in tests/fixtures.
std::string FixturePath(const std::string& name);
// The real-world feed folder, or "" when it is absent (tests then skip).
std::string CorpusFolder();

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
// The files beside path whose names start with its name + ".broken-": where a
// broken data file was set aside.
std::vector<std::string> KeptCopies(const std::string& path);

// Whether bytes are a well-formed XML document by a strict parser (libxml2:
// encodings as declared, "]]>" in text and every other fatal error caught).
// error receives the first error.
bool StrictlyWellFormed(const std::string& bytes, std::string* error = nullptr);
// Number of elements of a document by the strict parser, -1 when it does not parse.
int StrictElementCount(const std::string& bytes);

// The outlines of an OPML document by the strict parser, in document order:
// for every outline element carrying an xmlUrl, that attribute and the names
// (text, else title) of the outlines around it that carry none, outermost
// first. False when the bytes do not parse.
struct StrictOutline {
  std::string xmlUrl;
  std::vector<std::string> folders;
};
bool StrictOpmlOutlines(const std::string& bytes, std::vector<StrictOutline>& out);
