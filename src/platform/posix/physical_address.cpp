#include "platform/physical_address.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// A pagemap entry: bit 63 says the page is present, bits 0-54 hold its frame number.
constexpr std::uint64_t kPresent = std::uint64_t{1} << 63;
constexpr std::uint64_t kFrameBits = (std::uint64_t{1} << 55) - 1;

}  // namespace

PhysicalAddresses::PhysicalAddresses() : m_pageMap(open("/proc/self/pagemap", O_RDONLY)) {}

PhysicalAddresses::~PhysicalAddresses() {
  if (m_pageMap >= 0) close(m_pageMap);
}

std::optional<std::uint64_t> PhysicalAddresses::Of(std::uintptr_t address) const {
  if (m_pageMap < 0) return std::nullopt;
  const auto pageBytes = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  std::uint64_t entry = 0;
  const auto at = static_cast<off_t>(address / pageBytes * sizeof entry);
  if (pread(m_pageMap, &entry, sizeof entry, at) != static_cast<ssize_t>(sizeof entry)) {
    return std::nullopt;
  }
  const std::uint64_t frame = entry & kFrameBits;
  // Frame 0 is what a process without the right to see frames reads.
  if ((entry & kPresent) == 0 || frame == 0) return std::nullopt;
  return frame * pageBytes + address % pageBytes;
}

}  // namespace platform
