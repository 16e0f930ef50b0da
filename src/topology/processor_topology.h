#pragma once
// The machine's logical processors as the system reports them: each one's core, package
// and memory node, and on hybrid processors the kind of its core. The platform layer
// reads it (platform/processor_topology.h); placement and the run's report use it.
//
// Threadsafety: plain values; made once before a run, then only read.

#include <cstdint>
#include <vector>

enum class CoreType : std::uint8_t {
  Unknown,      // not a hybrid processor, or the system does not tell
  Performance,  // a hybrid processor's big core
  Efficiency,   // its small core
};

// "performance", "efficiency"; empty for Unknown.
const char* CoreTypeName(CoreType type);

struct LogicalProcessor {
  // The system's number of the processor: Linux's cpuN; on Windows group * 64 + number
  // within the group.
  std::uint32_t cpu = 0;
  // The core's number as the system gives it, unique within its package.
  std::uint32_t core = 0;
  std::uint32_t package = 0;
  std::uint32_t node = 0;  // the memory node
  CoreType type = CoreType::Unknown;
  bool allowed = true;  // within the process's affinity
};

// Whether two processors are threads of one core.
inline bool SameCore(const LogicalProcessor& a, const LogicalProcessor& b) {
  return a.package == b.package && a.core == b.core;
}

struct ProcessorTopology {
  // The online processors, ascending by number.
  std::vector<LogicalProcessor> processors;

  // The processor numbered `cpu`; null when it is not online.
  const LogicalProcessor* Find(std::uint32_t cpu) const;
};
