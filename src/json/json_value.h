#pragma once
// Reads JSON text, strictly (RFC 8259): one value and nothing after it but white space,
// no comments, no trailing commas, strings of valid escapes with surrogates in pairs,
// nesting at most kMaxDepth deep. Enough to read back the companion's own JSON, of a run
// that finished or of one cut short by a crash.
//
// What it keeps is bounded whatever the text holds, far above what a run writes: each
// string's first kMaxJsonText bytes, each array's or object's first kMaxJsonItems, and
// kMaxJsonValues values in all. The rest is read and checked, and counted in `cut`, so
// memory grows with what is kept, not with what is read.
//
// Threadsafety: any thread.

#include <cstddef>
#include <cstdint>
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
  std::uint64_t cut = 0;  // a string's bytes, an array's items, an object's members not kept

  // The member `name` of an object; a null value when there is none.
  const JsonValue& operator[](std::string_view name) const;
  // A string's text, or a number as written; empty for anything else.
  const std::string& Text() const;
  bool IsNull() const { return kind == Kind::Null; }
};

inline constexpr std::size_t kMaxJsonDepth = 64;
inline constexpr std::size_t kMaxJsonText = 64 * 1024;
inline constexpr std::size_t kMaxJsonItems = 10'000;
inline constexpr std::size_t kMaxJsonValues = 1'000'000;

// Parses `text` into `value`. False, with `error` saying what and where, when it is not
// one whole JSON value.
bool ParseJson(std::string_view text, JsonValue& value, std::string& error);
