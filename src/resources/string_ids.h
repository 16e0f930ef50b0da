#pragma once
// The numbers of the program's string-table entries, by name, made from the one list in
// strings.inc so that no number is written down twice.

#include <cstdint>

namespace string_id {
#define STRING_ENTRY(name, number, text) inline constexpr std::uint32_t name = number;
#include "resources/strings.inc"
#undef STRING_ENTRY
}  // namespace string_id
