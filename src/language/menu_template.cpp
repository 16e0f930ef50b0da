#include "language/menu_template.h"

#include <algorithm>

#include "language/resource_walk.h"

namespace {

constexpr std::uint16_t kPlainVersion = 0;
constexpr std::uint16_t kExtendedVersion = 1;

// A plain item's flags: grayed, disabled, checked, popup, the two breaks, the level's
// end, separator and help. Bitmaps (4) and items the owner draws (0x100) would have the system take
// the text for a handle or leave the drawing to the program.
constexpr std::uint16_t kPlainPopup = 0x10;
constexpr std::uint16_t kPlainEnd = 0x80;
constexpr std::uint16_t kPlainFlags =
    0x01 | 0x02 | 0x08 | kPlainPopup | 0x20 | 0x40 | kPlainEnd | 0x800 | 0x4000;
// An extended item's type: text, the breaks, radio check, separator, right order and
// right justification; and its closing word: a popup, the level's end.
constexpr std::uint32_t kExtendedTypes = 0x20 | 0x40 | 0x200 | 0x800 | 0x2000 | 0x4000;
constexpr std::uint16_t kExtendedPopup = 0x01;
constexpr std::uint16_t kExtendedEnd = 0x80;

class MenuWalk {
 public:
  MenuWalk(const std::uint8_t* data, std::size_t size, bool extended)
      : m_walk(data, size), m_extended(extended) {}

  ResourceWalk& Walk() { return m_walk; }

  // The items of one level, up to and including the one that ends it; false when the
  // level is not whole or breaks a limit.
  bool Level(std::size_t depth, std::vector<MenuItem>& items) {
    if (depth > kMenuDepthLimit) return false;
    for (;;) {
      if (++m_count > kMenuItemLimit) return false;
      MenuItem item;
      bool last = false;
      if (!(m_extended ? ExtendedItem(item, last) : PlainItem(item, last))) return false;
      if (item.popup && !Level(depth + 1, item.items)) return false;
      items.push_back(std::move(item));
      if (last) return true;
    }
  }

 private:
  bool PlainItem(MenuItem& item, bool& last) {
    const std::uint16_t flags = m_walk.Word();
    if (flags & ~kPlainFlags) return false;
    item.popup = flags & kPlainPopup;
    if (!item.popup) item.id = m_walk.Word();
    m_walk.Text();
    last = flags & kPlainEnd;
    return m_walk.Sound();
  }

  bool ExtendedItem(MenuItem& item, bool& last) {
    m_walk.AlignToDoubleWord();
    const std::uint32_t type = m_walk.DoubleWord();
    m_walk.Skip(4);  // state
    item.id = m_walk.DoubleWord();
    const std::uint16_t closing = m_walk.Word();
    m_walk.Text();
    if (type & ~kExtendedTypes || closing & ~(kExtendedPopup | kExtendedEnd)) return false;
    item.popup = closing & kExtendedPopup;
    if (item.popup) {
      item.id = 0;
      m_walk.AlignToDoubleWord();
      m_walk.Skip(4);  // help id
    }
    last = closing & kExtendedEnd;
    return m_walk.Sound();
  }

  ResourceWalk m_walk;
  const bool m_extended;
  std::size_t m_count = 0;
};

}  // namespace

std::optional<std::vector<MenuItem>> ReadMenuTemplate(const std::uint8_t* data, std::size_t size) {
  ResourceWalk header(data, size);
  const std::uint16_t version = header.Word();
  const std::uint16_t offset = header.Word();
  if (!header.Sound() || (version != kPlainVersion && version != kExtendedVersion)) {
    return std::nullopt;
  }
  MenuWalk walk(data, size, version == kExtendedVersion);
  // The header's second word is the bytes between it and the first item.
  walk.Walk().Skip(4);
  walk.Walk().Skip(offset);
  std::vector<MenuItem> menu;
  if (!walk.Level(1, menu)) return std::nullopt;
  return menu;
}

bool FirstPopupOffers(const std::vector<MenuItem>& menu, std::span<const std::uint32_t> commands) {
  if (menu.empty() || !menu.front().popup) return false;
  const std::vector<MenuItem>& popup = menu.front().items;
  return std::all_of(commands.begin(), commands.end(), [&](std::uint32_t command) {
    return std::count_if(popup.begin(), popup.end(), [&](const MenuItem& item) {
             return !item.popup && item.id == command;
           }) == 1;
  });
}
