#include "platform/processor_topology.h"

#include <sched.h>

#include "platform/posix/sysfs_topology.h"

namespace platform {

namespace {

// Room for as many processors as the kernel may have: its mask grows with them.
constexpr std::size_t kMaxCpus = 8192;

}  // namespace

ProcessorTopology ReadProcessorTopology() {
  cpu_set_t* const set = CPU_ALLOC(kMaxCpus);
  const std::size_t size = CPU_ALLOC_SIZE(kMaxCpus);
  std::vector<std::uint32_t> allowed;
  if (sched_getaffinity(0, size, set) == 0) {
    for (std::uint32_t cpu = 0; cpu < kMaxCpus; ++cpu) {
      if (CPU_ISSET_S(cpu, size, set)) allowed.push_back(cpu);
    }
  }
  CPU_FREE(set);
  return ReadSysfsTopology("/", allowed);
}

bool PinCurrentThread(std::uint32_t cpu) {
  if (cpu >= kMaxCpus) return false;
  cpu_set_t* const set = CPU_ALLOC(kMaxCpus);
  const std::size_t size = CPU_ALLOC_SIZE(kMaxCpus);
  CPU_ZERO_S(size, set);
  CPU_SET_S(cpu, size, set);
  const bool pinned = sched_setaffinity(0, size, set) == 0;
  CPU_FREE(set);
  return pinned;
}

}  // namespace platform
