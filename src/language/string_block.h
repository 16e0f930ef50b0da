#pragma once
// String tables as resources hold them: blocks of sixteen texts, each a 16-bit length and
// that many UTF-16 units, block n + 1 holding strings 16n to 16n + 15.
//
// Threadsafety: none needed; pure functions.

#include <cstdint>
#include <span>
#include <string>

inline constexpr std::uint32_t kStringsPerBlock = 16;

// The number of the block that holds string `number`.
constexpr std::uint16_t StringBlockId(std::uint32_t number) {
  return static_cast<std::uint16_t>(number / kStringsPerBlock + 1);
}

// Entry `index` of `block` into `text`. False when the block ends before all sixteen
// entries do, even when the one asked for lies within it: a block that holds less than it
// says is damaged as a whole.
bool ReadStringBlockEntry(std::span<const std::uint8_t> block, std::uint32_t index,
                          std::u16string& text);
