// The processor topology read from fake Linux trees, and where a run's workers go on it:
// placement, --cpus checks and rotation.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/posix/sysfs_topology.h"
#include "support/temp_folder.h"
#include "topology/cpu_list.h"
#include "topology/placement.h"

namespace {

using Cpus = std::vector<std::uint32_t>;

// A processor of a fake tree: number, core, package, node; online unless said.
struct FakeCpu {
  std::uint32_t cpu, core, package, node;
  bool online = true;
};

// Writes the tree of `cpus` under `root`; `performance` and `efficiency` are the hybrid
// processor's lists, none when empty.
void WriteTree(const test_support::TempFolder& root, const std::vector<FakeCpu>& cpus,
               const std::string& performance = "", const std::string& efficiency = "") {
  const auto write = [&root](const std::string& path, const std::string& text) {
    std::filesystem::create_directories((root.Path() / path).parent_path());
    test_support::WriteFile((root.Path() / path).string(), text);
  };
  std::string online;
  std::map<std::uint32_t, std::string> nodes;
  for (const FakeCpu& c : cpus) {
    const std::string folder = "sys/devices/system/cpu/cpu" + std::to_string(c.cpu);
    // An offline processor keeps its folder but loses its topology.
    write(folder + "/online", c.online ? "1\n" : "0\n");
    if (!c.online) continue;
    online += (online.empty() ? "" : ",") + std::to_string(c.cpu);
    write(folder + "/topology/core_id", std::to_string(c.core) + "\n");
    write(folder + "/topology/physical_package_id", std::to_string(c.package) + "\n");
    nodes[c.node] += (nodes[c.node].empty() ? "" : ",") + std::to_string(c.cpu);
  }
  write("sys/devices/system/cpu/online", online + "\n");
  for (const auto& [node, list] : nodes) {
    write("sys/devices/system/node/node" + std::to_string(node) + "/cpulist", list + "\n");
  }
  if (!performance.empty()) write("sys/devices/cpu_core/cpus", performance + "\n");
  if (!efficiency.empty()) write("sys/devices/cpu_atom/cpus", efficiency + "\n");
}

Cpus Numbers(const std::vector<LogicalProcessor>& processors) {
  Cpus cpus;
  for (const LogicalProcessor& processor : processors) cpus.push_back(processor.cpu);
  return cpus;
}

// Where each worker runs at steps 0, 1, 2, ...
std::vector<Cpus> Rotation(const ProcessorPlan& plan, std::uint64_t steps) {
  std::vector<Cpus> seats;
  for (std::uint64_t step = 0; step < steps; ++step) {
    Cpus at;
    for (std::uint32_t worker = 0; worker < plan.workers(); ++worker) {
      at.push_back(plan.At(worker, step)->cpu);
    }
    seats.push_back(at);
  }
  return seats;
}

TEST(TopologyTest, HybridProcessorTakesPerformanceCoresFirstAndSiblingsLast) {
  test_support::TempFolder root;
  // Four performance cores with two threads each (0-7), four efficiency cores (8-11).
  std::vector<FakeCpu> cpus;
  for (std::uint32_t cpu = 0; cpu < 8; ++cpu) cpus.push_back({cpu, cpu / 2 * 4, 0, 0});
  for (std::uint32_t cpu = 8; cpu < 12; ++cpu) cpus.push_back({cpu, cpu + 24, 0, 0});
  WriteTree(root, cpus, "0-7", "8-11");
  const ProcessorTopology topology =
      platform::ReadSysfsTopology(root.Path(), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});

  ASSERT_EQ(topology.processors.size(), 12u);
  EXPECT_EQ(topology.processors[3].core, 4u);
  EXPECT_EQ(topology.processors[3].type, CoreType::Performance);
  EXPECT_EQ(topology.processors[9].type, CoreType::Efficiency);
  EXPECT_EQ(Numbers(PlacementOrder(topology, {})), (Cpus{0, 2, 4, 6, 8, 9, 10, 11, 1, 3, 5, 7}));
  // Chosen processors keep the same order among themselves.
  EXPECT_EQ(Numbers(PlacementOrder(topology, {9, 1, 0, 4})), (Cpus{0, 4, 9, 1}));

