#pragma once
// Memory on a given node of a machine with several (NUMA): the test buffers belong on the
// node of the processors that test them, or the test measures the interconnect.
//
// Threadsafety: PreferMemoryNode acts on the calling thread only; ShareOnNode on any.

#include <cstdint>

namespace platform {

// From now on, pages the calling thread allocates (Windows) or first touches (Linux) come
// from node `node` while it has room, and from another node after that. Linux:
// set_mempolicy(MPOL_PREFERRED); Windows: AllocatePages on this thread asks
// VirtualAllocExNuma for the node. False when the system has no such policy.
bool PreferMemoryNode(std::uint32_t node);

// The share, 0 to 1, of the pages of the `bytes` at `pages` (from AllocatePages, all
// touched) that lie on node `node`, from a sample of at most kNodeSamples pages spread
// over them; negative when the system cannot tell. Linux asks move_pages (which moves
// nothing when asked where pages are); Windows QueryWorkingSetEx. Not for a hot loop.
inline constexpr std::uint64_t kNodeSamples = 1024;
double ShareOnNode(const void* pages, std::uint64_t bytes, std::uint32_t node);

}  // namespace platform
