#include "diag/format.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

// The format with every "%p" (not "%%p") turned into the directive for 16 upper-case
// hexadecimal digits of an unsigned 64-bit value.
std::string PortableFormat(const char* format) {
  std::string converted;
  for (const char* c = format; *c; ++c) {
    if (c[0] == '%' && c[1] == '%') {
      converted += "%%";
      ++c;
    } else if (c[0] == '%' && c[1] == 'p') {
      converted += "%016" PRIX64;
      ++c;
    } else {
      converted += *c;
    }
  }
  return converted;
}

// The conversion specifications of `format` in order: each from its "%" through the
// first character that is not a flag, width, precision or length, that character
// included. A "%" at the very end is one too, so it never matches a complete one.
std::vector<std::string_view> Conversions(std::string_view format) {
  constexpr std::string_view kModifiers = "-+ #0123456789.*'hlLqjztI";
  std::vector<std::string_view> conversions;
  for (std::size_t at = 0; at < format.size(); ++at) {
    if (format[at] != '%') continue;
    if (at + 1 < format.size() && format[at + 1] == '%') {
      ++at;
      continue;
    }
    std::size_t end = at + 1;
    while (end < format.size() && kModifiers.find(format[end]) != std::string_view::npos) ++end;
    if (end < format.size()) ++end;
    conversions.push_back(format.substr(at, end - at));
    at = end - 1;
  }
  return conversions;
}

}  // namespace

bool SameConversions(std::string_view format, std::string_view other) {
  return Conversions(format) == Conversions(other);
}

std::size_t FormatV(char* buffer, std::size_t size, const char* format, va_list arguments) {
  if (size == 0) return 0;
  const int length = std::vsnprintf(buffer, size, PortableFormat(format).c_str(), arguments);
  if (length < 0) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<std::size_t>(length) < size ? static_cast<std::size_t>(length) : size - 1;
}

std::string Format(const char* format, ...) {
  const std::string portable = PortableFormat(format);
  va_list arguments;
  va_start(arguments, format);
  va_list measure;
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, portable.c_str(), measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), portable.c_str(), arguments);
    text.assign(buffer.data(), static_cast<std::size_t>(length));
  }
  va_end(arguments);
  return text;
}
