#pragma once
// Whether a run's errors follow a processor or stay with the memory, from where each was
// found: on which processor, in which worker's buffers, at which word, during which stay
// of the worker on that processor, and how many cycles each worker ended on each core.
//
//   memory     a failing word was found failing from two or more cores: the fault stays
//              at its address whichever processor visits it;
//   core       every error was found on one core (one processor or its siblings), in two
//              or more stays there (several buffers, or one buffer the processor left and
//              came back to), and each worker that found them also ended cycles on another
//              core, which found nothing: the errors come and go with the processor;
//   undecided  anything else: errors on several cores at different words, a single stay,
//              or a worker that never left the core (one processor only).
// A record whose processor is not known counts for neither, and leaves the run undecided
// unless a word failed on two cores.
//
// Threadsafety: the thread of the run's recorder only (see record/run_recorder.h).

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "engine/mem_test.h"

enum class Bound { None, Core, Memory, Undecided };

// "none", "core", "memory", "undecided".
const char* BoundName(Bound bound);

class BoundDiagnosis {
 public:
  void Add(const MemTestError& error);
  // The cycles `worker` has ended on `processor` so far (replaces what was set before).
  void SetCycles(std::uint32_t worker, const LogicalProcessor& processor, std::uint64_t cycles);

  Bound bound() const;
  // The processor that found most of the errors, when bound() is Core.
  const LogicalProcessor& processor() const { return m_processor; }
  // The processors and cores that found errors.
  std::uint64_t processors() const { return m_errorsOnCpu.size(); }
  std::uint64_t cores() const { return m_errorsOnCore.size(); }

 private:
  using CoreKey = std::pair<std::uint32_t, std::uint32_t>;  // package, core
  static CoreKey KeyOf(const LogicalProcessor& processor) {
    return {processor.package, processor.core};
  }

  std::uint64_t m_records = 0;
  bool m_unlocated = false;
  bool m_wordOnTwoCores = false;
  std::map<std::pair<std::uint32_t, std::uint64_t>, CoreKey> m_wordCore;  // worker, index
  std::map<std::uint32_t, std::uint64_t> m_errorsOnCpu;
  std::map<CoreKey, std::uint64_t> m_errorsOnCore;
  std::set<std::pair<std::uint32_t, std::uint32_t>> m_stays;  // worker, stay
  // By worker and processor: the processor's core, and the cycles the worker ended there.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<CoreKey, std::uint64_t>> m_cycles;
  LogicalProcessor m_processor{};
  std::uint64_t m_processorErrors = 0;
};
