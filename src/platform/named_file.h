#pragma once
// A file the user names for the program to read (a saved run's JSON): read whole only
// when it is a regular file and at most a stated size. The check is made on the opened
// file itself, and the open never waits, so a folder, a FIFO, a device or a pipe is
// refused without a byte read and a file cannot be swapped for one between check and read.
//
// Threadsafety: any thread.

#include <cstddef>
#include <string>

namespace platform {

enum class NamedFileRead { Read, Unreadable, NotRegular, TooLarge };

// The bytes of the regular file at `path` into `content` when it holds at most `limit`;
// else `content` empty and, for Unreadable, the system's reason in `reason`.
NamedFileRead ReadNamedFile(const std::string& path, std::size_t limit, std::string& content,
                            std::string& reason);

}  // namespace platform