  // One worker on two processors alternates; on one it stays.
  EXPECT_EQ(Rotation(ProcessorPlan(PlacementOrder(topology, {8, 10}), 1), 3),
            (std::vector<Cpus>{{8}, {10}, {8}}));
  EXPECT_EQ(Rotation(ProcessorPlan(PlacementOrder(topology, {5}), 2), 2),
            (std::vector<Cpus>{{5, 5}, {5, 5}}));
}

TEST(TopologyTest, TwoPackagesOnTwoNodesWithOfflineAndDisallowedProcessors) {
  test_support::TempFolder root;
  // Packages 0 and 1 on nodes 0 and 1, two cores of two threads each: threads of a core
  // two numbers apart. Processor 5 is offline; the affinity leaves out processor 1.
  WriteTree(root, {{0, 0, 0, 0},
                   {1, 1, 0, 0},
                   {2, 0, 0, 0},
                   {3, 1, 0, 0},
                   {4, 0, 1, 1},
                   {5, 1, 1, 1, false},
                   {6, 0, 1, 1},
                   {7, 1, 1, 1}});
  const ProcessorTopology topology = platform::ReadSysfsTopology(root.Path(), {0, 2, 3, 4, 6, 7});

  EXPECT_EQ(Numbers(topology.processors), (Cpus{0, 1, 2, 3, 4, 6, 7}));
  EXPECT_FALSE(topology.Find(1)->allowed);
  EXPECT_EQ(topology.Find(6)->node, 1u);
  EXPECT_EQ(topology.Find(6)->type, CoreType::Unknown);
  // One core of each package in turn, then the siblings.
  const std::vector<LogicalProcessor> order = PlacementOrder(topology, {});
  EXPECT_EQ(Numbers(order), (Cpus{0, 4, 3, 7, 2, 6}));

  // Each worker turns within its node, all one step at a time: never two on one processor.
  EXPECT_EQ(Rotation(ProcessorPlan(order, 4), 4),
            (std::vector<Cpus>{{0, 4, 3, 7}, {3, 7, 2, 6}, {2, 6, 0, 4}, {0, 4, 3, 7}}));
  const auto start = ProcessorPlan::Clock::now();
  const ProcessorPlan plan(order, 2, start);
  EXPECT_EQ(plan.StepAt(start + std::chrono::milliseconds(999)), 0u);
  EXPECT_EQ(plan.StepAt(start + std::chrono::milliseconds(2500)), 2u);

  std::string error;
  EXPECT_TRUE(CheckChosenProcessors({0, 7, 4}, topology, error)) << error;
  const struct {
    Cpus cpus;
    std::string error;
  } refused[] = {{{0, 5}, "processor 5 does not exist or is offline"},
                 {{12}, "processor 12 does not exist or is offline"},
                 {{2, 1}, "processor 1 is not allowed by the process's affinity"}};
  for (const auto& c : refused) {
    EXPECT_FALSE(CheckChosenProcessors(c.cpus, topology, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(TopologyTest, CpuListsParseAsTheSystemWritesThem) {
  Cpus cpus;
  EXPECT_TRUE(ParseCpuList("0,2,8-11\n", cpus));
  EXPECT_EQ(cpus, (Cpus{0, 2, 8, 9, 10, 11}));
  for (const char* bad : {"", "1,,2", "3-1", "-1", "+1", "1-", "a", "0x1", "1 ,2", "70000"}) {
    EXPECT_FALSE(ParseCpuList(bad, cpus)) << bad;
  }
  // A tree without a node folder or any processor: nothing, and no fault.
  test_support::TempFolder empty;
  EXPECT_TRUE(platform::ReadSysfsTopology(empty.Path(), {0}).processors.empty());
}

}  // namespace
