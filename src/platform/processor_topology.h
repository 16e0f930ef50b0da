#pragma once
// The system's processors, and keeping a thread on one of them.
//
// Threadsafety: any thread; keeps no state.

#include <cstdint>

#include "topology/processor_topology.h"

namespace platform {

// The online processors with their cores, packages, memory nodes and core types, each
// marked whether the process's affinity allows it. Empty when the system tells nothing.
// A few dozen file reads or one system call: once per run, not in a loop.
ProcessorTopology ReadProcessorTopology();

// Keeps the calling thread on processor `cpu` (a LogicalProcessor's number) alone, from
// now on. False when the system refuses; the thread then runs where it may, as before.
bool PinCurrentThread(std::uint32_t cpu);

}  // namespace platform
