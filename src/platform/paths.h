#pragma once
// The running program's own file, whether a file is at a path, and a path as the
// standard library's file functions take it.
//
// Paths are held as the system's bytes natively and as UTF-8 on Windows, where every
// function here and every file function of the platform layer opens them by their
// UTF-16 names.

#include <filesystem>
#include <string>

namespace platform {

// The full path of the running executable. False, with `path` empty, when the system
// cannot report it whole: a path cut short would name some other file.
bool GetExecutablePath(std::string& path);

// Whether a file or folder exists at `path`.
bool FileExists(const std::string& path);

// `path` for std::filesystem and the file streams, which would read a narrow path on
// Windows in the ANSI code page.
std::filesystem::path FilePath(const std::string& path);

// The separator between a folder and a name in a path.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace platform
