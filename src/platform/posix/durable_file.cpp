#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/descriptor.h"
#include "platform/unforeseeable_name.h"

namespace platform {
namespace {

// The folder that holds `path`: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a new file beside `path`, under a name of its own that no one else made first,
// with the mode the file at `path` has, or the one a new file would get there. The
// descriptor, and in `fresh` the name; -1, with errno set, when none can be made.
int CreateFresh(const std::string& path, std::string& fresh) {
  struct stat target {};
  const bool existing = stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);
  for (int attempt = 0; attempt < 16; ++attempt) {
    fresh = UnforeseeableName(path);
    if (fresh.empty()) {
      errno = EAGAIN;
      return -1;
    }
    // O_EXCL with O_CREAT follows no link: a name taken by anything fails with EEXIST.
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (existing) fchmod(fd, target.st_mode & 0777);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

// The page cache is the file's, not the descriptor's: a descriptor of its own flushes
// what every earlier one wrote.
bool FlushFile(const char* path) {
  const Descriptor file(open(path, O_WRONLY | O_CLOEXEC));
  return file.get() >= 0 && fdatasync(file.get()) == 0;
}

bool FlushFolderOf(const char* path) {
  const Descriptor directory(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.get() >= 0 && fsync(directory.get()) == 0;
}

bool ReplaceWholeFile(const std::string& path, const char* bytes, std::size_t size,
                      std::string& failure) {
  std::string fresh;
  const Descriptor file(CreateFresh(path, fresh));
  if (file.get() < 0) {
    failure = "cannot create a file in '" + FolderOf(path) + "': " + std::strerror(errno);
    return false;
  }
  if (!WriteAll(file.get(), bytes, size) || fdatasync(file.get()) != 0) {
    failure = "cannot write '" + fresh + "': " + std::strerror(errno);
    unlink(fresh.c_str());
    return false;
  }
  if (std::rename(fresh.c_str(), path.c_str()) != 0) {
    failure = "cannot rename '" + fresh + "' in '" + FolderOf(path) + "': " + std::strerror(errno);
    unlink(fresh.c_str());
    return false;
  }
  if (!FlushFolderOf(path.c_str())) {
    failure = "cannot flush the folder '" + FolderOf(path) + "': " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace platform
