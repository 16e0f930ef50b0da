#include "platform/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/posix/descriptor.h"

namespace platform {

// The page cache is the file's, not the descriptor's: a descriptor of its own flushes
// what every earlier one wrote.
bool FlushFile(const char* path) {
  const Descriptor file(open(path, O_WRONLY | O_CLOEXEC));
  return file.get() >= 0 && fdatasync(file.get()) == 0;
}

bool FlushFolderOf(const char* path) {
  std::string folder(path);
  const std::size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  const Descriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return directory.get() >= 0 && fsync(directory.get()) == 0;
}

bool ReplaceWholeFile(const std::string& path, const char* bytes, std::size_t size) {
  const std::string fresh = path + ".tmp";
  bool written = false;
  {
    const Descriptor file(open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.get() < 0) return false;
    written = WriteAll(file.get(), bytes, size) && fdatasync(file.get()) == 0;
  }
  if (!written || std::rename(fresh.c_str(), path.c_str()) != 0) {
    unlink(fresh.c_str());
    return false;
  }
  return FlushFolderOf(path.c_str());
}

}  // namespace platform
