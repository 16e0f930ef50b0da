#pragma once
// How a text from outside the program is shown (a name the system or a sensor monitor
// gave, a text of a saved file, a value the user typed): UTF-8 stays as it is, but the
// control characters a terminal obeys (C0, DEL and C1, U+009B among them) and each byte
// that is no part of a well-formed UTF-8 character are escaped, so that neither a
// terminal, nor a page, nor a reader of the JSON ever meets them raw. One rule for every
// line printed and for the JSON.
//
// Threadsafety: pure functions, any thread.

#include <cstddef>
#include <string>
#include <string_view>

// The length of the well-formed UTF-8 sequence that starts `text` (a byte from 0x80 on
// first), or 0: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text);

// `text` as a reader meant it, its control characters as "\u009b" and its stray bytes as
// "\ufffd" ("DIMM\u001b[2J"); quotes and backslashes as they are.
std::string ShownText(std::string_view text);

// The first `most` bytes of `text` at most, cut at a character's start, shown as
// ShownText does, with "..." where it was cut: what a message quotes of a value.
std::string ShownPrefix(std::string_view text, std::size_t most);

// `text` inside a JSON string: escaped as ShownText does, and quotes and backslashes as
// JSON needs them.
std::string JsonEscaped(std::string_view text);
