#pragma once
// The small files through which the kernel tells its state (sysfs attributes: error
// counters, labels, sensors), read so that nothing found in their place can hold the
// program up: a FIFO, a device or a folder is passed over, never waited on.
//
// Threadsafety: any thread.

#include <cstddef>
#include <string>

namespace platform {

enum class SystemFileRead {
  Read,        // `text` holds the file's start
  Unreadable,  // missing, or refused by the system
  NotRegular,  // something other than a file: passed over unread
};

// Reads the start of the file at `path` (up to `limit` bytes; a page by default, as a sysfs
// attribute holds no more) into `text`. Opened without blocking, and read only when it is
// a regular file, as every sysfs attribute is; `text` is empty when it is not read.
SystemFileRead ReadSystemFile(const std::string& path, std::string& text, std::size_t limit = 4096);

}  // namespace platform
