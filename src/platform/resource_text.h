#pragma once
// The program's own string table, looked up by number, and the conversion of a language
// module's texts to the program's character set. Which table a text comes from is the
// language module's business (see ResolveText).

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The text of string `number` in the program's own table, or false when the table has
// none or it is empty. On Windows the table is the program's string resource; elsewhere
// the compiled-in list.
bool LoadOwnResourceText(std::uint32_t number, std::string& text);

// A module's UTF-16 text in the character set the program's texts are in: the system's
// code page on Windows, UTF-8 elsewhere. False when it cannot be converted.
bool NarrowResourceText(std::u16string_view wide, std::string& text);

}  // namespace platform
