#pragma once
// The processor topology as Linux shows it under `root` (the system's is "/"): the online
// processors of sys/devices/system/cpu/online, each one's topology/core_id and
// topology/physical_package_id, the nodes' sys/devices/system/node/node*/cpulist, and on
// hybrid processors the core kinds' sys/devices/cpu_core/cpus and sys/devices/cpu_atom/cpus.
// A processor outside `allowed` is marked not allowed. The tests read fake trees.
//
// Threadsafety: any thread.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "topology/processor_topology.h"

namespace platform {

ProcessorTopology ReadSysfsTopology(const std::filesystem::path& root,
                                    const std::vector<std::uint32_t>& allowed);

}  // namespace platform
