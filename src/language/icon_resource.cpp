/*
 * Checks a module's icon resources before the system's loader sees them. PickIconImage walks a
 * group's header and its 14-byte entries to choose an image number. IconImageWhole checks that
 * image's bitmap header and that the bytes hold everything the header implies. A caller picks from
 * the group first, then checks the image it named.
 */
#include "language/icon_resource.h"

#include <cstddef>
#include <cstdlib>

#include "language/resource_walk.h"

namespace {

constexpr std::uint16_t kIconGroupType = 1;
constexpr std::size_t kGroupEntrySize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::int32_t kLargestSide = 256;

// The bytes of `rows` rows of `width` pixels of `bits` bits, each row in whole double words.
std::uint64_t RowBytes(std::uint64_t width, std::uint64_t bits, std::uint64_t rows) {
  // Rows are padded to whole double words: 10 pixels of 4 bits are 40 bits, (40 + 31) / 32 = 2
  // words, so 8 bytes a row.
  return (width * bits + 31) / 32 * 4 * rows;
}

}  // namespace

std::optional<std::uint16_t> PickIconImage(std::span<const std::uint8_t> group, int width) {
  ResourceWalk walk(group.data(), group.size());
  walk.Skip(2);  // reserved
  const std::uint16_t type = walk.Word();
  const std::size_t count = walk.Word();
  if (!walk.Sound() || type != kIconGroupType || count == 0 ||
      count > (group.size() - 6) / kGroupEntrySize) {
    return std::nullopt;
  }
  std::optional<std::uint16_t> best;
  int bestDistance = 0;
  int bestBits = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = group.data() + 6 + i * kGroupEntrySize;
    // A width byte of 0 stands for 256 pixels.
    const int side = entry[0] == 0 ? 256 : entry[0];
    const int bits = entry[6] | entry[7] << 8;
    const std::uint16_t id = static_cast<std::uint16_t>(entry[12] | entry[13] << 8);
    const int distance = std::abs(side - width);
    // For width 32 and entries of 16, 32 and 48, the 32 wins at distance 0. Of two 32s, the one
    // with more bits wins. A full tie keeps the earlier entry.
    if (!best || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
      best = id;
      bestDistance = distance;
      bestBits = bits;
    }
  }
  return best;
}

bool IconImageWhole(std::span<const std::uint8_t> image) {
  ResourceWalk walk(image.data(), image.size());
  const std::uint32_t headerSize = walk.DoubleWord();
  const auto width = static_cast<std::int32_t>(walk.DoubleWord());
  // The height counts the colour bits and the mask: twice the icon's.
  const auto height = static_cast<std::int32_t>(walk.DoubleWord());
  const std::uint16_t planes = walk.Word();
  const std::uint16_t bits = walk.Word();
  const std::uint32_t compression = walk.DoubleWord();
  walk.Skip(12);  // image size, resolution
  const std::uint32_t coloursUsed = walk.DoubleWord();
  if (!walk.Sound() || headerSize != kInfoHeaderSize || width < 1 || width > kLargestSide ||
      height < 2 || height > 2 * kLargestSide || height % 2 != 0 || planes != 1 ||
      compression != 0) {
    return false;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  const std::uint32_t palette = bits <= 8 ? 1u << bits : 0;
  if (coloursUsed > (bits <= 8 ? palette : 256)) return false;
  const std::uint64_t colours = coloursUsed != 0 ? coloursUsed : palette;
  const std::uint64_t rows = static_cast<std::uint64_t>(height) / 2;
  // A 32-pixel, 32-bit icon of height 64 needs 40 + 0 + 4096 + 128 = 4264 bytes: header, no colour
  // table, colour rows, then mask rows.
  const std::uint64_t needed =
      headerSize + 4 * colours + RowBytes(width, bits, rows) + RowBytes(width, 1, rows);
  return needed <= image.size();
}
