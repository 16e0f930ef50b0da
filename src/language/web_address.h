#pragma once
// The About box's link target comes from the language module. Opened as it comes, any
// text the system can open would do, a program beside the module included; only a web
// address is opened, and only as one.
//
// Threadsafety: none needed; a pure function.

#include <string_view>

// Whether `text` is an http:// or https:// address (the scheme in any case) with a host
// after it, made only of printable ASCII without spaces or quotes, so that it reaches
// the web browser as one whole address.
bool IsWebAddress(std::string_view text);
