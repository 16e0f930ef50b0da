// The check a language module's dialog templates pass before the system reads them: the
// program's own three, as the resource compiler writes them, pass; templates cut short,
// or miscounted, and garbage, do not. Each template is checked from a buffer
// of exactly its size, so a sanitizer build also catches any read past it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "resources/dialog_template.h"
#include "resources/resource_ids.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Read(const Bytes& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, width);
  return value;
}

// The dialog templates of a compiled resource file, by number: each entry there is its
// data size, its header size, its type and name (here both numbers), then its data.
std::map<std::uint32_t, Bytes> DialogTemplates(const char* path) {
  std::ifstream file(path, std::ios::binary);
  const Bytes res{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::map<std::uint32_t, Bytes> templates;
  for (std::size_t at = 0; at + 16 <= res.size();) {
    const std::uint32_t dataSize = Read(res, at, 4);
    const std::uint32_t headerSize = Read(res, at + 4, 4);
    const bool numbered = Read(res, at + 8, 2) == 0xFFFF && Read(res, at + 12, 2) == 0xFFFF;
    if (numbered && Read(res, at + 10, 2) == 5) {
      const auto data = res.begin() + static_cast<std::ptrdiff_t>(at + headerSize);
      templates[Read(res, at + 14, 2)] = Bytes(data, data + dataSize);
    }
    at = (at + headerSize + dataSize + 3) / 4 * 4;
  }
  return templates;
}

bool Whole(const Bytes& bytes) {
  // A buffer of its own, so nothing lies beyond its last byte.
  const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size() ? bytes.size() : 1]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  return IsWholeDialogTemplate(exact.get(), bytes.size());
}

void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

class DialogTemplate : public ::testing::Test {
 protected:
  const std::map<std::uint32_t, Bytes> own = DialogTemplates(SIEVELINE_UI_RES);
};

TEST_F(DialogTemplate, TheProgramsOwnAreWholeAndNoneOfTheirCutsIs) {
  ASSERT_EQ(own.size(), 3u);
  for (const int id : {IDD_ABOUT, IDD_MAIN, IDD_COMPACT_MEMORY}) {
    ASSERT_TRUE(own.contains(id)) << id;
    const Bytes& whole = own.at(id);
    EXPECT_TRUE(Whole(whole)) << id;
    for (std::size_t size = 0; size < whole.size(); ++size) {
      EXPECT_FALSE(Whole(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))))
          << id << " cut to " << size << " bytes";
    }
  }
}

TEST_F(DialogTemplate, MiscountedOrGarbageTemplatesAreNot) {
  const Bytes& panel = own.at(IDD_MAIN);
  // The panel's template is an extended one: its item count follows version, mark,
  // help id, extended style and style.
  ASSERT_EQ(Read(panel, 0, 4), 0xFFFF0001u);
  Bytes miscounted = panel;
  Put16(miscounted, 16, 0xFFFF);
  EXPECT_FALSE(Whole(miscounted));
  Put16(miscounted, 16, static_cast<std::uint16_t>(Read(panel, 16, 2) + 1));
  EXPECT_FALSE(Whole(miscounted));

  // Fixed pseudo-random bytes, as a damaged download would hold.
  Bytes garbage(panel.size());
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : garbage) {
    state = state * 1103515245 + 12345;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  EXPECT_FALSE(Whole(garbage));
  EXPECT_FALSE(Whole(Bytes(panel.size(), 0xFF)));
  EXPECT_FALSE(Whole({}));
}

TEST_F(DialogTemplate, APlainTemplateIsWalkedToo) {
  // Style DS_SETFONT, one item; no menu, no class, title "A", font 8 "B"; then the item,
  // on a four-byte boundary already: a button (class ordinal 0x80), text "C", no creation data.
  Bytes plain = {0x40, 0,    0,    0,    0,   0, 0, 0, 1, 0, 0,   0, 0, 0, 0, 0, 0, 0,  // header
                 0,    0,    0,    0,    'A', 0, 0, 0, 8, 0, 'B', 0, 0, 0,  // names, font
                 0,    0,    0,    0x50, 0,   0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 1, 0,  // item
                 0xFF, 0xFF, 0x80, 0,    'C', 0, 0, 0, 0, 0};
  EXPECT_TRUE(Whole(plain));
  // Creation data said to follow, and missing.
  Put16(plain, plain.size() - 2, 4);
  EXPECT_FALSE(Whole(plain));
  // The font's size that systems read in different ways.
  Put16(plain, plain.size() - 2, 0);
  Put16(plain, 26, 0x7FFF);
  EXPECT_FALSE(Whole(plain));
}

}  // namespace
