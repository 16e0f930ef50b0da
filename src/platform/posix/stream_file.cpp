#include "platform/stream_file.h"

#include <fcntl.h>

#include "platform/posix/descriptor.h"

namespace platform {
namespace {

class StreamFile final : public IStreamFile {
 public:
  explicit StreamFile(int fd) : m_file(fd) {}
  bool Append(const char* bytes, std::size_t size) override {
    return WriteAll(m_file.get(), bytes, size);
  }

 private:
  const Descriptor m_file;
};

}  // namespace

std::unique_ptr<IStreamFile> OpenStreamFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<StreamFile>(fd);
}

}  // namespace platform
