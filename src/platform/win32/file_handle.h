#pragma once
// A file handle closed on every way out of the scope that opened it.
//
// Threadsafety: one owner, any thread.

#include <windows.h>

namespace platform {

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
  const HANDLE m_handle;
};

}  // namespace platform
