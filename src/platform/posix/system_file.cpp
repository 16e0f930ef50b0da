#include "platform/posix/system_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/descriptor.h"

namespace platform {

SystemFileRead ReadSystemFile(const std::string& path, std::string& text, std::size_t limit) {
  text.clear();
  // O_NONBLOCK: opening a FIFO without a writer, or a device, returns at once.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return SystemFileRead::Unreadable;
  struct stat status {};
  if (fstat(file.get(), &status) != 0) return SystemFileRead::Unreadable;
  if (!S_ISREG(status.st_mode)) return SystemFileRead::NotRegular;
  char buffer[4096];
  while (text.size() < limit) {
    const ssize_t got = read(file.get(), buffer, std::min(sizeof buffer, limit - text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      text.clear();
      return SystemFileRead::Unreadable;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return SystemFileRead::Read;
}

}  // namespace platform
