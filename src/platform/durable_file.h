#pragma once
// Files that must outlive a crash of the whole system: what a program has written reaches
// stable storage before it tells anyone about it, and a record rewritten whole is found
// afterwards either as it was or as it became, never empty or cut.
//
// Threadsafety: any thread; calls on the same path must not overlap.

#include <cstddef>
#include <string>

namespace platform {

// Forces what has been written to the file at `path` onto stable storage (Windows:
// FlushFileBuffers; natively: fdatasync). False when it cannot be opened or flushed.
bool FlushFile(const char* path);

// Forces the names in the folder holding `path` onto stable storage, so that a file
// created there is found after a crash. Natively an fsync of the folder; Windows needs
// none: FlushFileBuffers on the file commits the file system's journal, its name included.
bool FlushFolderOf(const char* path);

// Replaces the file at `path` by `size` bytes, whole or not at all: writes them to a new
// file beside it, which it creates itself under a name no one can foresee (never one
// found there: no file or link placed in the folder is written through), flushes it,
// renames it over `path` and then, natively, flushes the folder. The new file has the
// mode of the file it replaces, or the one a new file gets there. On Windows a reader
// that holds the file open may delay the rename by up to a tenth of a second. False when
// a step fails, with `failure` saying which, in which folder, and the system's reason:
// `path` then holds the old bytes, or the new ones when only the folder's flush failed.
bool ReplaceWholeFile(const std::string& path, const char* bytes, std::size_t size,
                      std::string& failure);

}  // namespace platform
