#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <vector>

#include "platform/memory_node.h"
#include "platform/pages.h"

namespace platform {

namespace {

// Large pages need "Lock pages in memory" (SeLockMemoryPrivilege), which an administrator
// grants to an account; the process must then still enable it in its own token. False
// when it is not granted: AdjustTokenPrivileges succeeds then, but says so in the last
// error.
bool EnableLockMemoryPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return false;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  const bool enabled =
      LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
      GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return enabled;
}

// The unit large allocations are made in; 0 when this process cannot have them. The
// privilege is asked for once, by the first buffer that wants large pages.
SIZE_T LargePageSize() {
  static const SIZE_T size = EnableLockMemoryPrivilege() ? GetLargePageMinimum() : 0;
  return size;
}

// The node this thread's allocations ask for, once PreferMemoryNode has named one.
thread_local bool t_nodePreferred = false;
thread_local DWORD t_node = 0;

LPVOID Allocate(SIZE_T bytes, DWORD type) {
  if (t_nodePreferred) {
    return VirtualAllocExNuma(GetCurrentProcess(), nullptr, bytes, type, PAGE_READWRITE, t_node);
  }
  return VirtualAlloc(nullptr, bytes, type, PAGE_READWRITE);
}

}  // namespace

bool PreferMemoryNode(std::uint32_t node) {
  t_nodePreferred = true;
  t_node = node;
  return true;
}

double ShareOnNode(const void* pages, std::uint64_t bytes, std::uint32_t node) {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::uint64_t count = bytes / system.dwPageSize;
  if (count == 0) return -1;
  const std::uint64_t samples = count < kNodeSamples ? count : kNodeSamples;
  std::vector<PSAPI_WORKING_SET_EX_INFORMATION> query(samples);
  for (std::uint64_t i = 0; i < samples; ++i) {
    query[i].VirtualAddress =
        static_cast<char*>(const_cast<void*>(pages)) + i * count / samples * system.dwPageSize;
  }
  if (!QueryWorkingSetEx(GetCurrentProcess(), query.data(),
                         static_cast<DWORD>(samples * sizeof query[0]))) {
    return -1;
  }
  std::uint64_t present = 0, local = 0;
  for (const PSAPI_WORKING_SET_EX_INFORMATION& page : query) {
    if (!page.VirtualAttributes.Valid) continue;
    ++present;
    local += page.VirtualAttributes.Node == node;
  }
  return present == 0 ? -1 : static_cast<double>(local) / static_cast<double>(present);
}

HRESULT AllocatePages(std::uint64_t bytes, bool topDown, PageKind kind, void*& pages) {
  const DWORD placement = topDown ? MEM_TOP_DOWN : 0;
  if (kind == PageKind::Large && bytes != 0) {
    // Large allocations must be whole large pages. Windows may refuse one when its
    // physical memory is too fragmented to find them; normal pages serve then.
    if (const SIZE_T unit = LargePageSize(); unit != 0 && bytes <= ~SIZE_T{0} - unit) {
      const SIZE_T rounded = (static_cast<SIZE_T>(bytes) + unit - 1) / unit * unit;
      pages = Allocate(rounded, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES | placement);
      if (pages) return S_OK;
    }
  }
  pages = Allocate(static_cast<SIZE_T>(bytes), MEM_COMMIT | placement);
  return pages ? S_OK : HResultFromWin32(GetLastError());
}

void FreePages(void* pages, std::uint64_t) {
  VirtualFree(pages, 0, MEM_RELEASE);
}

// A buffer is all large pages or none; large pages are never paged out, so they count
// as locked as well.
PageBacking MeasurePages(const void* pages, std::uint64_t bytes) {
  PSAPI_WORKING_SET_EX_INFORMATION page{};
  page.VirtualAddress = const_cast<void*>(pages);
  PageBacking backing;
  if (QueryWorkingSetEx(GetCurrentProcess(), &page, sizeof page) && page.VirtualAttributes.Valid &&
      page.VirtualAttributes.LargePage) {
    backing.largeBytes = bytes;
    backing.lockedBytes = bytes;
  }
  return backing;
}

}  // namespace platform
