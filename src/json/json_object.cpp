#include "json/json_object.h"

#include <cstdlib>

#include "diag/format.h"

namespace {

// The length of the well-formed UTF-8 sequence that starts `text` (a byte from 0x80 on
// first), or 0: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string JsonQuote(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          quoted += Format("\\u%04x", static_cast<unsigned>(c));
        } else if (static_cast<unsigned char>(c) < 0x80) {
          quoted += c;
        } else if (const std::size_t length = Utf8SequenceLength(text.substr(at))) {
          quoted += text.substr(at, length);
          at += length - 1;
        } else {
          // A path's name is bytes natively, not always UTF-8; a reader of the file
          // needs UTF-8, so a byte that is no part of a character stands as U+FFFD.
          quoted += "\\ufffd";
        }
    }
  }
  return quoted + "\"";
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
    case JsonValue::Kind::Number:
      text += value.text;
      return;
    case JsonValue::Kind::String:
      text += JsonQuote(value.text);
      return;
    case JsonValue::Kind::Array:
      text += '[';
      for (std::size_t i = 0; i < value.items.size(); ++i) {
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
  value.number = std::strtod(written.c_str(), nullptr);
  value.text = std::move(written);
  return value;
}

JsonValue JsonNumber(std::uint64_t number) {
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
  return Add(name, JsonNumber(Format("%.1f", number)));
}
