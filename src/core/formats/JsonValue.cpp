/*
 * Parses JSON text into a tree of JsonValue objects by recursive descent and looks members up in
 * the result. Parse runs a JsonReader, whose Document method reads one value and insists that
 * nothing but white space follows. The reading methods share the cursor pos_ and each moves it
 * past what it consumed; a false return passes straight up to Document, which adds the offset to
 * the message. A failed parse leaves an empty value, not a partial tree.
 */
#include "core/formats/JsonValue.h"

#include <cstdlib>
#include <cstring>

#include "core/base/Encoding.h"

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}

  bool Document(JsonValue& out, std::string& error) {
    // Skips a UTF-8 byte order mark. Reported offsets still count its three bytes.
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    bool ok = Value(out, 0);
    if (ok) {
      SkipSpace();
      if (pos_ != s_.size()) ok = Fail("text after the value");
    }
    if (!ok) error = error_ + " at offset " + std::to_string(pos_);
    return ok;
  }

 private:
  // Held by reference, so the text must outlive the reader.
  const std::string& s_;
  size_t pos_ = 0;
  std::string error_;

  bool Fail(const char* what) {
    // The first message is kept, so an outer level cannot hide the cause.
    if (error_.empty()) error_ = what;
    return false;
  }

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  bool Literal(const char* word) {
    size_t n = std::strlen(word);
    if (s_.compare(pos_, n, word) != 0) return Fail("unknown literal");
    pos_ += n;
    return true;
  }

  // Expects a newly constructed v, as its callers pass: the branches set only the fields they
  // need, and String appends to text_ without clearing it.
  bool Value(JsonValue& v, int depth) {
    // Bounds the recursion so that deep input cannot exhaust the stack. A value may sit inside at
    // most 200 containers, the outermost one being at depth 0.
    if (depth > 200) return Fail("nested too deeply");
    SkipSpace();
    if (pos_ >= s_.size()) return Fail("unexpected end");
    char c = s_[pos_];
    switch (c) {
      case '{':
        return Object(v, depth);
      case '[':
        return Array(v, depth);
      case '"':
        v.type_ = JsonValue::Type::String;
        return String(v.text_);
      case 't':
        v.type_ = JsonValue::Type::Bool;
        v.bool_ = true;
        return Literal("true");
      case 'f':
        v.type_ = JsonValue::Type::Bool;
        // bool_ is left as a new JsonValue has it.
        return Literal("false");
      case 'n':
        v.type_ = JsonValue::Type::Null;
        return Literal("null");
      default:
        // Any other character lands here too, so a stray one is reported as "value expected".
        return Number(v);
    }
  }

  bool Object(JsonValue& v, int depth) {
    v.type_ = JsonValue::Type::Object;
    ++pos_;
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      // After a comma this demands another name, so a trailing comma as in {"a":1,} is an error.
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("member name expected");
      std::pair<std::string, JsonValue> m;
      if (!String(m.first)) return false;
      SkipSpace();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("':' expected");
      ++pos_;
      if (!Value(m.second, depth + 1)) return false;
      // Members keep their order and duplicate names are all stored; get returns the first.
      v.members_.push_back(std::move(m));
      SkipSpace();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }

  bool Array(JsonValue& v, int depth) {
    v.type_ = JsonValue::Type::Array;
    ++pos_;
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      JsonValue item;
      // In "[1,]" the bracket after the comma reaches Number and fails, so trailing commas are
      // refused here as well.
      if (!Value(item, depth + 1)) return false;
      v.items_.push_back(std::move(item));
      SkipSpace();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }

  bool Hex4(unsigned& out) {
    // Checked once up front, so the loop can read four characters without testing the end.
    if (pos_ + 4 > s_.size()) return Fail("short \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_++];
      // Each digit shifts the earlier ones up by four bits: "00E9" ends as 0xE9.
      out <<= 4;
      if (c >= '0' && c <= '9') {
        out |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        out |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        out |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return Fail("bad \\u escape");
      }
    }
    return true;
  }

  // Called with pos_ on the opening quote and leaves it behind the closing one. Bytes outside
  // escapes are copied as they are, without a check of their UTF-8.
  bool String(std::string& out) {
    ++pos_;  // opening quote
    for (;;) {
      if (pos_ >= s_.size()) return Fail("unterminated string");
      // Unsigned, so that bytes of multi-byte characters do not count as control characters below.
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return Fail("control character in string");
      if (c != '\\') {
        out += static_cast<char>(c);
        ++pos_;
        continue;
      }
      if (++pos_ >= s_.size()) return Fail("unterminated escape");
      char e = s_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            // Characters above U+FFFF are escaped as two halves. pos_ may equal the text's size
            // here, which compare accepts.
            if (s_.compare(pos_, 2, "\\u") != 0) {
              cp = 0xFFFD;  // a lone high surrogate
            } else {
              pos_ += 2;
              if (!Hex4(low)) return false;
              // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
              // 0x1F600. A second half outside the low range yields the replacement character.
              cp = (low >= 0xDC00 && low <= 0xDFFF) ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
            }
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // A low surrogate with no high one before it cannot be encoded in UTF-8.
            cp = 0xFFFD;
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return Fail("unknown escape");
      }
    }
  }

  bool Number(JsonValue& v) {
    size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    auto digits = [&]() {
      size_t b = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ - b;
    };
    // A leading zero stands alone: in "012" the number ends after "0", and the caller then fails
    // on the "1".
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
    } else if (digits() == 0) {
      return Fail("value expected");
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return Fail("digits expected after '.'");
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (digits() == 0) return Fail("digits expected in exponent");
    }
    v.type_ = JsonValue::Type::Number;
    // The spelling is kept beside the double, so long numeric ids lose no digits when read as
    // text: "-1.5e3" stays so in text_ while number_ is -1500.
    v.text_ = s_.substr(start, pos_ - start);
    v.number_ = std::strtod(v.text_.c_str(), nullptr);
    return true;
  }
};

bool JsonValue::Parse(const std::string& text, JsonValue& out, std::string& error) {
  out = JsonValue();
  JsonReader r(text);
  if (r.Document(out, error)) return true;
  // Discards whatever was read before the error.
  out = JsonValue();
  return false;
}

// A linear search that gives null for a missing name. The pointer refers into this value, so it
// must not outlive it.
const JsonValue* JsonValue::get(const std::string& key) const {
  for (const auto& m : members_)
    if (m.first == key) return &m.second;
  return nullptr;
}

std::string JsonValue::getText(const std::string& key) const {
  const JsonValue* v = get(key);
  // Numbers come back as written, so an id of 42 reads "42". Missing members, booleans, null,
  // objects and arrays all give "", which callers cannot tell from an empty string.
  return v && (v->isString() || v->isNumber()) ? v->text() : std::string();
}
