#include <windows.h>

#include "platform/paths.h"
#include "platform/win32/wide_text.h"

namespace platform {

bool GetExecutablePath(std::string& path) {
  wchar_t buffer[MAX_PATH];
  // A path that fills the buffer has been cut short (and may lack its terminator).
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  path = length == 0 || length >= MAX_PATH ? std::string() : Utf8FromWide({buffer, length});
  return !path.empty();
}

bool FileExists(const std::string& path) {
  return GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::filesystem::path FilePath(const std::string& path) {
  return std::filesystem::path(WideFromUtf8(path));
}

}  // namespace platform
