// The core-or-memory verdict over plain records: who read each wrong word, who last wrote
// it, in which stay, and the cycles each processor ran.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/bound_diagnosis.h"

namespace {

// Processors 0 and 1 are cores of their own; 2 and 3 are the two threads of core 2.
LogicalProcessor Cpu(std::uint32_t cpu) {
  return {cpu, cpu < 2 ? cpu : 2, 0, 0};
}

// A record of word `word` of worker 0, read on `read` in stay `stay`, last written on
// `written` (-1: not known; a `read` of -1: neither is).
struct Found {
  int read;
  int written;
  std::uint64_t word;
  std::uint32_t stay;
};

struct Case {
  const char* name;
  std::vector<Found> found;
  std::vector<std::uint64_t> cycles;  // worker 0's on processors 0, 1, 2, 3
  Bound bound;
  std::uint32_t named;  // the processor named, when bound to a core
};

// `count` records at words from `word` on, read on `read` and written on `written`, in
// stays `stay`, `stay` + 2, ... of `stays`.
std::vector<Found> Many(int count, int read, int written, std::uint64_t word, std::uint32_t stay,
                        std::uint32_t stays) {
  std::vector<Found> found;
  for (int i = 0; i < count; ++i) {
    found.push_back({read, written, word + static_cast<std::uint64_t>(i),
                     stay + 2 * (static_cast<std::uint32_t>(i) % stays)});
  }
  return found;
}

std::vector<Found> Join(std::vector<Found> a, const std::vector<Found>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(BoundDiagnosisTest, WeighsWhoReadAndWhoWroteEachWrongWord) {
  const std::vector<Case> cases = {
      {"no errors", {}, {50, 50, 0, 0}, Bound::None, 0},
      // Spoilt on 1 and found there, and twice found on 0 right after a move from 1.
      {"core with reads after moves",
       Join(Many(10, 1, 1, 100, 1, 3), Many(2, 0, 1, 500, 2, 2)),
       {50, 50, 0, 0},
       Bound::Core,
       1},
      // Changed just after the worker came to 1: each was last written on 0, and read on
      // 1. Both cores touched every word; the one that read them is named.
      {"core that read words written elsewhere",
       Many(2, 1, 0, 100, 1, 2),
       {50, 50, 0, 0},
       Bound::Core,
       1},
      {"one word read failing on two cores",
       {{1, 1, 7, 1}, {0, 0, 7, 2}, {1, 1, 9, 3}},
       {50, 50, 0, 0},
       Bound::Memory,
       0},
      {"errors of both cores at different words",
       Join(Many(5, 1, 1, 100, 1, 3), Many(5, 0, 0, 200, 2, 3)),
       {50, 50, 0, 0},
       Bound::Undecided,
       0},
      // One error in twenty may lie elsewhere; two in twenty-one may not.
      {"one error in twenty elsewhere",
       Join(Many(20, 1, 1, 100, 1, 4), Many(1, 0, 0, 900, 2, 1)),
       {50, 50, 0, 0},
       Bound::Core,
       1},
      {"two errors in twenty-one elsewhere",
       Join(Many(19, 1, 1, 100, 1, 4), Many(2, 0, 0, 900, 2, 1)),
       {50, 50, 0, 0},
       Bound::Undecided,
       0},
      {"one stay", Many(4, 1, 1, 100, 1, 1), {50, 50, 0, 0}, Bound::Undecided, 0},
      // Two errors in 100 cycles on 1: 49 cycles elsewhere would not show one.
      {"too few cycles elsewhere", Many(2, 1, 1, 100, 1, 2), {49, 100, 0, 0}, Bound::Undecided, 0},
      {"just enough cycles elsewhere", Many(2, 1, 1, 100, 1, 2), {50, 100, 0, 0}, Bound::Core, 1},
      {"never elsewhere", Many(2, 1, 1, 100, 1, 2), {0, 100, 0, 0}, Bound::Undecided, 0},
      // Threads of one core: the core is bound, named by its thread with most errors.
      {"two threads of one core",
       Join(Many(3, 3, 3, 100, 1, 3), Many(1, 2, 3, 300, 2, 1)),
       {50, 0, 25, 25},
       Bound::Core,
       3},
      {"a reader not known",
       {{1, 1, 100, 1}, {1, 1, 101, 3}, {-1, -1, 102, 0}},
       {50, 50, 0, 0},
       Bound::Undecided,
       0},
      {"a writer not known", {{1, -1, 100, 1}, {1, 1, 101, 3}}, {50, 50, 0, 0}, Bound::Core, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoundDiagnosis diagnosis;
    for (std::uint32_t cpu = 0; cpu < c.cycles.size(); ++cpu) {
      diagnosis.SetCycles(0, Cpu(cpu), c.cycles[cpu]);
    }
    for (const Found& found : c.found) {
      MemTestError error{1, 2, found.word};
      error.stay = found.stay;
      if (found.read >= 0) {
        error.located = true;
        error.processor = Cpu(static_cast<std::uint32_t>(found.read));
      }
      if (found.written >= 0) {
        error.writtenLocated = true;
        error.writtenOn = Cpu(static_cast<std::uint32_t>(found.written));
      }
      diagnosis.Add(error);
    }
    EXPECT_EQ(BoundName(diagnosis.bound()), std::string(BoundName(c.bound)));
    if (c.bound == Bound::Core) {
      EXPECT_EQ(diagnosis.processor().cpu, c.named);
    }
  }
}

TEST(BoundDiagnosisTest, TellsTheCountsItWeighed) {
  BoundDiagnosis diagnosis;
  diagnosis.SetCycles(0, Cpu(0), 30);
  diagnosis.SetCycles(0, Cpu(1), 40);
  diagnosis.SetCycles(1, Cpu(0), 5);
  for (const Found& found : Join(Many(3, 1, 1, 100, 1, 3), Many(1, 0, 0, 900, 2, 1))) {
    MemTestError error{1, 2, found.word};
    error.stay = found.stay;
    error.located = error.writtenLocated = true;
    error.processor = Cpu(static_cast<std::uint32_t>(found.read));
    error.writtenOn = Cpu(static_cast<std::uint32_t>(found.written));
    diagnosis.Add(error);
  }
  const BoundEvidence evidence = diagnosis.evidence();
  EXPECT_EQ(evidence.errors, 4u);
  EXPECT_EQ(evidence.againstCore, 3u);
  EXPECT_EQ(evidence.elsewhere, 1u);
  EXPECT_EQ(evidence.allowed, 0u);
  EXPECT_EQ(evidence.stays, 3u);
  // Worker 1 found nothing: its cycles are not weighed.
  EXPECT_EQ(evidence.cyclesOnCore, 40u);
  EXPECT_EQ(evidence.cyclesElsewhere, 30u);
  EXPECT_EQ(diagnosis.processors(), 2u);
  EXPECT_EQ(diagnosis.cores(), 2u);
  EXPECT_EQ(diagnosis.bound(), Bound::Undecided);
}

}  // namespace
