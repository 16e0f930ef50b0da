#pragma once
// Builds JSON values in memory and writes them as text. Texts are escaped as JSON
// requires and as every text from outside is shown (diag/shown_text.h): UTF-8 stays as it
// is, control characters (C1 and DEL too) are escaped, and each byte that is not part of
// a well-formed UTF-8 character becomes the escape of U+FFFD, so the text is always UTF-8
// and holds no control character raw. A value built here is what a reader of its text
// would parse (see json_value.h), so the same value can be both written and read without
// going through its text.
//
// Threadsafety: any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.h"

// `text` as a JSON string, quotes included.
std::string JsonQuote(std::string_view text);

// `value` as compact JSON text, members in the order added.
std::string JsonText(const JsonValue& value);

// A number as written ("41.25", "17"): its text as it is, its value read from it.
JsonValue JsonNumber(std::string written);
JsonValue JsonNumber(std::uint64_t number);
JsonValue JsonString(std::string text);
JsonValue JsonArray(std::vector<JsonValue> items = {});

class JsonObject {
 public:
  JsonObject() { m_value.kind = JsonValue::Kind::Object; }
  JsonObject& Add(std::string_view name, std::string_view text);
  JsonObject& Add(std::string_view name, const char* text) {
    return Add(name, std::string_view(text));
  }
  JsonObject& Add(std::string_view name, std::uint64_t number);
  JsonObject& AddBool(std::string_view name, bool value);
  // A number with one decimal.
  JsonObject& AddFixed(std::string_view name, double number);
  JsonObject& Add(std::string_view name, JsonValue value);

  const JsonValue& Value() const& { return m_value; }
  JsonValue Value() && { return std::move(m_value); }
  // The object, braces included.
  std::string Text() const { return JsonText(m_value); }

 private:
  JsonValue m_value;
};
