#pragma once
// Icons as a language module carries them: a group resource listing the images of one
// icon, each image a resource of its own. The system's icon loader trusts the group's
// count and each image's header and reads as far as they say; these checks come first.
//
// Threadsafety: none needed; pure functions.

#include <cstdint>
#include <optional>
#include <span>

// The number of the image in icon group `group` whose width is nearest `width` (the
// deepest colour among equals), when the group is whole: its header, and as many entries
// as it counts.
std::optional<std::uint16_t> PickIconImage(std::span<const std::uint8_t> group, int width);

// Whether `image` holds one whole icon image the system can read without going past it:
// a device-independent bitmap of 1 to 256 pixels a side with its colour table, its colour
// bits and its mask. Other image kinds are not taken from a module.
bool IconImageWhole(std::span<const std::uint8_t> image);
