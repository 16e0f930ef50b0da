#include "json/json_object.h"

#include "diag/format.h"
#include "diag/shown_text.h"

std::string JsonQuote(std::string_view text) {
  return "\"" + JsonEscaped(text) + "\"";
}

JsonObject& JsonObject::Member(std::string_view name, std::string_view json) {
  if (!m_members.empty()) m_members += ",";
  m_members += JsonQuote(name);
  m_members += ":";
  m_members += json;
  return *this;
}

JsonObject& JsonObject::Add(std::string_view name, std::string_view text) {
  return Member(name, JsonQuote(text));
}

JsonObject& JsonObject::Add(std::string_view name, std::uint64_t number) {
  return Member(name, std::to_string(number));
}

JsonObject& JsonObject::AddBool(std::string_view name, bool value) {
  return Member(name, value ? "true" : "false");
}

JsonObject& JsonObject::AddFixed(std::string_view name, double number) {
  return Member(name, Format("%.1f", number));
}

JsonObject& JsonObject::AddRaw(std::string_view name, std::string_view json) {
  return Member(name, json);
}
