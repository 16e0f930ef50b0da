#include "topology/placement.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

bool Contains(const std::vector<std::uint32_t>& cpus, std::uint32_t cpu) {
  return std::find(cpus.begin(), cpus.end(), cpu) != cpus.end();
}

// One core's usable threads, lowest number first, and its node.
struct Core {
  std::vector<LogicalProcessor> threads;
};

// The cores of one kind in turn over their (node, package) groups.
std::vector<const Core*> Interleave(
    const std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<const Core*>>& groups) {
  std::vector<const Core*> cores;
  for (std::size_t round = 0;; ++round) {
    bool any = false;
    for (const auto& [where, members] : groups) {
      if (round >= members.size()) continue;
      cores.push_back(members[round]);
      any = true;
    }
    if (!any) return cores;
  }
}

}  // namespace

std::vector<LogicalProcessor> PlacementOrder(const ProcessorTopology& topology,
                                             const std::vector<std::uint32_t>& chosen) {
  // Cores by package and core number; topology.processors ascend, so threads do too.
  std::map<std::pair<std::uint32_t, std::uint32_t>, Core> cores;
  for (const LogicalProcessor& processor : topology.processors) {
    const bool usable = chosen.empty() ? processor.allowed : Contains(chosen, processor.cpu);
    if (usable) cores[{processor.package, processor.core}].threads.push_back(processor);
  }
  // By kind, then by (node, package) of the core's first thread.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<const Core*>> fast, slow;
  for (const auto& [key, core] : cores) {
    const LogicalProcessor& first = core.threads.front();
    auto& groups = first.type == CoreType::Efficiency ? slow : fast;
    groups[{first.node, first.package}].push_back(&core);
  }
  std::vector<const Core*> ordered = Interleave(fast);
  const std::vector<const Core*> efficiency = Interleave(slow);
  ordered.insert(ordered.end(), efficiency.begin(), efficiency.end());

  std::vector<LogicalProcessor> order;
  for (std::size_t thread = 0;; ++thread) {
    const std::size_t before = order.size();
    for (const Core* core : ordered) {
      if (thread < core->threads.size()) order.push_back(core->threads[thread]);
    }
    if (order.size() == before) return order;
  }
}

bool CheckChosenProcessors(const std::vector<std::uint32_t>& cpus,
                           const ProcessorTopology& topology, std::string& error) {
  for (const std::uint32_t cpu : cpus) {
    const LogicalProcessor* processor = topology.Find(cpu);
    if (processor == nullptr) {
      error = "processor " + std::to_string(cpu) + " does not exist or is offline";
      return false;
    }
    if (!processor->allowed) {
      error = "processor " + std::to_string(cpu) + " is not allowed by the process's affinity";
      return false;
    }
  }
  return true;
}

ProcessorPlan::ProcessorPlan(std::vector<LogicalProcessor> order, std::uint32_t workers,
                             Clock::time_point start)
    : m_order(std::move(order)),
      m_workers(workers),
      m_start(start),
      m_cycles(new std::atomic<std::uint64_t>[std::size_t{workers} * m_order.size()]()) {
  if (m_order.empty()) return;
  std::map<std::uint32_t, std::uint32_t> ringOfNode;
  for (std::uint32_t i = 0; i < m_order.size(); ++i) {
    const auto [ring, added] =
        ringOfNode.emplace(m_order[i].node, static_cast<std::uint32_t>(m_rings.size()));
    if (added) m_rings.emplace_back();
    m_rings[ring->second].push_back(i);
  }
  for (std::uint32_t worker = 0; worker < workers; ++worker) {
    const std::uint32_t start = worker % static_cast<std::uint32_t>(m_order.size());
    const std::uint32_t ring = ringOfNode[m_order[start].node];
    const auto& members = m_rings[ring];
    const auto position = static_cast<std::uint32_t>(
        std::find(members.begin(), members.end(), start) - members.begin());
    m_seats.push_back({ring, position});
  }
}

std::uint64_t ProcessorPlan::StepAt(Clock::time_point now) const {
  if (now <= m_start) return 0;
  return static_cast<std::uint64_t>((now - m_start) / kStep);
}

const LogicalProcessor* ProcessorPlan::At(std::uint32_t worker, std::uint64_t step) const {
  if (m_seats.empty()) return nullptr;
  const Seat& seat = m_seats[worker % m_seats.size()];
  const auto& ring = m_rings[seat.ring];
  return &m_order[ring[(seat.position + step) % ring.size()]];
}

void ProcessorPlan::CountCycle(std::uint32_t worker, const LogicalProcessor* processor) const {
  if (processor == nullptr || worker >= m_workers) return;
  const std::size_t index = static_cast<std::size_t>(processor - m_order.data());
  m_cycles[worker * m_order.size() + index].fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t ProcessorPlan::Cycles(std::uint32_t worker, std::size_t index) const {
  return m_cycles[worker * m_order.size() + index].load(std::memory_order_relaxed);
}
