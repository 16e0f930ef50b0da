#pragma once
// Reads JSON text, strictly (RFC 8259): one value and nothing after it but white space,
// no comments, no trailing commas, strings of valid escapes with surrogates in pairs,
// nesting at most kMaxDepth deep. Enough to read back the companion's own JSON, of a run
// that finished or of one cut short by a crash.
//
// Threadsafety: any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's UTF-8, or a number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in the order written

  // The member `name` of an object; a null value when there is none.
  const JsonValue& operator[](std::string_view name) const;
  // A string's text, or a number as written; empty for anything else.
  const std::string& Text() const;
  bool IsNull() const { return kind == Kind::Null; }
};

inline constexpr std::size_t kMaxJsonDepth = 64;

// Parses `text` into `value`. False, with `error` saying what and where, when it is not
// one whole JSON value.
bool ParseJson(std::string_view text, JsonValue& value, std::string& error);
