#pragma once
// Dialog templates as a language module carries them, checked before the system's dialog
// parser sees them: a module is a file from anywhere, and that parser trusts every count,
// string and offset in the bytes it is given.
//
// Threadsafety: none needed; pure functions.

#include <cstddef>
#include <cstdint>

// True when the `size` bytes at `data` hold one whole dialog template that the system can
// read without going past them: the plain or the extended header; the menu, class and
// title, each a name or an ordinal, ended within the bytes; the font when the style asks
// for one; then exactly as many items as the header counts, each starting on the next
// four-byte boundary, with its class, text and creation data within the bytes. The
// boundaries are counted from `data`, so the template must lie at a four-byte aligned
// address for the system to find its items where this walk found them.
bool IsWholeDialogTemplate(const std::uint8_t* data, std::size_t size);
