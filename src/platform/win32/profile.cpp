#include <windows.h>

#include "platform/profile.h"
#include "platform/win32/wide_text.h"

namespace platform {

std::uint32_t ReadProfileInt(const std::string& path, const char* section, const char* key,
                             std::uint32_t fallback) {
  return GetPrivateProfileIntW(WideFromUtf8(section).c_str(), WideFromUtf8(key).c_str(),
                               static_cast<INT>(fallback), WideFromUtf8(path).c_str());
}

bool WriteProfileText(const std::string& path, const char* section, const char* key,
                      const char* value) {
  return WritePrivateProfileStringW(WideFromUtf8(section).c_str(), WideFromUtf8(key).c_str(),
                                    WideFromUtf8(value).c_str(),
                                    WideFromUtf8(path).c_str()) != FALSE;
}

}  // namespace platform
