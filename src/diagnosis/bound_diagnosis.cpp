#include "diagnosis/bound_diagnosis.h"

#include <tuple>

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
  if (!error.located) return;
  const CoreKey reader = KeyOf(error.processor);
  const auto [word, added] =
      m_words.emplace(std::pair{error.worker, error.index}, WordReaders{reader});
  if (!added && !word->second.two && word->second.first != reader) {
    word->second.two = true;
    ++m_wordsOnTwoCores;
  }

  CoreTally& read = m_cores[reader];
  ++read.errors;
  ++read.reads;
  read.stays.emplace(error.worker, error.stay);
  ++read.byWorker[error.worker];
  ProcessorTally& reading = m_processors[error.processor.cpu];
  reading.processor = error.processor;
  ++reading.errors;
  ++reading.reads;
  if (!error.writtenLocated || error.writtenOn.cpu == error.processor.cpu) return;

  ProcessorTally& writing = m_processors[error.writtenOn.cpu];
  writing.processor = error.writtenOn;
  ++writing.errors;
  const CoreKey writer = KeyOf(error.writtenOn);
  if (writer == reader) return;
  // The worker has moved since it wrote the word: the stay before the one that read it.
  CoreTally& wrote = m_cores[writer];
  ++wrote.errors;
  wrote.stays.emplace(error.worker, error.stay == 0 ? 0 : error.stay - 1);
  ++wrote.byWorker[error.worker];
}

void BoundDiagnosis::SetCycles(std::uint32_t worker, const LogicalProcessor& processor,
                               std::uint64_t cycles) {
  m_cycles[{worker, processor.cpu}] = {KeyOf(processor), cycles};
}

const std::pair<const BoundDiagnosis::CoreKey, BoundDiagnosis::CoreTally>*
BoundDiagnosis::Likeliest() const {
  const std::pair<const CoreKey, CoreTally>* best = nullptr;
  for (const auto& core : m_cores) {
    if (best == nullptr || std::tie(core.second.errors, core.second.reads) >
                               std::tie(best->second.errors, best->second.reads)) {
      best = &core;
    }
  }
  return best;
}

bool BoundDiagnosis::RanCleanElsewhere(const CoreKey& core, const CoreTally& tally,
                                       BoundEvidence& evidence) const {
  bool clean = true;
  for (const auto& [worker, errors] : tally.byWorker) {
    std::uint64_t on = 0, elsewhere = 0;
    for (const auto& [where, cycles] : m_cycles) {
      if (where.first != worker) continue;
      (cycles.first == core ? on : elsewhere) += cycles.second;
    }
    evidence.cyclesOnCore += on;
    evidence.cyclesElsewhere += elsewhere;
    clean = clean && elsewhere != 0 && elsewhere * errors >= on;
  }
  return clean;
}

BoundEvidence BoundDiagnosis::evidence() const {
  BoundEvidence evidence;
  evidence.errors = m_records;
  evidence.elsewhere = m_records;
  evidence.allowed = m_records / kMovedShare;
  evidence.wordsOnTwoCores = m_wordsOnTwoCores;
  if (const auto* likeliest = Likeliest()) {
    const CoreTally& tally = likeliest->second;
    evidence.againstCore = tally.errors;
    evidence.elsewhere = m_records - tally.errors;
    evidence.stays = tally.stays.size();
    RanCleanElsewhere(likeliest->first, tally, evidence);
  }
  return evidence;
}

Bound BoundDiagnosis::bound() const {
  if (m_records == 0) return Bound::None;
  if (m_wordsOnTwoCores != 0) return Bound::Memory;
  const auto* likeliest = Likeliest();
  if (likeliest == nullptr) return Bound::Undecided;
  const CoreTally& tally = likeliest->second;
  BoundEvidence cycles;
  if (m_records - tally.errors > m_records / kMovedShare || tally.stays.size() < 2 ||
      !RanCleanElsewhere(likeliest->first, tally, cycles)) {
    return Bound::Undecided;
  }
  return Bound::Core;
}

LogicalProcessor BoundDiagnosis::processor() const {
  const auto* likeliest = Likeliest();
  const ProcessorTally* best = nullptr;
  for (const auto& [cpu, tally] : m_processors) {
    if (likeliest == nullptr || KeyOf(tally.processor) != likeliest->first) continue;
    if (best == nullptr ||
        std::tie(tally.errors, tally.reads) > std::tie(best->errors, best->reads)) {
      best = &tally;
    }
  }
  return best != nullptr ? best->processor : LogicalProcessor{};
}

std::uint64_t BoundDiagnosis::processors() const {
  std::uint64_t reading = 0;
  for (const auto& [cpu, tally] : m_processors) reading += tally.reads != 0 ? 1 : 0;
  return reading;
}

std::uint64_t BoundDiagnosis::cores() const {
  std::uint64_t reading = 0;
  for (const auto& [core, tally] : m_cores) reading += tally.reads != 0 ? 1 : 0;
  return reading;
}
