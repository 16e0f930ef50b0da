#pragma once
// Texts of the program's string table, looked up by number.

#include <cstdint>
#include <string>

class ModuleResources;

namespace platform {

// The text of string `number`, or false when the table has none. On Windows the text
// comes from the current resource module (the language module once one is loaded) and,
// failing that, from the program's own resources; elsewhere from the compiled-in table.
bool LoadResourceText(std::uint32_t number, std::string& text);

// The text of string `number` in the program's own table, whatever module is loaded.
bool LoadOwnResourceText(std::uint32_t number, std::string& text);

// Windows only: the language module that texts are looked up in first; null for the
// program's own. The shell sets it once it has read a language module.
void SetResourceModule(const ModuleResources* module);

}  // namespace platform
