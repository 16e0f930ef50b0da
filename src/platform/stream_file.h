#pragma once
// A file written line by line for the length of a run, which others may read as it
// grows (a test executive following a stream): held open by its one owner, each write
// handed to the system whole at once.
//
// Threadsafety: one thread at a time.

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class IStreamFile {
 public:
  virtual ~IStreamFile() = default;
  // Appends all `size` bytes. False when the system takes fewer.
  virtual bool Append(const char* bytes, std::size_t size) = 0;
};

// Opens the regular file at `path`, which the caller made, to append to it; never
// through a link. Null when it cannot be opened.
std::unique_ptr<IStreamFile> OpenStreamFile(const std::string& path);

}  // namespace platform
