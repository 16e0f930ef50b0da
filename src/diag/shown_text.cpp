#include "diag/shown_text.h"

#include "diag/format.h"

namespace {

// The code point of a control character starting `text` (C0, DEL, or C1 as the two bytes
// of its UTF-8), with its length in `length`; -1 when `text` starts with none.
int ControlAt(std::string_view text, std::size_t& length) {
  const auto byte = static_cast<unsigned char>(text[0]);
  length = 1;
  if (byte < 0x20 || byte == 0x7F) return byte;
  if (byte == 0xC2 && text.size() > 1) {
    const auto next = static_cast<unsigned char>(text[1]);
    length = 2;
    if (next >= 0x80 && next <= 0x9F) return next;
  }
  return -1;
}

// `text` with every control character and stray byte escaped; with `json`, quotes and
// backslashes too, and the usual short escapes.
std::string Escaped(std::string_view text, bool json) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    std::size_t length = 1;
    const int control = ControlAt(text.substr(at), length);
    if (json && (c == '"' || c == '\\')) {
      out += '\\';
      out += c;
    } else if (json && (c == '\n' || c == '\r' || c == '\t')) {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
    } else if (control >= 0) {
      out += Format("\\u%04x", static_cast<unsigned>(control));
    } else if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else if ((length = Utf8SequenceLength(text.substr(at))) != 0) {
      out += text.substr(at, length);
    } else {
      // A path's name is bytes natively, not always UTF-8; a reader of the file needs
      // UTF-8, so a byte that is no part of a character stands as U+FFFD.
      out += "\\ufffd";
      length = 1;
    }
    at += length;
  }
  return out;
}

}  // namespace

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

std::string ShownText(std::string_view text) {
  return Escaped(text, false);
}

std::string ShownPrefix(std::string_view text, std::size_t most) {
  if (text.size() <= most) return ShownText(text);
  std::size_t cut = most;
  // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return ShownText(text.substr(0, cut)) + "...";
}

std::string JsonEscaped(std::string_view text) {
  return Escaped(text, true);
}
