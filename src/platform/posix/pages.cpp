#include "platform/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace platform {

namespace {

// The Windows error codes that the rest of the program knows failures by.
constexpr std::uint32_t kErrorNotEnoughMemory = 8;
constexpr std::uint32_t kErrorInvalidParameter = 87;

// A transparent huge page on x86-64: the kernel makes one only where a whole, aligned
// 2 MiB of a mapping is advised for it.
constexpr std::uint64_t kHugePage = 2u << 20;
const std::uint64_t kPage = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
// Larger requests fail at once: the rounding below must not overflow.
constexpr std::uint64_t kLargestRequest = std::uint64_t{1} << 62;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) {
  return (value + unit - 1) / unit * unit;
}

char* Map(std::uint64_t length) {
  void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
}

// `length` bytes that start on a huge page boundary, with one more page mapped right
// below them for the guard; null when the system has no room for the slack.
char* MapAligned(std::uint64_t length) {
  const std::uint64_t span = kHugePage + length;
  char* const mapped = Map(span);
  if (mapped == nullptr) return nullptr;
  char* const start =
      reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(mapped) + kPage, kHugePage));
  char* const guard = start - kPage;
  if (guard > mapped) munmap(mapped, guard - mapped);
  char* const end = start + length;
  if (mapped + span > end) munmap(end, mapped + span - end);
  return start;
}

}  // namespace

// Linux lays anonymous mappings out top-down, from just below the stack towards lower
// addresses, so every new mapping already takes the highest free addresses: that is
// what a top-down request asks for, and the plain mapping gives it.
//
// Every buffer has an inaccessible guard page right below it. The kernel joins
// neighbouring mappings of equal kind into one, and the memory map then reports the
// huge and locked pages of both together; with the guard, each buffer stays a mapping of
// its own, and is found by its exact size.
HRESULT AllocatePages(std::uint64_t bytes, bool, PageKind kind, void*& pages) {
  pages = nullptr;
  if (bytes == 0) return HResultFromWin32(kErrorInvalidParameter);
  if (bytes > kLargestRequest) return HResultFromWin32(kErrorNotEnoughMemory);
  const std::uint64_t length = RoundUp(bytes, kPage);
  char* start = kind == PageKind::Large ? MapAligned(length) : nullptr;
  if (start == nullptr) {
    char* const mapped = Map(kPage + length);
    if (mapped == nullptr) {
      return HResultFromWin32(errno == ENOMEM ? kErrorNotEnoughMemory : kErrorInvalidParameter);
    }
    start = mapped + kPage;
  }
  mprotect(start - kPage, kPage, PROT_NONE);
  // Both best effort: a kernel without transparent huge pages, or a process without the
  // right to lock this much, tests on normal pages that may be swapped, as before. The
  // advice comes first, so that the lock, which brings the pages in, brings huge ones.
  if (kind == PageKind::Large) {
    madvise(start, length, MADV_HUGEPAGE);
    mlock(start, length);
  } else {
    madvise(start, length, MADV_NOHUGEPAGE);
  }
  pages = start;
  return S_OK;
}

void FreePages(void* pages, std::uint64_t bytes) {
  munmap(static_cast<char*>(pages) - kPage, kPage + bytes);
}

// Sums the huge and locked kilobytes of the mappings that overlap the buffer; thanks to
// the guard pages that is the buffer's own mapping only.
PageBacking MeasurePages(const void* pages, std::uint64_t bytes) {
  const auto first = reinterpret_cast<std::uintptr_t>(pages);
  const std::uintptr_t last = first + bytes;
  PageBacking backing;
  std::ifstream smaps("/proc/self/smaps");
  bool overlaps = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long long start = 0;
    unsigned long long end = 0;
    unsigned long long kb = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2) {
      overlaps = start < last && end > first;
    } else if (!overlaps) {
      continue;
    } else if (std::sscanf(line.c_str(), "AnonHugePages: %llu kB", &kb) == 1) {
      backing.largeBytes += kb << 10;
    } else if (std::sscanf(line.c_str(), "Locked: %llu kB", &kb) == 1) {
      backing.lockedBytes += kb << 10;
    }
  }
  if (backing.largeBytes > bytes) backing.largeBytes = bytes;
  if (backing.lockedBytes > bytes) backing.lockedBytes = bytes;
  return backing;
}

}  // namespace platform
