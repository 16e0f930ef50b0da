#include "platform/posix/system_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/descriptor.h"

namespace platform {

SystemFileRead ReadSystemFile(const std::string& path, std::string& text) {
  text.clear();
  // O_NONBLOCK: opening a FIFO without a writer, or a device, returns at once.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return SystemFileRead::Unreadable;
  struct stat status {};
  if (fstat(file.get(), &status) != 0) return SystemFileRead::Unreadable;
  if (!S_ISREG(status.st_mode)) return SystemFileRead::NotRegular;
  char buffer[4096];
  ssize_t got = 0;
  do {
    got = read(file.get(), buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return SystemFileRead::Unreadable;
  text.assign(buffer, static_cast<std::size_t>(got));
  return SystemFileRead::Read;
}

}  // namespace platform
