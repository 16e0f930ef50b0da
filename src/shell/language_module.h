#pragma once
// The language resource module: a resource-only library named for the user's language,
// found beside the program, that replaces every text, template, menu and icon together.
// It is data and never code: the program reads the file itself and takes its resources
// through ModuleResources, which checks them against the file; the system never maps it,
// and only the program's own folder is looked in.
//
// Threadsafety: user-interface thread, during start-up.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "resources/module_resources.h"

// Where the per-user language choice lives, under HKEY_CURRENT_USER.
inline constexpr const char* kLanguageKey = "Software\\Quorvanta\\SYSTEM";

// Reads the "Language" value of HKEY_CURRENT_USER\`keyPath` into `languageId` when it is a
// 4-byte REG_DWORD; anything else leaves `languageId` as it was. Creates the key when it
// does not exist yet, writing no value.
void ReadLanguageId(const char* keyPath, std::uint32_t& languageId);

// "<folder>kt<id, at least four digits>.dll"; `folder` ends in a separator or is empty.
std::string LanguageModuleName(const std::string& folder, std::uint32_t languageId);

// The program's folder with a trailing separator, or empty when the program's path is
// unknown.
std::string ProgramFolder();

// The resources of the module at `path`; null when it is missing, cannot be read or is
// larger than any language module would be.
std::unique_ptr<ModuleResources> LoadLanguageModule(const std::string& path);

// The language module whose resources the program uses, texts included; null for the
// program's own. Set once, at start-up.
const ModuleResources* LanguageResources();
void UseLanguageResources(const ModuleResources* module);
