#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include "platform/posix/descriptor.h"

namespace platform {

// An exclusive advisory lock stands in for Windows' share mode: a file another writer
// holds is not written to.
bool AppendToFile(const char* path, const char* bytes, std::size_t size) {
  const Descriptor file(open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (file.get() < 0 || flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;
  return WriteAll(file.get(), bytes, size);
}

}  // namespace platform
