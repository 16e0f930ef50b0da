#pragma once
// Text between the program and the system on Windows: the program holds every path and
// argument as UTF-8 and hands the system its UTF-16 form, so that a name reaches the
// file system as it was given, never with a look-alike from the ANSI code page.
//
// Threadsafety: any thread.

#include <string>
#include <string_view>

namespace platform {

// Empty when `text` is not well-formed UTF-8: a file must not be named by a guess.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace platform
