/*
 * Walks all sixteen length-prefixed entries of a string block, copying the asked-for one and
 * checking each length against the bytes left.
 */
#include "language/string_block.h"

bool ReadStringBlockEntry(std::span<const std::uint8_t> block, std::uint32_t index,
                          std::u16string& text) {
  const std::size_t size = block.size();
  std::size_t offset = 0;
  for (std::uint32_t entry = 0; entry < kStringsPerBlock; ++entry) {
    if (size - offset < 2) return false;
    const std::size_t units = block[offset] | block[offset + 1] << 8;
    offset += 2;
    // Five bytes left hold two whole units, so a length of 3 fails here.
    if ((size - offset) / 2 < units) return false;
    if (entry == index) {
      text.resize(units);
      for (std::size_t i = 0; i < units; ++i) {
        text[i] = static_cast<char16_t>(block[offset + 2 * i] | block[offset + 2 * i + 1] << 8);
      }
    }
    offset += 2 * units;
  }
  return true;
}
