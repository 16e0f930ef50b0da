#include "diagnosis/bound_diagnosis.h"

const char* BoundName(Bound bound) {
  switch (bound) {
    case Bound::None:
      return "none";
    case Bound::Core:
      return "core";
    case Bound::Memory:
      return "memory";
    case Bound::Undecided:
      break;
  }
  return "undecided";
}

void BoundDiagnosis::Add(const MemTestError& error) {
  ++m_records;
  if (!error.located) {
    m_unlocated = true;
    return;
  }
  const CoreKey core = KeyOf(error.processor);
  const auto [word, added] = m_wordCore.emplace(std::pair{error.worker, error.index}, core);
  if (!added && word->second != core) m_wordOnTwoCores = true;
  ++m_errorsOnCore[core];
  const std::uint64_t onCpu = ++m_errorsOnCpu[error.processor.cpu];
  if (onCpu > m_processorErrors) {
    m_processorErrors = onCpu;
    m_processor = error.processor;
  }
  m_stays.emplace(error.worker, error.stay);
}

void BoundDiagnosis::SetCycles(std::uint32_t worker, const LogicalProcessor& processor,
                               std::uint64_t cycles) {
  m_cycles[{worker, processor.cpu}] = {KeyOf(processor), cycles};
}

Bound BoundDiagnosis::bound() const {
  if (m_records == 0) return Bound::None;
  if (m_wordOnTwoCores) return Bound::Memory;
  if (m_unlocated || m_errorsOnCore.size() != 1 || m_stays.size() < 2) return Bound::Undecided;
  // Every worker that found errors tested its buffers from another core too, cleanly.
  const CoreKey core = m_errorsOnCore.begin()->first;
  std::set<std::uint32_t> leftTheCore;
  for (const auto& [where, cycles] : m_cycles) {
    if (cycles.first != core && cycles.second != 0) leftTheCore.insert(where.first);
  }
  for (const auto& [worker, stay] : m_stays) {
    if (!leftTheCore.contains(worker)) return Bound::Undecided;
  }
  return Bound::Core;
}
