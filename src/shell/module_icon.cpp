#include "shell/module_icon.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "resources/icon_resource.h"
#include "shell/language_module.h"

namespace {

constexpr DWORD kIconFormatVersion = 0x00030000;

HICON FromModule(int id, int width, int height) {
  const ModuleResources* module = LanguageResources();
  if (!module) return nullptr;
  const std::optional<std::uint16_t> image =
      PickIconImage(module->Find(resource_type::kIconGroup, static_cast<std::uint16_t>(id)), width);
  if (!image) return nullptr;
  const ResourceBytes bytes = module->Find(resource_type::kIcon, *image);
  if (!IconImageWhole(bytes)) return nullptr;
  // Aligned, as the bitmap structures inside expect.
  std::vector<std::uint32_t> words((bytes.size() + 3) / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  return CreateIconFromResourceEx(reinterpret_cast<BYTE*>(words.data()),
                                  static_cast<DWORD>(bytes.size()), TRUE, kIconFormatVersion, width,
                                  height, LR_DEFAULTCOLOR);
}

}  // namespace

HICON LoadModuleIcon(int id, int width, int height) {
  if (width == 0) width = GetSystemMetrics(SM_CXICON);
  if (height == 0) height = GetSystemMetrics(SM_CYICON);
  if (HICON icon = FromModule(id, width, height)) return icon;
  return static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, width, height, 0));
}
