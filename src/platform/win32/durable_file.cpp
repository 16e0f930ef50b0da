#include <windows.h>

#include "platform/durable_file.h"
#include "platform/unforeseeable_name.h"
#include "platform/win32/error_reason.h"
#include "platform/win32/file_handle.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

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

// The folder that holds `path`: "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  if (separator == std::string::npos) return ".";
  return path.substr(0, separator == 0 || path[separator] == ':' ? separator + 1 : separator);
}

// Creates a new file beside `path` under a name of its own that no one else made first;
// `fresh` is its name. INVALID_HANDLE_VALUE, with the last error set, when none can be made.
HANDLE CreateFresh(const std::string& path, std::string& fresh) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    fresh = UnforeseeableName(path);
    if (fresh.empty()) return INVALID_HANDLE_VALUE;
    // CREATE_NEW fails on any name taken, and FILE_FLAG_OPEN_REPARSE_POINT keeps a link
    // from being followed even so.
    const HANDLE file =
        CreateFileW(WideFromUtf8(fresh).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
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

bool ReplaceWholeFile(const std::string& path, const char* bytes, std::size_t size,
                      std::string& failure) {
  std::string fresh;
  bool written = false;
  {
    const FileHandle file(CreateFresh(path, fresh));
    if (file.get() == INVALID_HANDLE_VALUE) {
      failure = "cannot create a file in '" + FolderOf(path) + "': " + ErrorReason(GetLastError());
      return false;
    }
    DWORD done = 0;
    written =
        (size == 0 || (WriteFile(file.get(), bytes, static_cast<DWORD>(size), &done, nullptr) &&
                       done == size)) &&
        FlushFileBuffers(file.get());
    if (!written) failure = "cannot write '" + fresh + "': " + ErrorReason(GetLastError());
  }
  const std::wstring wideFresh = WideFromUtf8(fresh);
  if (written && !RenameOver(wideFresh, WideFromUtf8(path))) {
    failure =
        "cannot rename '" + fresh + "' in '" + FolderOf(path) + "': " + ErrorReason(GetLastError());
    written = false;
  }
  if (!written) DeleteFileW(wideFresh.c_str());
  return written;
}

}  // namespace platform
