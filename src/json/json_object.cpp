/*
 * Turns JsonValue trees into compact text by appending every part to one string, recursing into
 * arrays and objects. It also builds the values: a number keeps the text it was given beside the
 * double read from that text, and every JsonObject::Add overload ends in the one that appends a
 * member.
 */
#include "json/json_object.h"

#include <cstdlib>

#include "diag/format.h"
#include "diag/shown_text.h"

std::string JsonQuote(std::string_view text) {
  return "\"" + JsonEscaped(text) + "\"";
}

namespace {

void AppendText(const JsonValue& value, std::string& text) {
  switch (value.kind) {
    case JsonValue::Kind::Null:
      text += "null";
      return;
    case JsonValue::Kind::Bool:
      text += value.boolean ? "true" : "false";
      return;
    // Numbers are written from their text, not their double, so "1e3" stays "1e3".
    case JsonValue::Kind::Number:
      text += value.text;
      return;
    case JsonValue::Kind::String:
      text += JsonQuote(value.text);
      return;
    case JsonValue::Kind::Array:
      text += '[';
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        // A comma goes before each element but the first, so an empty array is written as "[]".
        if (i != 0) text += ',';
        AppendText(value.items[i], text);
      }
      text += ']';
      return;
    case JsonValue::Kind::Object:
      text += '{';
      for (std::size_t i = 0; i < value.members.size(); ++i) {
        if (i != 0) text += ',';
        text += JsonQuote(value.members[i].first);
        text += ':';
        AppendText(value.members[i].second, text);
      }
      text += '}';
      return;
  }
}

}  // namespace

std::string JsonText(const JsonValue& value) {
  std::string text;
  AppendText(value, text);
  return text;
}

JsonValue JsonNumber(std::string written) {
  JsonValue value;
  value.kind = JsonValue::Kind::Number;
  // This is read before the move below, which leaves `written` in an unspecified state.
  value.number = std::strtod(written.c_str(), nullptr);
  value.text = std::move(written);
  return value;
}

JsonValue JsonNumber(std::uint64_t number) {
  // The decimal digits stay exact even above 2^53, where the double read from them rounds.
  return JsonNumber(std::to_string(number));
}

JsonValue JsonString(std::string text) {
  JsonValue value;
  value.kind = JsonValue::Kind::String;
  value.text = std::move(text);
  return value;
}

JsonValue JsonArray(std::vector<JsonValue> items) {
  JsonValue value;
  value.kind = JsonValue::Kind::Array;
  value.items = std::move(items);
  return value;
}

JsonObject& JsonObject::Add(std::string_view name, JsonValue value) {
  // There is no check for an existing name: adding "a" twice writes both members, and
  // JsonValue::operator[] finds the first.
  m_value.members.emplace_back(std::string(name), std::move(value));
  return *this;
}

JsonObject& JsonObject::Add(std::string_view name, std::string_view text) {
  return Add(name, JsonString(std::string(text)));
}

JsonObject& JsonObject::Add(std::string_view name, std::uint64_t number) {
  return Add(name, JsonNumber(number));
}

JsonObject& JsonObject::AddBool(std::string_view name, bool value) {
  JsonValue boolean;
  boolean.kind = JsonValue::Kind::Bool;
  boolean.boolean = value;
  return Add(name, std::move(boolean));
}

JsonObject& JsonObject::AddFixed(std::string_view name, double number) {
  // One decimal as printf rounds it: 3.14159 is written as "3.1".
  return Add(name, JsonNumber(Format("%.1f", number)));
}
