// A small strict JSON reader (RFC 8259) for JSON Feed documents.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class JsonValue {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  // Parses text (UTF-8, an optional BOM skipped). False with error (and the
  // byte offset in it) when text is not exactly one JSON value; nesting deeper
  // than 200 levels is refused.
  static bool Parse(const std::string& text, JsonValue& out, std::string& error);

  Type type() const { return type_; }
  bool isString() const { return type_ == Type::String; }
  bool isObject() const { return type_ == Type::Object; }
  bool isArray() const { return type_ == Type::Array; }
  bool isNumber() const { return type_ == Type::Number; }
  bool boolValue() const { return bool_; }
  // The string value, or the number as it was written; "" for other types.
  const std::string& text() const { return text_; }
  double number() const { return number_; }
  const std::vector<JsonValue>& items() const { return items_; }
  const std::vector<std::pair<std::string, JsonValue>>& members() const { return members_; }

  // Member of an object by key (the first of that name); nullptr when missing
  // or when this is not an object.
  const JsonValue* get(const std::string& key) const;
  // Text of a string or number member, "" otherwise.
  std::string getText(const std::string& key) const;

 private:
  friend class JsonReader;
  Type type_ = Type::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};
