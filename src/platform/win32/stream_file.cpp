#include <windows.h>

#include "platform/stream_file.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

class StreamFile final : public IStreamFile {
 public:
  explicit StreamFile(HANDLE file) : m_file(file) {}
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;
  ~StreamFile() override { CloseHandle(m_file); }

  bool Append(const char* bytes, std::size_t size) override {
    DWORD written = 0;
    return WriteFile(m_file, bytes, static_cast<DWORD>(size), &written, nullptr) && written == size;
  }

 private:
  const HANDLE m_file;
};

}  // namespace

std::unique_ptr<IStreamFile> OpenStreamFile(const std::string& path) {
  // Readers may follow the file; no one else may write to it.
  const HANDLE file =
      CreateFileW(WideFromUtf8(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<StreamFile>(file);
}

}  // namespace platform
