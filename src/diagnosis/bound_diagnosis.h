#pragma once
// Whether a run's errors follow a processor or stay with the memory. Each record tells
// which processor read the wrong word and which one last wrote it (where the worker was
// kept then). A word goes wrong between its write and its read, so an error counts
// against the cores of both, its suspects: a failing core stores a wrong value that is
// found by whichever processor reads the word next, which after a move is another one.
//
//   memory     some word failed when read by two different cores: the fault stays at its
//              address whoever visits it, and a core's faults do not keep to one word;
//   core       one core is a suspect of every error but at most one in kMovedShare (words
//              spoilt just before a move whose last write the worker could not place);
//              the errors it is a suspect of came in two or more stays of a worker (by
//              the stay that read them, or the one before for a word it only wrote), and
//              every worker that found them also ended cycles on other cores, at least as
//              many as make one error at the core's own rate (cycles elsewhere x its
//              errors >= cycles on the core): those buffers ran clean without it;
//   undecided  anything else, with the counts that made it so (BoundEvidence).
// The core weighed is the one that is a suspect of the most errors, on a tie the one that
// read more; it is named by its processor with the most errors, on a tie the one that
// read more. A record whose reader is not known is a suspect of no core.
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

// The counts the verdict weighed, for the likeliest core.
struct BoundEvidence {
  std::uint64_t errors = 0;           // every record
  std::uint64_t againstCore = 0;      // of which the core read or wrote the word
  std::uint64_t elsewhere = 0;        // of which it did neither (or the reader is not known)
  std::uint64_t allowed = 0;          // elsewhere that still leaves it bound to the core
  std::uint64_t stays = 0;            // of a worker there, with errors against it
  std::uint64_t cyclesOnCore = 0;     // ended there by the workers with errors against it
  std::uint64_t cyclesElsewhere = 0;  // and on other cores
  std::uint64_t wordsOnTwoCores = 0;  // words that failed when read by two cores
};

class BoundDiagnosis {
 public:
  // A core stays the suspect with up to errors / kMovedShare errors elsewhere.
  static constexpr std::uint64_t kMovedShare = 20;

  void Add(const MemTestError& error);
  // The cycles `worker` has ended on `processor` so far (replaces what was set before).
  void SetCycles(std::uint32_t worker, const LogicalProcessor& processor, std::uint64_t cycles);

  Bound bound() const;
  // The likeliest core's processor: named when bound() is Core.
  LogicalProcessor processor() const;
  BoundEvidence evidence() const;
  // The processors and cores that read errors.
  std::uint64_t processors() const;
  std::uint64_t cores() const;

 private:
  using CoreKey = std::pair<std::uint32_t, std::uint32_t>;  // package, core
  static CoreKey KeyOf(const LogicalProcessor& processor) {
    return {processor.package, processor.core};
  }
  struct CoreTally {
    std::uint64_t errors = 0;  // against it
    std::uint64_t reads = 0;
    std::set<std::pair<std::uint32_t, std::uint32_t>> stays;  // worker, stay
    std::map<std::uint32_t, std::uint64_t> byWorker;          // errors against it
  };
  struct ProcessorTally {
    LogicalProcessor processor;
    std::uint64_t errors = 0;  // against it
    std::uint64_t reads = 0;
  };
  struct WordReaders {
    CoreKey first;
    bool two = false;
  };

  // The likeliest core, or null without one.
  const std::pair<const CoreKey, CoreTally>* Likeliest() const;
  // Whether every worker with errors against `core` ended enough cycles elsewhere; adds
  // the cycles to `evidence`.
  bool RanCleanElsewhere(const CoreKey& core, const CoreTally& tally,
                         BoundEvidence& evidence) const;

  std::uint64_t m_records = 0;
  std::uint64_t m_wordsOnTwoCores = 0;
  std::map<std::pair<std::uint32_t, std::uint64_t>, WordReaders> m_words;  // worker, index
  std::map<CoreKey, CoreTally> m_cores;
  std::map<std::uint32_t, ProcessorTally> m_processors;
  // By worker and processor: the processor's core, and the cycles the worker ended there.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<CoreKey, std::uint64_t>> m_cycles;
};
