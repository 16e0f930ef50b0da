#include "shell/language_module.h"

#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/resource_text.h"

namespace {

// Language modules hold texts, a few templates and icons: some tens of kilobytes. A file
// far beyond that is not one, and is not read into memory.
constexpr std::streamoff kLargestModule = 16 << 20;

const ModuleResources* g_languageResources = nullptr;

}  // namespace

void ReadLanguageId(const char* keyPath, std::uint32_t& languageId) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
      RegCloseKey(key);
    }
    return;
  }
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  // A value of another type or size is someone else's: it would give a garbled or
  // partly read language number.
  if (RegQueryValueExA(key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof value) {
    languageId = value;
  }
  RegCloseKey(key);
}

std::string LanguageModuleName(const std::string& folder, std::uint32_t languageId) {
  char name[32];
  std::snprintf(name, sizeof name, "kt%04u.dll", static_cast<unsigned>(languageId));
  return folder + name;
}

std::string ProgramFolder() {
  std::string path;
  if (!platform::GetExecutablePath(path)) return {};
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return {};
  return path.substr(0, separator + 1);
}

std::unique_ptr<ModuleResources> LoadLanguageModule(const std::string& path) {
  // The program's folder may have any name: the path is UTF-8, opened by its wide name.
  std::ifstream file(platform::FilePath(path), std::ios::binary | std::ios::ate);
  if (!file) return nullptr;
  const std::streamoff size = file.tellg();
  if (size <= 0 || size > kLargestModule) return nullptr;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return nullptr;
  return std::make_unique<ModuleResources>(std::move(bytes));
}

const ModuleResources* LanguageResources() {
  return g_languageResources;
}

void UseLanguageResources(const ModuleResources* module) {
  g_languageResources = module;
  platform::SetResourceModule(module);
}
