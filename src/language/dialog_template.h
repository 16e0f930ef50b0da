#pragma once
// Dialog templates as a language module carries them, read before the system's dialog
// parser sees them: a module is a file from anywhere, and that parser trusts every count,
// string and offset in the bytes it is given.
//
// Threadsafety: none needed; pure functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A window class as a template names it: a text, or a number ("#130"), where the numbers
// of the system's own controls read as their names ("Button", "Edit", "Static",
// "ListBox", "ScrollBar", "ComboBox"); empty for none. Characters beyond ASCII read as '?'.
using TemplateClassName = std::string;

// One control of a template, with its rectangle in dialog units.
struct DialogControl {
  std::uint32_t id;  // a plain template's 16 bits, or an extended one's 32
  TemplateClassName windowClass;
  std::uint32_t style, exStyle;
  std::int16_t x, y, width, height;
};

// What a template asks of the window the system makes from it.
struct DialogLayout {
  std::uint32_t style, exStyle;
  std::int16_t width, height;  // in dialog units
  TemplateClassName windowClass;
  std::vector<DialogControl> controls;
};

// The layout of the `size` bytes at `data` when they hold one whole dialog template that
// the system can read without going past them: the plain or the extended header; the
// menu, class and title, each a name or an ordinal, ended within the bytes; the font when
// the style asks for one; then exactly as many items as the header counts, each starting
// on the next four-byte boundary, with its class, text and creation data within the
// bytes. Nothing when they do not. The boundaries are counted from `data`, so the template
// must lie at a four-byte aligned address for the system to find its items where this
// walk found them.
std::optional<DialogLayout> ReadDialogTemplate(const std::uint8_t* data, std::size_t size);
