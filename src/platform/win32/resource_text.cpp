#include <windows.h>

#include "platform/resource_text.h"
#include "resources/module_resources.h"
#include "resources/string_block.h"

namespace platform {

namespace {

const ModuleResources* g_resourceModule = nullptr;

bool Narrow(const std::u16string& wide, std::string& text) {
  const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
  const int units16 = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_ACP, 0, units, units16, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return false;
  text.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_ACP, 0, units, units16, text.data(), length, nullptr, nullptr);
  return true;
}

// A non-empty entry of a string block read within its own size: the system's string
// loader trusts the lengths it finds and reads past a short block.
bool FromBlock(std::span<const std::uint8_t> block, std::uint32_t number, std::string& text) {
  std::u16string wide;
  return ReadStringBlockEntry(block, number % kStringsPerBlock, wide) && !wide.empty() &&
         Narrow(wide, text);
}

}  // namespace

bool LoadResourceText(std::uint32_t number, std::string& text) {
  if (g_resourceModule &&
      FromBlock(g_resourceModule->Find(resource_type::kString, StringBlockId(number)), number,
                text)) {
    return true;
  }
  return LoadOwnResourceText(number, text);
}

bool LoadOwnResourceText(std::uint32_t number, std::string& text) {
  const HMODULE own = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(own, MAKEINTRESOURCEA(StringBlockId(number)), RT_STRING);
  if (!found) return false;
  const auto* block = static_cast<const std::uint8_t*>(LockResource(LoadResource(own, found)));
  return block && FromBlock({block, SizeofResource(own, found)}, number, text);
}

void SetResourceModule(const ModuleResources* module) {
  g_resourceModule = module;
}

}  // namespace platform
