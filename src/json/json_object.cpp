#include "json/json_object.h"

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
