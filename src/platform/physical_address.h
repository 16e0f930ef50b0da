#pragma once
// The physical address behind an address of this process, where the system tells a
// program: Linux shows the page frames of a process in /proc/self/pagemap, and to root
// only (to others every frame reads 0). Windows tells programs nothing of the kind.
//
// Threadsafety: one object per thread.

#include <cstdint>
#include <optional>

namespace platform {

class PhysicalAddresses {
 public:
  PhysicalAddresses();
  PhysicalAddresses(const PhysicalAddresses&) = delete;
  PhysicalAddresses& operator=(const PhysicalAddresses&) = delete;
  ~PhysicalAddresses();

  // The physical address of the byte at `address`, whose page must be in memory; none
  // when the system does not tell.
  std::optional<std::uint64_t> Of(std::uintptr_t address) const;

 private:
  int m_pageMap = -1;  // the open pagemap file, where there is one
};

}  // namespace platform
