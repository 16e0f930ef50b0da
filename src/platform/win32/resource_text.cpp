#include <windows.h>

#include "platform/resource_text.h"

namespace platform {

bool LoadOwnResourceText(std::uint32_t number, std::string& text) {
  // With no buffer the loader hands out the resource's own text and its length: the
  // program's own resources are built with it, so they are trusted.
  const wchar_t* own = nullptr;
  const int length =
      LoadStringW(GetModuleHandleA(nullptr), number, reinterpret_cast<LPWSTR>(&own), 0);
  if (length <= 0 || own == nullptr) return false;
  return NarrowResourceText(
      std::u16string_view(reinterpret_cast<const char16_t*>(own), static_cast<std::size_t>(length)),
      text);
}

bool NarrowResourceText(std::u16string_view wide, std::string& text) {
  const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
  const int units16 = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_ACP, 0, units, units16, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  text.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_ACP, 0, units, units16, text.data(), length, nullptr, nullptr);
  return true;
}

}  // namespace platform
