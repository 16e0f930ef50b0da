#include "platform/named_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/posix/descriptor.h"

namespace platform {

NamedFileRead ReadNamedFile(const std::string& path, std::size_t limit, std::string& content,
                            std::string& reason) {
  content.clear();
  // O_NONBLOCK: opening a FIFO without a writer, or a device, returns at once.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (file.get() < 0 || fstat(file.get(), &status) != 0) {
    reason = std::strerror(errno);
    return NamedFileRead::Unreadable;
  }
  if (!S_ISREG(status.st_mode)) return NamedFileRead::NotRegular;
  if (static_cast<std::uintmax_t>(status.st_size) > limit) return NamedFileRead::TooLarge;
  // The file may grow while it is read: never more than the limit and one byte is read.
  content.resize(static_cast<std::size_t>(status.st_size));
  std::size_t have = 0;
  for (;;) {
    if (have == content.size()) {
      if (have > limit) break;
      content.resize(std::min(have + 65536, limit + 1));
    }
    const ssize_t got = read(file.get(), content.data() + have, content.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      content.clear();
      return NamedFileRead::Unreadable;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  content.resize(have);
  if (have > limit) {
    content.clear();
    return NamedFileRead::TooLarge;
  }
  return NamedFileRead::Read;
}

}  // namespace platform
