#pragma once
// Where a run's workers run: each on one logical processor at a time, spread so that they
// share as little as possible, and moved together from processor to processor during the
// run, so that every buffer is tested from several cores and every core tests several
// buffers.
//
// The order in which workers take processors (PlacementOrder):
//   1. the processors the process may run on, or those the user chose;
//   2. their cores, performance cores first (cores of unknown type count as such), then
//      efficiency cores; within each kind, one core of every (node, package) in turn, so
//      that workers spread over packages and memory nodes;
//   3. the first thread (the lowest number) of every core in that order, then the second
//      thread of every core, and so on: siblings only once every core has a worker.
// Worker w starts on processor w of that order (w modulo their number when there are
// more workers than processors).
//
// Rotation (ProcessorPlan::At): the processors of each node form a ring, in placement
// order. At step s, a worker that started at position p of its node's ring runs at
// position (p + s) modulo the ring's size. All workers take one step together, so no two
// share a processor while there are enough, and a worker never leaves its node (nor its
// memory). One worker on two processors alternates; a ring of one stays.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "topology/processor_topology.h"

// The placement order of the processors in `chosen` (every allowed one when empty).
std::vector<LogicalProcessor> PlacementOrder(const ProcessorTopology& topology,
                                             const std::vector<std::uint32_t>& chosen);

// False, with the reason in `error`, when a processor of `cpus` is not online or not
// allowed by the process's affinity.
bool CheckChosenProcessors(const std::vector<std::uint32_t>& cpus,
                           const ProcessorTopology& topology, std::string& error);

// A run's seats: made by the controlling thread before the workers start, shared with
// them until they are released. At and StepAt are read by the workers; CountCycle is
// called by each worker for itself, Cycles by the controlling thread, at any time.
class ProcessorPlan {
 public:
  using Clock = std::chrono::steady_clock;
  // The time between steps: workers move at the end of a cycle, at most once per step.
  static constexpr std::chrono::seconds kStep{1};

  // `workers` seats on `order` (from PlacementOrder); empty `order` leaves every worker
  // where the system puts it. The steps are counted from `start`.
  ProcessorPlan(std::vector<LogicalProcessor> order, std::uint32_t workers,
                Clock::time_point start = Clock::now());

  // The rotation step at `now`: whole kStep since the start.
  std::uint64_t StepAt(Clock::time_point now) const;
  // Which of processors() `worker` runs on at `step`; null when there are none.
  const LogicalProcessor* At(std::uint32_t worker, std::uint64_t step) const;

  // Counts one cycle that `worker` ended on `processor` (one of processors()).
  void CountCycle(std::uint32_t worker, const LogicalProcessor* processor) const;
  // The cycles `worker` ended on processors()[index].
  std::uint64_t Cycles(std::uint32_t worker, std::size_t index) const;

  // The processors in placement order.
  const std::vector<LogicalProcessor>& processors() const { return m_order; }
  std::uint32_t workers() const { return m_workers; }

 private:
  struct Seat {
    std::uint32_t ring;      // the worker's node's ring
    std::uint32_t position;  // where it starts on it
  };

  const std::vector<LogicalProcessor> m_order;
  const std::uint32_t m_workers;
  const Clock::time_point m_start;
  std::vector<std::vector<std::uint32_t>> m_rings;  // indexes into m_order, one per node
  std::vector<Seat> m_seats;
  // [worker * m_order.size() + index]
  std::unique_ptr<std::atomic<std::uint64_t>[]> m_cycles;
};
