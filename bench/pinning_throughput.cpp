// What keeping workers on processors, and moving them once a second, costs: the workers'
// rate, in million iterations a second, floating where the system puts them and seated on
// the run's plan (topology/placement.h), side by side, for each method with one worker
// and with two, on 256 MB each. Both take turns, a few rounds of two seconds each, and the
// best round counts: neighbours on a shared machine only ever slow a round down.
//
// Native:  cmake --build --preset native --target pinning_throughput &&
//          build/native/bench/pinning_throughput
// Wine:    scripts/wine-run build/win64/bench/pinning_throughput.exe

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/engine_state.h"
#include "engine/mem_test.h"
#include "platform/processor_topology.h"
#include "topology/placement.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kShare = 256ull << 20;
constexpr auto kRound = std::chrono::seconds(2);
constexpr int kRounds = 3;

// Waits, polling each millisecond, until g_cycleCount passes `count`; the moment it did.
Clock::time_point CycleEndedAfter(std::int32_t count) {
  while (g_cycleCount <= count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return Clock::now();
}

// The workers' iterations a second over one round, from one cycle's end to another's, the
// first after their first cycles: a cycle is millions of iterations, too many to count
// the round in cycles begun.
double Round(std::int32_t method, std::uint32_t count, const ProcessorPlan* plan) {
  std::vector<IMemTest*> workers;
  g_cycleCount = 0;
  for (std::uint32_t w = 0; w < count; ++w) {
    IMemTest* worker = nullptr;
    if (Failed(CreateCompanionMemTest(method, worker))) break;
    if (plan) worker->Place(*plan, w);
    worker->Start(kShare, 0, false);
    workers.push_back(worker);
  }
  const auto start = CycleEndedAfter(static_cast<std::int32_t>(count));
  const std::int32_t first = g_cycleCount;
  std::this_thread::sleep_until(start + kRound);
  const std::int32_t before = g_cycleCount;
  const auto end = CycleEndedAfter(before);
  const double iterations = static_cast<double>(g_cycleCount - first) * g_cycleIterations.load();
  for (auto worker = workers.rbegin(); worker != workers.rend(); ++worker) (*worker)->Release();
  return iterations / std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main() {
  const ProcessorTopology topology = platform::ReadProcessorTopology();
  const char* const names[] = {"random", "shuffling", "sweeping"};
  std::printf("%-9s %4s   %8s %8s %6s   (M iterations/s)\n", "method", "wkrs", "floating", "pinned",
              "ratio");
  for (const std::int32_t method : {kMemTestRandom, kMemTestShuffle, kMemTestSweep}) {
    for (const std::uint32_t count : {1u, 2u}) {
      double floating = 0, pinned = 0;
      for (int round = 0; round < kRounds; ++round) {
        floating = std::max(floating, Round(method, count, nullptr));
        const ProcessorPlan plan(PlacementOrder(topology, {}), count);
        pinned = std::max(pinned, Round(method, count, &plan));
      }
      std::printf("%-9s %4u   %8.1f %8.1f %6.2f\n", names[method], count, floating / 1e6,
                  pinned / 1e6, pinned / floating);
      std::fflush(stdout);
    }
  }
  return 0;
}
