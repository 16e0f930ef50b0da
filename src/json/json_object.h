#pragma once
// Writes one JSON object, member by member, into a string. Texts are escaped as JSON
// requires and as every text from outside is shown (diag/shown_text.h): UTF-8 stays as it
// is, control characters (C1 and DEL too) are escaped, and each byte that is not part of
// a well-formed UTF-8 character becomes the escape of U+FFFD, so the object is always
// UTF-8 and holds no control character raw.

#include <cstdint>
#include <string>
#include <string_view>

// `text` as a JSON string, quotes included.
std::string JsonQuote(std::string_view text);

class JsonObject {
 public:
  JsonObject& Add(std::string_view name, std::string_view text);
  JsonObject& Add(std::string_view name, const char* text) {
    return Add(name, std::string_view(text));
  }
  JsonObject& Add(std::string_view name, std::uint64_t number);
  JsonObject& AddBool(std::string_view name, bool value);
  // A number with one decimal.
  JsonObject& AddFixed(std::string_view name, double number);
  // A value that is JSON already: an array or an object.
  JsonObject& AddRaw(std::string_view name, std::string_view json);

  // The object, braces included.
  std::string Text() const { return "{" + m_members + "}"; }

 private:
  JsonObject& Member(std::string_view name, std::string_view json);

  std::string m_members;
};
