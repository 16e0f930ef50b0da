#pragma once
// Names for a program's own temporary files that no one can foresee, so that no one can
// put a file or a link there first: a neighbour who can write in the folder cannot make
// the program write through what it placed.
//
// Threadsafety: any thread.

#include <string>

namespace platform {

// `path` with a dot, 16 random hexadecimal digits and ".tmp" added
// ("r.json.5f0c9a1e3b7d2468.tmp"); of a long file name, only the first 200 bytes are kept
// (whole UTF-8 characters), so the name fits wherever `path` does. Empty when the system
// has no random bytes to give.
std::string UnforeseeableName(const std::string& path);

}  // namespace platform
