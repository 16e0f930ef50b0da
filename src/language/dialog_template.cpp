#include "language/dialog_template.h"

#include <iterator>
#include <utility>

#include "language/resource_walk.h"

namespace {

constexpr std::uint32_t kSetFontStyle = 0x40;      // DS_SETFONT
constexpr std::uint16_t kSystemFontSize = 0x7FFF;  // read differently by different systems
constexpr std::uint16_t kOrdinalMark = 0xFFFF;
constexpr std::uint32_t kExtendedSignature = 0xFFFF0001;  // version 1, then 0xFFFF
// The system's own control classes, by the numbers a template may give instead of names.
constexpr std::size_t kFirstSystemClass = 0x80;
constexpr const char* kSystemClasses[] = {"Button",  "Edit",      "Static",
                                          "ListBox", "ScrollBar", "ComboBox"};

// A name given either as an ordinal (0xFFFF and a number) or as a text; a lone NUL is
// none.
TemplateClassName Name(ResourceWalk& walk) {
  if (walk.PeekWord() != kOrdinalMark) return walk.Text();
  walk.Word();
  const std::size_t number = walk.Word();
  if (number >= kFirstSystemClass && number - kFirstSystemClass < std::size(kSystemClasses)) {
    return kSystemClasses[number - kFirstSystemClass];
  }
  return "#" + std::to_string(number);
}

// One item: the fixed part, the class, the text, then the creation data after its byte
// count.
DialogControl Item(ResourceWalk& walk, bool extended) {
  DialogControl control{};
  walk.AlignToDoubleWord();
  if (extended) walk.Skip(4);  // help id
  control.style = walk.DoubleWord();
  control.exStyle = walk.DoubleWord();
  if (extended) std::swap(control.style, control.exStyle);
  control.x = walk.SignedWord();
  control.y = walk.SignedWord();
  control.width = walk.SignedWord();
  control.height = walk.SignedWord();
  control.id = extended ? walk.DoubleWord() : walk.Word();
  control.windowClass = Name(walk);
  Name(walk);  // the text
  walk.Skip(walk.Word());
  return control;
}

}  // namespace

std::optional<DialogLayout> ReadDialogTemplate(const std::uint8_t* data, std::size_t size) {
  ResourceWalk walk(data, size);
  DialogLayout layout{};
  // An extended template opens with its version 1 and the mark, the help id, the extended
  // style and the style; a plain one with the style and the extended style.
  const std::uint32_t first = walk.DoubleWord();
  const bool extended = first == kExtendedSignature;
  if (extended) {
    walk.Skip(4);  // help id
    layout.exStyle = walk.DoubleWord();
    layout.style = walk.DoubleWord();
  } else {
    layout.style = first;
    layout.exStyle = walk.DoubleWord();
  }
  const std::uint16_t items = walk.Word();
  walk.Skip(4);  // x, y: the program places its dialogs itself
  layout.width = walk.SignedWord();
  layout.height = walk.SignedWord();
  Name(walk);  // the menu
  layout.windowClass = Name(walk);
  walk.Text();  // the title
  if (layout.style & kSetFontStyle) {
    if (walk.Word() == kSystemFontSize) return std::nullopt;
    if (extended) walk.Skip(4);  // weight, italic, character set
    walk.Text();
  }
  for (std::uint32_t i = 0; i < items && walk.Sound(); ++i) {
    layout.controls.push_back(Item(walk, extended));
  }
  if (!walk.Sound()) return std::nullopt;
  return layout;
}
