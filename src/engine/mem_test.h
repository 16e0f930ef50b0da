#pragma once
// A test worker tests one share of the memory under test. It owns two equally sized
// buffers, A and B, that always hold the same words: a fault shows as a word of A that
// differs from the word at the same index of B. Each worker runs its own thread, which
// repeats test cycles until the worker is released; every mismatch is queued as a record.
//
// Typical use, all on the controlling (user-interface) thread:
//   IMemTest* worker = nullptr;
//   if (!Failed(CreateMemTest(kMemTestShuffle, worker)) &&
//       Failed(worker->Start(share, delayMs, highMemory))) { worker->Release(); ... }
//   ... once per status tick: while (worker->GetNextError(record)) report(record);
//   worker->Release();  // stops, joins and frees; the pointer is gone
//
// Threadsafety: CreateMemTest, Place, Start, GetNextError, GetStatus and Release are the
// controller's, from one thread. AllocateBuffers, RunCycle and Prepare run on the
// worker's own thread only, which also keeps itself on the processors of its seat. The
// workers share the counters of engine/engine_state.h, and a run's ProcessorPlan.

#include <cstdint>

#include "engine/hammer_cause.h"
#include "platform/hresult.h"
#include "topology/processor_topology.h"

class ProcessorPlan;

// Which buffer held the wrong word of a mismatch, as far as the worker can tell.
enum class MemTestBuffer : std::uint8_t {
  Unknown,  // found before the word was written: either may be wrong
  A,        // after a write, A differed from the value written and B held it
  B,
};

// One mismatch: the word read from buffer A and then the word at the same index of B.
// The differing bits are first ^ second. The rest says where: the run's front ends use
// it; the panel's log and status show only the two words.
struct MemTestError {
  std::uint64_t first;
  std::uint64_t second;
  std::uint64_t index = 0;  // of the word in each buffer
  // The addresses of the two words in this process; valid while the worker lives.
  std::uintptr_t addressA = 0;
  std::uintptr_t addressB = 0;
  MemTestBuffer suspect = MemTestBuffer::Unknown;
  // The worker's number in its run, from 0; set by the run as it drains the record.
  std::uint32_t worker = 0;
  // The row hammer method's records: `first` is the word found, `second` the word it
  // wrote there, both addresses the word's, and this what it hammered nearby.
  HammerCause hammer{};
  // The processor the worker was kept on when it found the mismatch; only when `located`
  // (a worker without a seat, or one the system would not keep there, is not).
  bool located = false;
  LogicalProcessor processor{};
  // How often the worker had moved to a processor by then: records of one stay on the
  // processor share a number.
  std::uint32_t stay = 0;
  // The processor the worker was kept on when it last wrote the word, before it found it
  // wrong; only when `writtenLocated`. A word goes wrong between its write and its read,
  // and workers move between cycles, so the two may differ.
  bool writtenLocated = false;
  LogicalProcessor writtenOn{};
};

// The bytes of a share that each word of buffer A takes with its mirror in B: the
// buffers hold share / kBytesPerMirroredWord words each.
inline constexpr std::uint64_t kBytesPerMirroredWord = 2 * sizeof(std::uint64_t);

// Where a worker stands, as the controller sees it.
enum class MemTestState : std::int32_t {
  Idle,      // created, not started
  Starting,  // thread running, preparing its method and committing its buffers
  Testing,   // running cycles
  Ended,     // thread ended after a stop request
  Failed,    // thread ended because Prepare or AllocateBuffers failed; see result
};

// How a worker's buffers are backed, both together, as filled.
struct MemTestPages {
  std::uint64_t askedLargeBytes = 0;  // asked for on large pages
  std::uint64_t largeBytes = 0;       // on large pages
  std::uint64_t lockedBytes = 0;      // locked in RAM
  // The memory node they were asked for on: that of the worker's processor, when seated.
  bool nodeAsked = false;
  std::uint32_t node = 0;
  double shareOnNode = -1;  // of their pages found on it, 0 to 1; negative: unknown
};

struct MemTestStatus {
  MemTestState state;
  HRESULT result;      // the failure of a Failed worker, else S_OK
  MemTestPages pages;  // from Testing on; none before
};

class IMemTest {
 public:
  virtual HRESULT AllocateBuffers() = 0;
  virtual HRESULT RunCycle() = 0;
  virtual HRESULT Prepare() = 0;
  // Starts the worker's thread on a share of memoryBytes (each buffer holds
  // memoryBytes / kBytesPerMirroredWord words). delayMs is the pause after each cycle,
  // for every worker of the process. E_FAIL when no thread could be created; release the
  // worker then.
  virtual HRESULT Start(std::uint64_t memoryBytes, std::uint32_t delayMs, bool highMemory) = 0;
  // Seats the worker on `plan` as worker number `seat`, before Start: its thread then runs
  // on one processor at a time, as the plan says. The plan must outlive the worker.
  // Without a seat, the worker runs wherever the system puts it.
  virtual void Place(const ProcessorPlan& plan, std::uint32_t seat) = 0;
  // Moves the oldest queued record to `error`; false, with `error` untouched, when none.
  virtual bool GetNextError(MemTestError& error) = 0;
  // Stops the thread (a running cycle ends within one iteration, a pause at once),
  // joins it, frees everything, and deletes the worker. Queued records are lost.
  virtual void Release() = 0;

 protected:
  virtual ~IMemTest() = default;

 public:
  // Whether the worker is testing, has ended, or has failed, and with which HRESULT.
  virtual MemTestStatus GetStatus() const = 0;
};

// The method indexes, in the order of the panel's list.
inline constexpr std::int32_t kMemTestRandom = 0;
inline constexpr std::int32_t kMemTestShuffle = 1;

// An idle worker of the method: E_INVALIDARG for an unknown method, E_OUTOFMEMORY when
// it cannot be allocated. `out` is null unless the result is S_OK.
HRESULT CreateMemTest(std::int32_t method, IMemTest*& out);

// The console companion's own method, "sweeping", after the panel's two. The panel does
// not offer it, and CreateMemTest refuses its index.
inline constexpr std::int32_t kMemTestSweep = 2;

// The console companion's row hammer method, after the sweep; never a default.
inline constexpr std::int32_t kMemTestHammer = 3;

// The console companion's factory: the panel's methods as CreateMemTest makes them,
// kMemTestSweep and kMemTestHammer. Fails as CreateMemTest does.
HRESULT CreateCompanionMemTest(std::int32_t method, IMemTest*& out);
