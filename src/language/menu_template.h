#pragma once
// Menu templates as a language module carries them, read before the system's menu loader
// sees them: that loader follows a template's nesting and texts wherever they lead.
//
// Threadsafety: none needed; pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One item of a menu: a command with its id, or a popup with its own items.
struct MenuItem {
  std::uint32_t id = 0;  // a plain template's 16 bits, or an extended one's 32; 0 for popups
  bool popup = false;
  std::vector<MenuItem> items;  // a popup's
};

// The nesting and the number of items a template may have: far beyond any menu the
// program shows, far below what would exhaust the system.
inline constexpr std::size_t kMenuDepthLimit = 8;
inline constexpr std::size_t kMenuItemLimit = 256;

// The items of the `size` bytes at `data` when they hold one whole menu template, plain
// or extended, that the system can read without going past them: every level ended by
// its last item, texts ended within the bytes, popups nested no deeper than
// kMenuDepthLimit, no more than kMenuItemLimit items in all, and only text and separator
// items (no bitmaps or items the owner draws). Nothing when they do not. Like a dialog
// template, an extended one must lie at a four-byte aligned address for the system to
// find its items where this walk found them.
std::optional<std::vector<MenuItem>> ReadMenuTemplate(const std::uint8_t* data, std::size_t size);

// Whether the first item of `menu` is a popup holding each of `commands` exactly once as
// a command item, where the program finds them when it opens the popup.
bool FirstPopupOffers(const std::vector<MenuItem>& menu, std::span<const std::uint32_t> commands);
