#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/processor_topology.h"

namespace platform {

namespace {

// Processors in groups of up to 64: number = group * 64 + bit.
constexpr std::uint32_t kGroupSize = 64;

template <class Visit>
void ForEachProcessor(const GROUP_AFFINITY& mask, Visit visit) {
  for (std::uint32_t bit = 0; bit < kGroupSize; ++bit) {
    if (mask.Mask >> bit & 1) visit(mask.Group * kGroupSize + bit);
  }
}

// Whether the process may run on processor `cpu`: within its affinity mask when it runs in
// one group, anywhere in its groups when it spans several.
bool Allowed(std::uint32_t cpu) {
  USHORT groups[64];
  USHORT count = 64;
  if (!GetProcessGroupAffinity(GetCurrentProcess(), &count, groups)) return true;
  if (count > 1) return std::find(groups, groups + count, cpu / kGroupSize) != groups + count;
  DWORD_PTR process = 0, system = 0;
  if (cpu / kGroupSize != groups[0] ||
      !GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    return false;
  }
  return process >> (cpu % kGroupSize) & 1;
}

}  // namespace

// One call tells cores (with their efficiency class), packages and NUMA nodes over every
// processor group, so machines with more than 64 processors are seen whole.
ProcessorTopology ReadProcessorTopology() {
  DWORD length = 0;
  GetLogicalProcessorInformationEx(RelationAll, nullptr, &length);
  std::vector<char> buffer(length);
  if (length == 0 ||
      !GetLogicalProcessorInformationEx(
          RelationAll, reinterpret_cast<PSYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX>(buffer.data()),
          &length)) {
    return {};
  }
  std::map<std::uint32_t, LogicalProcessor> found;
  std::map<std::uint32_t, BYTE> efficiency;  // by processor
  std::uint32_t cores = 0, packages = 0;
  for (DWORD offset = 0; offset < length;) {
    const auto* info =
        reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + offset);
    if (info->Size == 0) break;
    offset += info->Size;
    if (info->Relationship == RelationProcessorCore) {
      // The efficiency class is the byte after Flags, which these headers still call
      // Reserved: higher is faster.
      const BYTE efficiencyClass = info->Processor.Reserved[0];
      for (WORD g = 0; g < info->Processor.GroupCount; ++g) {
        ForEachProcessor(info->Processor.GroupMask[g], [&](std::uint32_t cpu) {
          found[cpu].cpu = cpu;
          found[cpu].core = cores;
          efficiency[cpu] = efficiencyClass;
        });
      }
      ++cores;
    } else if (info->Relationship == RelationProcessorPackage) {
      for (WORD g = 0; g < info->Processor.GroupCount; ++g) {
        ForEachProcessor(info->Processor.GroupMask[g], [&](std::uint32_t cpu) {
          found[cpu].cpu = cpu;
          found[cpu].package = packages;
        });
      }
      ++packages;
    } else if (info->Relationship == RelationNumaNode) {
      ForEachProcessor(info->NumaNode.GroupMask, [&](std::uint32_t cpu) {
        found[cpu].cpu = cpu;
        found[cpu].node = info->NumaNode.NodeNumber;
      });
    }
  }
  BYTE lowest = 255, highest = 0;
  for (const auto& [cpu, value] : efficiency) {
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  ProcessorTopology topology;
  for (auto& [cpu, processor] : found) {
    if (lowest != highest) {
      processor.type = efficiency[cpu] == highest ? CoreType::Performance : CoreType::Efficiency;
    }
    processor.allowed = Allowed(cpu);
    topology.processors.push_back(processor);
  }
  return topology;
}

bool PinCurrentThread(std::uint32_t cpu) {
  GROUP_AFFINITY affinity{};
  affinity.Group = static_cast<WORD>(cpu / kGroupSize);
  affinity.Mask = KAFFINITY{1} << (cpu % kGroupSize);
  if (SetThreadGroupAffinity(GetCurrentThread(), &affinity, nullptr)) return true;
  // Older systems, and Wine, may know the single group's call only.
  return cpu < kGroupSize && SetThreadAffinityMask(GetCurrentThread(), affinity.Mask) != 0;
}

}  // namespace platform
