// The checks a language module's dialog templates pass before the system reads them: the
// program's own three, as the resource compiler writes them, are whole and can be driven
// by the program; templates cut short, or miscounted, and garbage, are not whole; whole
// ones the program cannot drive are refused. Each template is checked from a buffer of
// exactly its size, so a sanitizer build also catches any read past it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "language/dialog_needs.h"
#include "language/dialog_template.h"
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

std::optional<DialogLayout> Read(const Bytes& bytes) {
  // A buffer of its own, so nothing lies beyond its last byte.
  const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size() ? bytes.size() : 1]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  return ReadDialogTemplate(exact.get(), bytes.size());
}

bool Whole(const Bytes& bytes) {
  return Read(bytes).has_value();
}

void Put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(Bytes& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutText(Bytes& bytes, const std::string& text) {
  for (const char c : text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), 0});
  bytes.insert(bytes.end(), {0, 0});
}

void PutRectangle(Bytes& bytes, std::int16_t x, std::int16_t y, std::int16_t width,
                  std::int16_t height) {
  Put32(bytes, static_cast<std::uint16_t>(x) | static_cast<std::uint32_t>(y) << 16);
  Put32(bytes, static_cast<std::uint16_t>(width) | static_cast<std::uint32_t>(height) << 16);
}

// An extended template with `layout`'s window and controls: no menu, title or texts; a
// font when the style asks for one.
Bytes Template(const DialogLayout& layout) {
  Bytes bytes;
  Put32(bytes, 0xFFFF0001);
  Put32(bytes, 0);  // help id
  Put32(bytes, layout.exStyle);
  Put32(bytes, layout.style);
  bytes.insert(bytes.end(), {static_cast<std::uint8_t>(layout.controls.size()), 0});
  PutRectangle(bytes, 0, 0, layout.width, layout.height);
  PutText(bytes, "");  // menu
  PutText(bytes, layout.windowClass);
  PutText(bytes, "");         // title
  if (layout.style & 0x40) {  // DS_SETFONT: size, weight, italic, character set, face
    Put32(bytes, 8);
    bytes.insert(bytes.end(), {0, 0});
    PutText(bytes, "F");
  }
  for (const DialogControl& control : layout.controls) {
    bytes.resize((bytes.size() + 3) / 4 * 4);
    Put32(bytes, 0);  // help id
    Put32(bytes, control.exStyle);
    Put32(bytes, control.style);
    PutRectangle(bytes, control.x, control.y, control.width, control.height);
    Put32(bytes, control.id);
    PutText(bytes, control.windowClass);
    PutText(bytes, "");
    bytes.insert(bytes.end(), {0, 0});  // no creation data
  }
  return bytes;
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

// Whole templates that each miss one thing the program needs, made from its own: every one
// is refused, so the program's own template takes its place. The own ones pass, as read
// and as written again from what was read.
TEST_F(DialogTemplate, OnlyTemplatesTheProgramCanDrivePass) {
  using Change = std::function<void(DialogLayout&)>;
  // The control `id` of a layout.
  const auto control = [](DialogLayout& layout, std::uint32_t id) -> DialogControl& {
    return *std::find_if(layout.controls.begin(), layout.controls.end(),
                         [id](const DialogControl& c) { return c.id == id; });
  };
  const auto start = [&](DialogLayout& layout) -> DialogControl& {
    return control(layout, ID_START_STOP);
  };
  const struct {
    const char* name;
    int id;
    Change change;
  } refused[] = {
      {"a Button-class panel", IDD_MAIN, [](DialogLayout& d) { d.windowClass = "Button"; }},
      {"a panel of the dialog class", IDD_MAIN, [](DialogLayout& d) { d.windowClass = ""; }},
      {"an About box of the panel's class", IDD_ABOUT,
       [](DialogLayout& d) { d.windowClass = kPanelClassName; }},
      {"an About box as a child window", IDD_ABOUT, [](DialogLayout& d) { d.style |= 0x40000000; }},
      {"a disabled panel", IDD_MAIN, [](DialogLayout& d) { d.style |= 0x08000000; }},
      {"a layered panel", IDD_MAIN, [](DialogLayout& d) { d.exStyle |= 0x00080000; }},
      {"every control id -1", IDD_MAIN,
       [](DialogLayout& d) {
         for (DialogControl& c : d.controls) c.id = 0xFFFFFFFF;
       }},
      {"the item count cut to 3", IDD_MAIN, [](DialogLayout& d) { d.controls.resize(3); }},
      {"the memory field twice", IDD_MAIN,
       [&](DialogLayout& d) { d.controls.push_back(control(d, IDC_MEM_TO_TEST)); }},
      {"no progress bar", IDD_COMPACT_MEMORY,
       [&](DialogLayout& d) { control(d, IDC_PROGRESS).id = 0xFFFFFFFF; }},
      {"Start/Stop an edit field", IDD_MAIN,
       [&](DialogLayout& d) { start(d).windowClass = "Edit"; }},
      {"Start/Stop a label", IDD_MAIN, [&](DialogLayout& d) { start(d).windowClass = "Static"; }},
      {"Start/Stop a group box", IDD_MAIN, [&](DialogLayout& d) { start(d).style |= 0x07; }},
      {"the memory field a drop list", IDD_MAIN,
       [&](DialogLayout& d) { control(d, IDC_MEM_TO_TEST).windowClass = "ComboBox"; }},
      {"the method list an edit field", IDD_MAIN,
       [&](DialogLayout& d) { control(d, IDC_METHOD_LIST).windowClass = "Edit"; }},
      {"Log testing a push button", IDD_MAIN,
       [&](DialogLayout& d) { control(d, IDC_LOG_TESTING).style &= ~0x0Fu; }},
      {"About's OK a label", IDD_ABOUT,
       [&](DialogLayout& d) { control(d, 1).windowClass = "Static"; }},
      {"controls of 0 x 0", IDD_MAIN,
       [](DialogLayout& d) {
         for (DialogControl& c : d.controls) c.width = c.height = 0;
       }},
      {"Start/Stop below the panel", IDD_MAIN, [](DialogLayout& d) { d.height = 200; }},
      {"Start/Stop left of the panel", IDD_MAIN, [&](DialogLayout& d) { start(d).x = -60; }},
      {"Start/Stop hidden", IDD_MAIN, [&](DialogLayout& d) { start(d).style &= ~0x10000000u; }},
      {"Start/Stop disabled", IDD_MAIN, [&](DialogLayout& d) { start(d).style |= 0x08000000; }},
      {"Start/Stop a window of its own", IDD_MAIN,
       [&](DialogLayout& d) { start(d).style &= ~0x40000000u; }},
  };
  for (const int id : {IDD_ABOUT, IDD_MAIN, IDD_COMPACT_MEMORY}) {
    const std::optional<DialogLayout> layout = Read(own.at(id));
    ASSERT_TRUE(layout) << id;
    EXPECT_TRUE(ProgramCanDrive(id, *layout)) << id;
    EXPECT_TRUE(ProgramCanDrive(id, *Read(Template(*layout)))) << id << " written again";
  }
  for (const auto& [name, id, change] : refused) {
    DialogLayout layout = *Read(own.at(id));
    change(layout);
    const std::optional<DialogLayout> read = Read(Template(layout));
    ASSERT_TRUE(read) << name;
    EXPECT_FALSE(ProgramCanDrive(id, *read)) << name;
  }
}

}  // namespace
