#include "shell/module_icon.h"

#include <cstdint>

#include "language/language_module.h"

namespace {

constexpr DWORD kIconFormatVersion = 0x00030000;

HICON FromModule(int id, int width, int height) {
  const LanguageModule* module = CurrentLanguageModule();
  if (!module) return nullptr;
  const AlignedResource image = module->Icon(static_cast<std::uint16_t>(id), width);
  if (image.Empty()) return nullptr;
  // The system only reads the image; its declaration takes it as writable.
  return CreateIconFromResourceEx(static_cast<BYTE*>(const_cast<void*>(image.Data())),
                                  static_cast<DWORD>(image.Size()), TRUE, kIconFormatVersion, width,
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
