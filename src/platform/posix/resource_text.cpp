#include "platform/resource_text.h"

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

struct Entry {
  std::uint32_t number;
  std::string_view text;
};

constexpr Entry kStrings[] = {
#define STRING_ENTRY(name, number, text) {number, text},
#include "resources/strings.inc"
#undef STRING_ENTRY
};

void Append(char32_t point, std::string& text) {
  const auto byte = [&text](char32_t value) { text.push_back(static_cast<char>(value)); };
  if (point < 0x80) {
    byte(point);
  } else if (point < 0x800) {
    byte(0xC0 | point >> 6);
    byte(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    byte(0xE0 | point >> 12);
    byte(0x80 | (point >> 6 & 0x3F));
    byte(0x80 | (point & 0x3F));
  } else {
    byte(0xF0 | point >> 18);
    byte(0x80 | (point >> 12 & 0x3F));
    byte(0x80 | (point >> 6 & 0x3F));
    byte(0x80 | (point & 0x3F));
  }
}

}  // namespace

bool LoadOwnResourceText(std::uint32_t number, std::string& text) {
  const auto* entry = std::find_if(std::begin(kStrings), std::end(kStrings),
                                   [number](const Entry& e) { return e.number == number; });
  if (entry == std::end(kStrings) || entry->text.empty()) return false;
  text = entry->text;
  return true;
}

bool NarrowResourceText(std::u16string_view wide, std::string& text) {
  std::string narrow;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t point = wide[i];
    if (point >= 0xD800 && point < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] < 0xE000) {
      point = 0x10000 + ((point - 0xD800) << 10) + (wide[++i] - 0xDC00);
    } else if (point >= 0xD800 && point < 0xE000) {
      return false;  // half of a pair: no character
    }
    Append(point, narrow);
  }
  text = std::move(narrow);
  return true;
}

}  // namespace platform
