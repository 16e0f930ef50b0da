#include "resources/dialog_template.h"

namespace {

constexpr std::uint32_t kSetFontStyle = 0x40;      // DS_SETFONT
constexpr std::uint16_t kSystemFontSize = 0x7FFF;  // read differently by different systems
constexpr std::uint16_t kOrdinalMark = 0xFFFF;
constexpr std::uint32_t kExtendedSignature = 0xFFFF0001;  // version 1, then 0xFFFF
constexpr std::size_t kItemSize = 18;
constexpr std::size_t kExtendedItemSize = 24;

// Reads little-endian fields in order; once a read would pass the end, every later one
// fails too.
class Walk {
 public:
  Walk(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool Skip(std::size_t bytes) {
    if (!m_sound || bytes > m_size - m_offset) return m_sound = false;
    m_offset += bytes;
    return true;
  }
  std::uint16_t Word() {
    const std::size_t at = m_offset;
    if (!Skip(2)) return 0;
    return static_cast<std::uint16_t>(m_data[at] | m_data[at + 1] << 8);
  }
  std::uint32_t DoubleWord() {
    const std::uint32_t low = Word();
    return low | static_cast<std::uint32_t>(Word()) << 16;
  }
  // A UTF-16 text up to and including its terminating NUL.
  bool Text() {
    while (m_sound && Word() != 0) {
    }
    return m_sound;
  }
  // A name given either as an ordinal (0xFFFF and a number) or as a text; a lone NUL
  // is none.
  bool NameOrOrdinal() {
    const std::size_t at = m_offset;
    const std::uint16_t first = Word();
    if (!m_sound) return false;
    if (first == kOrdinalMark) return Skip(2);
    m_offset = at;
    return Text();
  }
  bool AlignToDoubleWord() { return Skip((4 - m_offset % 4) % 4); }
  bool Sound() const { return m_sound; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_offset = 0;
  bool m_sound = true;
};

// One item: the fixed part, the class, the text, then the creation data after its byte count.
bool Item(Walk& walk, bool extended) {
  return walk.AlignToDoubleWord() && walk.Skip(extended ? kExtendedItemSize : kItemSize) &&
         walk.NameOrOrdinal() && walk.NameOrOrdinal() && walk.Skip(walk.Word());
}

}  // namespace

bool IsWholeDialogTemplate(const std::uint8_t* data, std::size_t size) {
  Walk walk(data, size);
  // An extended template opens with its version 1 and the mark; anything else is the
  // plain template's style.
  const std::uint32_t first = walk.DoubleWord();
  const bool extended = first == kExtendedSignature;
  std::uint32_t style = first;
  if (extended) {
    walk.Skip(8);  // help id, extended style
    style = walk.DoubleWord();
  } else {
    walk.Skip(4);  // extended style
  }
  const std::uint16_t items = walk.Word();
  walk.Skip(8);  // x, y, width, height
  // The menu, the window class, the title.
  if (!walk.NameOrOrdinal() || !walk.NameOrOrdinal() || !walk.Text()) return false;
  if (style & kSetFontStyle) {
    if (walk.Word() == kSystemFontSize) return false;
    if (extended) walk.Skip(4);  // weight, italic, character set
    if (!walk.Text()) return false;
  }
  for (std::uint32_t i = 0; i < items; ++i) {
    if (!Item(walk, extended)) return false;
  }
  return walk.Sound();
}
