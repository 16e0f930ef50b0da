#pragma once
// Committed, readable and writable pages straight from the operating system, not from
// the heap: the test buffers must be real pages of their own.
//
// Threadsafety: any thread; the workers allocate their buffers at the same time.

#include <cstdint>

#include "platform/hresult.h"

namespace platform {

// Which pages a buffer asks for. Large pages take one entry of the processor's address
// translation for 2 MiB (or the system's large page size) instead of 4 KiB, so scattered
// visits all over gigabytes are no longer bounded by translation misses; where the
// process may, they are also locked in RAM, so a test never tests the swap file.
enum class PageKind {
  Normal,  // small pages only, even where the system would make large ones on its own
  Large,   // large pages where the system gives them, locked where allowed; else normal
};

// Obtains `bytes` of committed pages. With `topDown` the pages are asked for at the
// highest free addresses of the process. A request for large pages that the system
// refuses is served with normal pages, quietly: it fails only when those fail too. On
// failure returns the system error as an HRESULT (0x8007xxxx) and leaves `pages` null;
// zero bytes fail as an invalid parameter.
HRESULT AllocatePages(std::uint64_t bytes, bool topDown, PageKind kind, void*& pages);

// Returns pages obtained by AllocatePages with the same byte count.
void FreePages(void* pages, std::uint64_t bytes);

// How the system backs a buffer of AllocatePages.
struct PageBacking {
  std::uint64_t largeBytes = 0;   // on large pages
  std::uint64_t lockedBytes = 0;  // locked in RAM
};

// Measures the `bytes` at `pages`, from AllocatePages, once they have been touched: a
// system call or two and, on Linux, a read of the process's memory map. Not for a hot loop.
PageBacking MeasurePages(const void* pages, std::uint64_t bytes);

}  // namespace platform
