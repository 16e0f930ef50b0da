#include <windows.h>

#include "platform/durable_file.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// Closes the handle on every way out.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : m_handle(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  HANDLE get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// Renames `from` over `to`, write-through: the rename itself is on the disk when it
// returns. A reader that holds `to` open without FILE_SHARE_DELETE, as the C runtime
// opens files, refuses it until it closes the file; readers read and close, so the
// rename is tried again for up to a tenth of a second.
bool RenameOver(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    Sleep(5);
  }
  return false;
}

}  // namespace

// The cache is the file's, not the handle's: a handle of its own flushes what every
// earlier one wrote. Others may hold the file open for reading meanwhile.
bool FlushFile(const char* path) {
  const FileHandle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.get() != INVALID_HANDLE_VALUE && FlushFileBuffers(file.get());
}

bool FlushFolderOf(const char*) {
  return true;
}

bool ReplaceWholeFile(const std::string& path, const char* bytes, std::size_t size) {
  const std::wstring fresh = WideFromUtf8(path + ".tmp");
  bool written = false;
  {
    const FileHandle file(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    written =
        (size == 0 || (WriteFile(file.get(), bytes, static_cast<DWORD>(size), &done, nullptr) &&
                       done == size)) &&
        FlushFileBuffers(file.get());
  }
  if (!written || !RenameOver(fresh, WideFromUtf8(path))) {
    DeleteFileW(fresh.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
