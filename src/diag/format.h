#pragma once
// printf-style formatting with the program's own "%p": the argument is an unsigned 64-bit
// value (an address or a word of memory, passed as std::uint64_t) written as 16
// upper-case hexadecimal digits, the same on every platform.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// Formats into buffer, at most size - 1 characters and a terminator; output that does
// not fit is cut. Returns the number of characters written.
std::size_t FormatV(char* buffer, std::size_t size, const char* format, va_list arguments);

// The whole formatted text, however long.
std::string Format(const char* format, ...);

// Whether two format texts take the same arguments in the same way: the same conversion
// specifications ("%s", "%08lx", "%1.f", ...), flags, widths and all, in the same order.
// "%%" is text, not a conversion. A text from a language module is formatted only when it
// matches the program's own text this way.
bool SameConversions(std::string_view format, std::string_view other);
