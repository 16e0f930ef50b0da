// The check a language module's menu passes before the system loads it: nesting and item
// count within their limits, plain and extended templates read alike, items the system
// would take for handles or leave to the program to draw refused, and the program's
// commands found only where it looks for them.

#include "language/menu_template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kPopup = 0x10, kEnd = 0x80;

class MenuBytes {
 public:
  explicit MenuBytes(bool extended = false) : m_extended(extended) {
    Words({extended, static_cast<std::uint16_t>(extended ? 4 : 0)});
    if (extended) Words({0, 0});  // the help id before the first item
  }
  // A plain template's item.
  MenuBytes& Item(std::uint16_t flags, std::uint16_t id, std::u16string_view text = u"x") {
    Words({flags});
    if (!(flags & kPopup)) Words({id});
    return Text(text);
  }
  // An extended template's item: its type, id and closing word (popup 1, last 0x80).
  MenuBytes& ExtendedItem(std::uint32_t type, std::uint32_t id, std::uint16_t closing) {
    Align();
    Words({static_cast<std::uint16_t>(type), static_cast<std::uint16_t>(type >> 16), 0, 0,
           static_cast<std::uint16_t>(id), static_cast<std::uint16_t>(id >> 16), closing});
    Text(u"x");
    if (closing & 1) {
      Align();
      Words({0, 0});
    }
    return *this;
  }
  std::optional<std::vector<MenuItem>> Read() const {
    return ReadMenuTemplate(m_bytes.data(), m_bytes.size());
  }

 private:
  void Words(std::initializer_list<std::uint16_t> words) {
    for (const std::uint16_t word : words) {
      m_bytes.push_back(static_cast<std::uint8_t>(word));
      m_bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
  }
  MenuBytes& Text(std::u16string_view text) {
    for (const char16_t unit : text) Words({unit});
    Words({0});
    return *this;
  }
  void Align() {
    while (m_bytes.size() % 4) m_bytes.push_back(0);
  }

  bool m_extended;
  Bytes m_bytes;
};

// `popups` popups, each the only item of the one before, around one command.
MenuBytes Nested(int popups) {
  MenuBytes menu;
  for (int i = 0; i < popups; ++i) menu.Item(kPopup | kEnd, 0);
  return menu.Item(kEnd, 1);
}

// One popup holding `commands` commands.
MenuBytes Wide(int commands) {
  MenuBytes menu;
  menu.Item(kPopup | kEnd, 0);
  for (int i = 1; i <= commands; ++i)
    menu.Item(i == commands ? kEnd : 0, static_cast<std::uint16_t>(i));
  return menu;
}

TEST(MenuTemplate, LimitsKindsAndWhereCommandsAreFound) {
  EXPECT_TRUE(Nested(kMenuDepthLimit - 1).Read());
  EXPECT_FALSE(Nested(kMenuDepthLimit).Read());
  EXPECT_TRUE(Wide(kMenuItemLimit - 1).Read());
  EXPECT_FALSE(Wide(kMenuItemLimit).Read());
  EXPECT_FALSE(MenuBytes().Item(kEnd | 0x04, 1).Read()) << "a bitmap item";
  EXPECT_FALSE(MenuBytes().Item(kEnd | 0x100, 1).Read()) << "an item the owner draws";
  EXPECT_FALSE(MenuBytes().Item(0, 1).Read()) << "a level that never ends";

  const std::uint32_t commands[] = {7, 0x12345678};
  const auto extended = MenuBytes(true)
                            .ExtendedItem(0, 0, 0x81)
                            .ExtendedItem(0x800, 0, 0)  // a separator
                            .ExtendedItem(0, 7, 0)
                            .ExtendedItem(0, 0x12345678, 0x80)
                            .Read();
  ASSERT_TRUE(extended);
  EXPECT_TRUE(FirstPopupOffers(*extended, commands));
  EXPECT_FALSE(MenuBytes(true).ExtendedItem(0x04, 1, 0x80).Read()) << "an extended bitmap item";

  const std::uint32_t one[] = {1};
  EXPECT_TRUE(FirstPopupOffers(*Nested(1).Read(), one));
  EXPECT_FALSE(FirstPopupOffers(*Nested(2).Read(), one)) << "only in a popup within the popup";
  EXPECT_FALSE(FirstPopupOffers(*Nested(0).Read(), one)) << "a command, not a popup, first";
  const auto twice = MenuBytes().Item(kPopup | kEnd, 0).Item(0, 1).Item(kEnd, 1).Read();
  EXPECT_FALSE(FirstPopupOffers(*twice, one)) << "offered twice";
}

}  // namespace
