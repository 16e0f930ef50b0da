#include <windows.h>

#include <cstring>

#include "platform/resource_text.h"

namespace platform {

namespace {

constexpr std::uint32_t kStringsPerBlock = 16;

HMODULE g_resourceModule = nullptr;

// Entry `index` of a string block: sixteen texts, each a 16-bit length and that many
// UTF-16 units. False when the block ends before all sixteen do, even when the entry asked
// for lies within it: a block that holds less than it says is damaged as a whole.
bool FindInBlock(const std::uint8_t* block, std::size_t size, std::uint32_t index,
                 std::u16string& text) {
  std::size_t offset = 0;
  for (std::uint32_t entry = 0; entry < kStringsPerBlock; ++entry) {
    if (size - offset < 2) return false;
    const std::size_t bytes = 2 * static_cast<std::size_t>(block[offset] | block[offset + 1] << 8);
    offset += 2;
    if (size - offset < bytes) return false;
    if (entry == index) {
      text.resize(bytes / 2);
      std::memcpy(text.data(), block + offset, bytes);
    }
    offset += bytes;
  }
  return true;
}

// Reads the string block as the system keeps it, within the resource's own size; the
// system's string loader trusts the lengths it finds and reads past a short block.
bool LoadFrom(HMODULE module, std::uint32_t number, std::string& text) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(number / kStringsPerBlock + 1), RT_STRING);
  if (!found) return false;
  const DWORD size = SizeofResource(module, found);
  const auto* block = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  std::u16string wide;
  if (!block || !FindInBlock(block, size, number % kStringsPerBlock, wide) || wide.empty()) {
    return false;
  }
  const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
  const int units16 = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_ACP, 0, units, units16, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  text.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_ACP, 0, units, units16, text.data(), length, nullptr, nullptr);
  return true;
}

}  // namespace

bool LoadResourceText(std::uint32_t number, std::string& text) {
  if (g_resourceModule && LoadFrom(g_resourceModule, number, text)) return true;
  return LoadOwnResourceText(number, text);
}

bool LoadOwnResourceText(std::uint32_t number, std::string& text) {
  return LoadFrom(GetModuleHandleA(nullptr), number, text);
}

void SetResourceModule(void* module) {
  g_resourceModule = static_cast<HMODULE>(module);
}

}  // namespace platform
