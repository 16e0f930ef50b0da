#include "platform/posix/sysfs_topology.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "topology/cpu_list.h"

namespace platform {

namespace {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream stream(file);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The list in `file`; empty when it is missing or unreadable.
std::vector<std::uint32_t> ReadList(const std::filesystem::path& file) {
  std::vector<std::uint32_t> cpus;
  if (!ParseCpuList(ReadText(file), cpus)) cpus.clear();
  return cpus;
}

std::uint32_t ReadNumber(const std::filesystem::path& file) {
  const std::string text = ReadText(file);
  std::vector<std::uint32_t> number;
  return ParseCpuList(text, number) && number.size() == 1 ? number[0] : 0;
}

bool Contains(const std::vector<std::uint32_t>& cpus, std::uint32_t cpu) {
  return std::find(cpus.begin(), cpus.end(), cpu) != cpus.end();
}

// Gives every processor the node whose cpulist names it; node 0 where none does, as on a
// kernel without NUMA.
void ReadNodes(const std::filesystem::path& nodes, ProcessorTopology& topology) {
  std::error_code fault;
  for (const auto& entry : std::filesystem::directory_iterator(nodes, fault)) {
    const std::string name = entry.path().filename().string();
    std::vector<std::uint32_t> node;
    if (!name.starts_with("node") || !ParseCpuList(name.substr(4), node) || node.size() != 1) {
      continue;
    }
    const std::vector<std::uint32_t> cpus = ReadList(entry.path() / "cpulist");
    for (LogicalProcessor& processor : topology.processors) {
      if (Contains(cpus, processor.cpu)) processor.node = node[0];
    }
  }
}

}  // namespace

ProcessorTopology ReadSysfsTopology(const std::filesystem::path& root,
                                    const std::vector<std::uint32_t>& allowed) {
  const std::filesystem::path cpuFolder = root / "sys/devices/system/cpu";
  std::vector<std::uint32_t> online = ReadList(cpuFolder / "online");
  std::sort(online.begin(), online.end());
  online.erase(std::unique(online.begin(), online.end()), online.end());
  const std::vector<std::uint32_t> performance = ReadList(root / "sys/devices/cpu_core/cpus");
  const std::vector<std::uint32_t> efficiency = ReadList(root / "sys/devices/cpu_atom/cpus");

  ProcessorTopology topology;
  for (const std::uint32_t cpu : online) {
    const std::filesystem::path folder = cpuFolder / ("cpu" + std::to_string(cpu)) / "topology";
    LogicalProcessor processor;
    processor.cpu = cpu;
    processor.core = ReadNumber(folder / "core_id");
    processor.package = ReadNumber(folder / "physical_package_id");
    if (Contains(performance, cpu)) processor.type = CoreType::Performance;
    if (Contains(efficiency, cpu)) processor.type = CoreType::Efficiency;
    processor.allowed = Contains(allowed, cpu);
    topology.processors.push_back(processor);
  }
  ReadNodes(root / "sys/devices/system/node", topology);
  return topology;
}

}  // namespace platform
