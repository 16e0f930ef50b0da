#include "platform/memory_node.h"

#include <linux/mempolicy.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

// Room for node numbers up to 1023, far beyond any machine's.
constexpr unsigned long kMaskBits = 1024;
constexpr unsigned long kBitsPerWord = 8 * sizeof(unsigned long);
constexpr std::uint64_t kPage = 4096;

}  // namespace

// Raw system calls: the C library has no wrappers, and the companion must need nothing
// beyond the C library.
bool PreferMemoryNode(std::uint32_t node) {
  if (node >= kMaskBits) return false;
  unsigned long mask[kMaskBits / kBitsPerWord] = {};
  mask[node / kBitsPerWord] = 1ul << (node % kBitsPerWord);
  return syscall(SYS_set_mempolicy, MPOL_PREFERRED, mask, kMaskBits) == 0;
}

double ShareOnNode(const void* pages, std::uint64_t bytes, std::uint32_t node) {
  const std::uint64_t count = bytes / kPage;
  if (count == 0) return -1;
  const std::uint64_t samples = count < kNodeSamples ? count : kNodeSamples;
  std::vector<void*> addresses;
  for (std::uint64_t i = 0; i < samples; ++i) {
    addresses.push_back(static_cast<char*>(const_cast<void*>(pages)) + i * count / samples * kPage);
  }
  std::vector<int> status(samples, -1);
  // With no target nodes, move_pages moves nothing and tells each page's node.
  if (syscall(SYS_move_pages, 0, samples, addresses.data(), nullptr, status.data(), 0) != 0) {
    return -1;
  }
  std::uint64_t present = 0, local = 0;
  for (const int where : status) {
    if (where < 0) continue;
    ++present;
    local += static_cast<std::uint32_t>(where) == node;
  }
  return present == 0 ? -1 : static_cast<double>(local) / static_cast<double>(present);
}

}  // namespace platform
