/*
 * Parses by recursive descent over a string_view with one byte cursor, m_at, and Whole requires
 * only white space after the value. Each part parser takes a nullable target, and null means the
 * part is read only to check it. That is how values beyond the limits are dropped while their
 * syntax is still checked, and how every child of a skipped container is skipped too. A failure
 * returns false straight up the stack, and the first message is reported with the cursor's byte
 * offset.
 */
#include "json/json_value.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : m_text(text) {}

  bool Whole(JsonValue* value, std::string& error) {
    // For "1 x", the value ends at byte 1, white space is skipped, and the error reads "text after
    // the value at byte 2".
    const bool parsed =
        Value(value, 0) && (Space(), m_at == m_text.size() || Fail("text after the value"));
    if (!parsed) error = m_error + " at byte " + std::to_string(m_at);
    return parsed;
  }

 private:
  bool Fail(const char* what) {
    if (m_error.empty()) m_error = what;
    return false;
  }
  // A NUL character past the end matches no case below, so a text that stops early fails as "no
  // value" or as a missing bracket.
  char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
  void Space() {
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                    m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
      ++m_at;
    }
  }
  bool Take(char c) {
    Space();
    if (Peek() != c) return false;
    ++m_at;
    return true;
  }
  bool Word(std::string_view word) {
    // The word is taken without looking at what follows: in "trueX", the "X" is rejected by the
    // caller as text after the value.
    if (m_text.substr(m_at, word.size()) != word) return Fail("an unknown word");
    m_at += word.size();
    return true;
  }

  // Each parser below reads its part into `value`, or reads it only to check it when
  // `value` is null: a part beyond what is kept.
  bool Value(JsonValue* value, std::size_t depth) {
    // The top value is at depth 0 and each container adds one, so a value inside 65 brackets
    // fails.
    if (depth > kMaxJsonDepth) return Fail("nesting too deep");
    JsonValue skipped;  // a value read but not kept: only its kind is set
    JsonValue& into = value != nullptr ? *value : skipped;
    Space();
    switch (Peek()) {
      case '{':
        return Object(value, depth);
      case '[':
        return Array(value, depth);
      case '"':
        into.kind = JsonValue::Kind::String;
        return String(value != nullptr ? &into.text : nullptr, into.cut);
      case 't':
        into.kind = JsonValue::Kind::Bool;
        into.boolean = true;
        return Word("true");
      case 'f':
        into.kind = JsonValue::Kind::Bool;
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number(into);
    }
  }

  // Whether one more value can be kept in `container`, which holds `size` already.
  bool Keeps(const JsonValue* container, std::size_t size) {
    // A null container means its parent was skipped. m_kept counts across the whole text, so once
    // a million values are kept, every later value in any container is cut.
    if (container == nullptr || size >= kMaxJsonItems || m_kept >= kMaxJsonValues) return false;
    ++m_kept;
    return true;
  }

  bool Object(JsonValue* value, std::size_t depth) {
    if (value != nullptr) value->kind = JsonValue::Kind::Object;
    ++m_at;
    if (Take('}')) return true;
    do {
      Space();
      std::string name;
      std::uint64_t nameCut = 0;
      // String assumes the opening quote, hence the check. A name is read even when its member is
      // dropped, and its cut count is discarded.
      if (Peek() != '"' || !String(&name, nameCut)) return Fail("a member without a name");
      if (!Take(':')) return Fail("a member without ':'");
      JsonValue* member = nullptr;
      if (Keeps(value, value != nullptr ? value->members.size() : 0)) {
        value->members.emplace_back(std::move(name), JsonValue{});
        // This pointer into `members` stays valid because nothing more is added to this vector
        // until Value below has filled it.
        member = &value->members.back().second;
      } else if (value != nullptr) {
        ++value->cut;
      }
      if (!Value(member, depth + 1)) return false;
    } while (Take(','));
    return Take('}') || Fail("an object without '}'");
  }

  bool Array(JsonValue* value, std::size_t depth) {
    if (value != nullptr) value->kind = JsonValue::Kind::Array;
    ++m_at;
    if (Take(']')) return true;
    do {
      JsonValue* item = nullptr;
      if (Keeps(value, value != nullptr ? value->items.size() : 0)) {
        item = &value->items.emplace_back();
      } else if (value != nullptr) {
        ++value->cut;
      }
      if (!Value(item, depth + 1)) return false;
    } while (Take(','));
    return Take(']') || Fail("an array without ']'");
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool Number(JsonValue& value) {
    const std::size_t start = m_at;
    const auto digits = [&] {
      const std::size_t first = m_at;
      while (Peek() >= '0' && Peek() <= '9') ++m_at;
      return m_at > first;
    };
    if (Peek() == '-') ++m_at;
    // A leading zero is taken alone, so in "01" the number ends after the "0" and the "1" is
    // rejected by the caller.
    if (Peek() == '0') {
      ++m_at;
    } else if (!digits()) {
      return Fail("no value");
    }
    if (Peek() == '.' && (++m_at, !digits())) return Fail("a number without digits");
    if (Peek() == 'e' || Peek() == 'E') {
      ++m_at;
      if (Peek() == '+' || Peek() == '-') ++m_at;
      if (!digits()) return Fail("a number without digits");
    }
    value.kind = JsonValue::Kind::Number;
    value.text = std::string(m_text.substr(start, m_at - start));
    value.number = std::strtod(value.text.c_str(), nullptr);
    return true;
  }

  bool Hex4(std::uint32_t& unit) {
    if (m_at + 4 > m_text.size()) return Fail("a cut escape");
    const char* first = m_text.data() + m_at;
    // from_chars takes only hex digits of either case into an unsigned value, with no sign or
    // prefix. A non-digit among the four leaves `end` short.
    const auto [end, fault] = std::from_chars(first, first + 4, unit, 16);
    if (fault != std::errc{} || end != first + 4) return Fail("a bad escape");
    m_at += 4;
    return true;
  }

  static void Utf8(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool Escape(std::string& out) {
    const char c = Peek();
    ++m_at;
    const char* const plain = "\"\\/bfnrt";
    const char* const meant = "\"\\/\b\f\n\r\t";
    for (int i = 0; plain[i] != '\0'; ++i) {
      if (c == plain[i]) {
        out += meant[i];
        return true;
      }
    }
    std::uint32_t code = 0;
    if (c != 'u' || !Hex4(code)) return Fail("a bad escape");
    if (code >= 0xDC00 && code <= 0xDFFF) return Fail("a lone surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
      std::uint32_t low = 0;
      if (m_text.substr(m_at, 2) != "\\u" || (m_at += 2, !Hex4(low)) || low < 0xDC00 ||
          low > 0xDFFF) {
        return Fail("a lone surrogate");
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    Utf8(code, out);
    return true;
  }

  // A string into `out`, its first kMaxJsonText bytes; the bytes beyond counted in `cut`.
  bool String(std::string* out, std::uint64_t& cut) {
    ++m_at;
    std::string piece;
    for (;;) {
      if (m_at >= m_text.size()) return Fail("a cut string");
      const char c = m_text[m_at++];
      if (c == '"') return true;
      // Raw bytes below 0x20 are refused, while bytes from 0x80 up are copied without checking
      // their UTF-8.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character in a string");
      piece.clear();
      if (c != '\\') {
        piece += c;
      } else if (!Escape(piece)) {
        return false;
      }
      // Each piece, one raw byte or one escape's UTF-8, is kept whole or counted whole: with
      // 65,535 bytes kept, a three-byte escape adds 3 to `cut`.
      if (out != nullptr && out->size() + piece.size() <= kMaxJsonText) {
        *out += piece;
      } else {
        cut += piece.size();
      }
    }
  }

  std::string_view m_text;
  std::size_t m_at = 0;
  std::size_t m_kept = 0;  // values kept in all
  std::string m_error;
};

const JsonValue kNull;
const std::string kNoText;

}  // namespace

// This is a linear search, so with duplicate names the first one wins. On anything but an object,
// whose `members` stays empty, the shared null is returned.
const JsonValue& JsonValue::operator[](std::string_view name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return value;
  }
  return kNull;
}

const std::string& JsonValue::Text() const {
  return kind == Kind::String || kind == Kind::Number ? text : kNoText;
}

bool ParseJson(std::string_view text, JsonValue& value, std::string& error) {
  // The value is reset so nothing of an earlier one remains; after a failure, `value` holds what
  // was read before the fault.
  value = JsonValue{};
  return Parser(text).Whole(&value, error);
}
