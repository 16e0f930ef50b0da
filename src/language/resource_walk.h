#pragma once
// Reads the little-endian fields of a resource in order, never past its end: once a read
// would pass the end, it and every later one fail, so a walk checks once, at its end,
// whether everything it read was there.
//
// Threadsafety: one walk per thread.

#include <cstddef>
#include <cstdint>
#include <string>

class ResourceWalk {
 public:
  ResourceWalk(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  bool Skip(std::size_t bytes) {
    if (!m_sound || bytes > m_size - m_offset) return m_sound = false;
    m_offset += bytes;
    return true;
  }
  // The next word without reading past it; 0 at the end.
  std::uint16_t PeekWord() const {
    if (!m_sound || m_size - m_offset < 2) return 0;
    return static_cast<std::uint16_t>(m_data[m_offset] | m_data[m_offset + 1] << 8);
  }
  std::uint16_t Word() {
    const std::uint16_t word = PeekWord();
    Skip(2);
    return word;
  }
  std::int16_t SignedWord() { return static_cast<std::int16_t>(Word()); }
  std::uint32_t DoubleWord() {
    const std::uint32_t low = Word();
    return low | static_cast<std::uint32_t>(Word()) << 16;
  }
  // A UTF-16 text up to and including its terminating NUL; characters beyond ASCII read
  // as '?'.
  std::string Text() {
    std::string text;
    for (std::uint16_t unit = Word(); m_sound && unit != 0; unit = Word()) {
      text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
  }
  // Boundaries are counted from the start of the resource.
  bool AlignToDoubleWord() { return Skip((4 - m_offset % 4) % 4); }
  bool Sound() const { return m_sound; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_offset = 0;
  bool m_sound = true;
};
