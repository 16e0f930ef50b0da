#include "platform/named_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/error_reason.h"
#include "platform/win32/file_handle.h"
#include "platform/win32/wide_text.h"

namespace platform {

NamedFileRead ReadNamedFile(const std::string& path, std::size_t limit, std::string& content,
                            std::string& reason) {
  content.clear();
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open; a pipe or a device opens
  // without waiting and is told by its type before anything is read.
  const FileHandle file(CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return NamedFileRead::NotRegular;
    }
    reason = ErrorReason(error);
    return NamedFileRead::Unreadable;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return NamedFileRead::NotRegular;
  }
  const ULONGLONG size =
      static_cast<ULONGLONG>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
  if (size > limit) return NamedFileRead::TooLarge;
  // The file may grow while it is read: never more than the limit and one byte is read.
  content.resize(static_cast<std::size_t>(size));
  std::size_t have = 0;
  for (;;) {
    if (have == content.size()) {
      if (have > limit) break;
      content.resize(std::min<std::size_t>(have + 65536, limit + 1));
    }
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(content.size() - have, 1u << 30));
    if (!ReadFile(file.get(), content.data() + have, want, &got, nullptr)) {
      reason = ErrorReason(GetLastError());
      content.clear();
      return NamedFileRead::Unreadable;
    }
    if (got == 0) break;
    have += got;
  }
  content.resize(have);
  if (have > limit) {
    content.clear();
    return NamedFileRead::TooLarge;
  }
  return NamedFileRead::Read;
}

}  // namespace platform
