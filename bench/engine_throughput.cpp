// How close the test workers come to the machine's limit for their access pattern, on
// each kind of page, and which kind each method is faster on. For shares of 256 MB and
// 1 GiB (and 4 GiB when there is the memory for two), for each method, with one worker
// and with two, it prints in one run:
//   - the real workers' rate (CreateMemTest, Start, iterations per second after each
//     worker's first cycle), once on 4 KiB pages and once on 2 MiB pages;
//   - a limit kernel's rate: the same access pattern (random: uniformly random indexes;
//     shuffling: the worker's own block order and the same sweep; sweeping: a stream
//     through both buffers in address order, a block at a time, compared, written and
//     compared again) with a trivially cheap index and value generator, at the best of a
//     few prefetch distances (and, for shuffling, of a few paces), on one thread and on
//     two threads at once;
//   - the ratios: the workers against the kernel over the same pages, on as many threads;
//   - the kind of page the workers ask for by default (IMemTestImpl::PagesFor), and how
//     fast they are on it against the other kind: at least 0.9 is the aim.
// Where the workers get no large pages (under Wine, say), everything runs over 4 KiB
// pages only.
//
// The kernel runs on the workers' own buffers, on the workers' own threads, between
// their cycles: all workers finish a cycle, all run the kernel for as many iterations,
// and go on with their next cycle. When the workers' buffers are on large pages, each
// worker's thread also has a pair of buffers of its own on 4 KiB pages, as large as the
// worker's, and the kernel takes turns over both pairs. Memory in a virtual machine is
// not equally fast everywhere, and neighbours come and go; this way both rates see the
// same pages and the same moments. Neighbours only ever slow a phase down, so each rate
// is that of its fastest phase. The kernel writes each value to both buffers, so the
// mirrors stay equal and the workers find nothing.
//
// With `hammer` among its arguments (or none), it also prints the row hammer worker's
// loop (HammerFor, which reads the time-stamp counter between chunks) beside the bare
// reference loop (HammerBare) over the same pairs of lines 128 KiB apart in 2 MiB of
// large pages: iterations per second, each the best of several refresh windows taken in
// turns, and the activations per aggressor per 64 ms that the worker's rate makes.
//
// Native:  cmake --build --preset native --target engine_throughput &&
//          build/native/bench/engine_throughput
// Wine:    cmake --build --preset win64 --target engine_throughput &&
//          scripts/wine-run build/win64/bench/engine_throughput.exe
// Both, one after the other: scripts/bench-engine native win64

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "diag/format.h"
#include "diag/physical_memory.h"
#include "engine/block_compare.h"
#include "engine/engine_state.h"
#include "engine/mem_test_impl.h"
#include "engine/mem_test_shuffle.h"
#include "engine/mem_test_sweep.h"
#include "hammer/hammer_figures.h"
#include "hammer/hammer_loop.h"
#include "platform/pages.h"
#include "random/vector_width.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measuring ends once the workers' cycles took this long together, and every kernel
// variant had at least kMinRounds phases.
constexpr std::chrono::milliseconds kMinWindow(2000);
constexpr int kMinRounds = 3;

// How a kernel runs: `distance` iterations between a prefetch and its visit (0 is none),
// and `pace` extra steps of its value generator that every iteration waits for.
struct Variant {
  int distance;
  int pace;
};
constexpr int kMaxAhead = 32;

// The variants each method's kernel tries; the best one counts. The shuffle method's
// blocks lie a power of two apart, so its lines conflict in the caches: prefetched, or
// with too many iterations in flight at once, they evict each other before they are
// used, and that kernel runs fastest when it is held back to a few iterations at a time.
std::vector<Variant> VariantsOf(std::int32_t method) {
  if (method == kMemTestShuffle) return {{0, 0}, {32, 0}, {0, 2}, {0, 3}, {0, 4}, {0, 6}};
  return {{0, 0}, {8, 0}, {16, 0}, {32, 0}};
}
// The stream runs ahead of itself on its own: the sweeping kernel prefetches this many
// times further, in words.
constexpr int kStreamDistanceScale = 32;

// The kernels' cheap generator: xorshift64.
struct Cheap {
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

// One block of the stream kernel: compared, written with the lanes of `value` counting
// on, compared again; prefetching `prefetchAt` words ahead unless 0. True on a mismatch.
[[gnu::always_inline]] inline bool StreamBlock(std::uint64_t* a, std::uint64_t* b, std::uint64_t n,
                                               std::uint64_t prefetchAt, WordLanes& value) {
  if (prefetchAt != 0) {
    for (std::uint64_t k = 0; k < n; k += 8) {
      __builtin_prefetch(a + prefetchAt + k, 1);
      __builtin_prefetch(b + prefetchAt + k, 1);
    }
  }
  ForgetMemory();
  const bool before = BlockDifferences(a, b, n) != 0;
  WordLanes counting = value;
  std::uint64_t k = 0;
  for (; k + 4 <= n; k += 4) {
    counting += 0x9E3779B97F4A7C15ull;
    std::memcpy(a + k, &counting, sizeof counting);
    std::memcpy(b + k, &counting, sizeof counting);
  }
  for (; k < n; ++k) {
    counting += 0x9E3779B97F4A7C15ull;
    a[k] = counting[0];
    b[k] = counting[0];
  }
  value = counting;
  ForgetMemory();
  return before || BlockDifferences(a, b, n) != 0;
}

// The kernel compiled as the sweeping worker's fast path is: for any x86-64 processor,
// and for those with 256-bit vectors.
using StreamBlockFunction = bool (*)(std::uint64_t*, std::uint64_t*, std::uint64_t, std::uint64_t,
                                     WordLanes&);

bool StreamBlockBaseline(std::uint64_t* a, std::uint64_t* b, std::uint64_t n,
                         std::uint64_t prefetchAt, WordLanes& value) {
  return StreamBlock(a, b, n, prefetchAt, value);
}

[[gnu::target("avx2")]] bool StreamBlockAvx2(std::uint64_t* a, std::uint64_t* b, std::uint64_t n,
                                             std::uint64_t prefetchAt, WordLanes& value) {
  return StreamBlock(a, b, n, prefetchAt, value);
}

// The iteration the workers share, on indexes known `distance` iterations before, over
// a worker's buffers; values from a chain of 1 + `pace` generator steps.
class Kernel {
 public:
  // `table` is the shuffling worker's own block order, so that both sweep alike.
  Kernel(std::int32_t method, std::uint64_t share, std::uint64_t* a, std::uint64_t* b,
         std::uint64_t seed, std::vector<std::uint64_t> table)
      : m_method(method),
        m_words(share / kBytesPerMirroredWord),
        m_a(a),
        m_b(b),
        m_table(std::move(table)) {
    m_state.cheap.state = seed | 1;
    if (!m_table.empty()) m_stride = share / (m_table.size() * kBytesPerMirroredWord);
    m_state.blocksLeft = m_table.size();
  }
  std::uint64_t Mismatches() const { return m_mismatches; }
  void Mismatch();

  void Run(std::uint64_t iterations, Variant variant) {
    const int distance = variant.distance;
    const int pace = variant.pace;
    if (m_method == kMemTestSweep) {
      Stream(iterations, distance * kStreamDistanceScale);
    } else if (m_method == kMemTestRandom) {
      Loop(iterations, distance, pace, [words = m_words](State& state) {
        // Uniform over the words by a multiply, not a divide.
        return static_cast<std::uint64_t>(
            (static_cast<unsigned __int128>(state.cheap.Next()) * words) >> 64);
      });
    } else {
      Loop(iterations, distance, pace,
           [table = m_table.data(), blocks = m_table.size(), stride = m_stride](State& state) {
             if (state.blocksLeft == 0) {
               state.blocksLeft = blocks;
               if (++state.offset == stride) state.offset = 0;
             }
             return state.offset + table[--state.blocksLeft];
           });
    }
  }

 private:
  struct State {
    Cheap cheap;
    std::uint64_t blocksLeft = 0;
    std::uint64_t offset = 0;
  };

  // Works on copies of the state, which stay in registers: the buffers' words could
  // otherwise alias the members, and every store to them would cost a reload.
  template <class NextIndex>
  void Loop(std::uint64_t iterations, int distance, int pace, NextIndex nextIndex) {
    State state = m_state;
    std::uint64_t ahead[kMaxAhead];
    for (int k = 0; k < distance; ++k) ahead[k] = nextIndex(state);
    volatile std::uint64_t* const a = m_a;
    volatile std::uint64_t* const b = m_b;
    int slot = 0;
    for (std::uint64_t n = 0; n < iterations; ++n) {
      std::uint64_t i;
      if (distance == 0) {
        i = nextIndex(state);
      } else {
        i = ahead[slot];
        const std::uint64_t next = nextIndex(state);
        ahead[slot] = next;
        if (++slot == distance) slot = 0;
        __builtin_prefetch(m_a + next, 1);
        __builtin_prefetch(m_b + next, 1);
      }
      if (a[i] != b[i]) [[unlikely]]
        Mismatch();
      std::uint64_t value = state.cheap.Next();
      for (int step = 0; step < pace; ++step) value = state.cheap.Next();
      a[i] = value;
      b[i] = value;
      if (a[i] != b[i]) [[unlikely]]
        Mismatch();
    }
    m_state = state;
  }

  // Through the words in address order from where the last phase ended, as the sweep
  // goes: a block compared as a whole, written, and compared again.
  void Stream(std::uint64_t iterations, int distance) {
    constexpr std::uint64_t kBlock = CMemTestSweep::kBlockWords;
    std::uint64_t* const a = m_a;
    std::uint64_t* const b = m_b;
    const std::uint64_t words = m_words;
    const StreamBlockFunction streamBlock = m_streamBlock;
    std::uint64_t position = m_position;
    WordLanes value = m_streamValue;
    for (std::uint64_t done = 0; done < iterations;) {
      const std::uint64_t n =
          std::min({kBlock - position % kBlock, iterations - done, words - position});
      const std::uint64_t prefetchAt = position + distance + n <= words ? distance : 0;
      if (streamBlock(a + position, b + position, n, prefetchAt, value)) [[unlikely]]
        Mismatch();
      done += n;
      position += n;
      if (position == words) position = 0;
    }
    m_position = position;
    m_streamValue = value;
  }

  std::int32_t m_method;
  std::uint64_t m_words;
  std::uint64_t* m_a;
  std::uint64_t* m_b;
  std::vector<std::uint64_t> m_table;
  std::uint64_t m_stride = 0;
  // The stream's next word. It starts half the buffers away from the worker, which
  // starts at word 0 and goes as far per cycle as the stream per phase: neither ever
  // finds the words the other has just left in the caches.
  std::uint64_t m_position = m_words / 2;
  WordLanes m_streamValue{1, 2, 3, 4};
  const StreamBlockFunction m_streamBlock =
      ProcessorVectorWidth() >= VectorWidth::Avx2 ? &StreamBlockAvx2 : &StreamBlockBaseline;
  State m_state;
  std::uint64_t m_mismatches = 0;
};

// Out of line, like the workers' own record of a mismatch: the loop goes on predicting
// that words match instead of waiting for each comparison.
[[gnu::noinline, gnu::cold]] void Kernel::Mismatch() {
  ++m_mismatches;
}

// The workers' meeting point between phases. The last thread to arrive runs
// `phaseEnded` before any of them goes on; a thread that will never arrive is dropped.
// (The standard library's barrier of the cross compiler's release can hang in its wait.)
template <class PhaseEnded>
class Barrier {
 public:
  Barrier(int count, PhaseEnded phaseEnded) : m_count(count), m_phaseEnded(phaseEnded) {}

  void ArriveAndWait() {
    std::unique_lock lock(m_mutex);
    const std::uint64_t generation = m_generation;
    if (++m_arrived == m_count) {
      NextPhase();
    } else {
      m_changed.wait(lock, [&] { return m_generation != generation; });
    }
  }

  void Drop() {
    std::lock_guard lock(m_mutex);
    if (--m_count == m_arrived && m_arrived != 0) NextPhase();
  }

 private:
  void NextPhase() {
    m_phaseEnded();
    m_arrived = 0;
    ++m_generation;
    m_changed.notify_all();
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_count;
  int m_arrived = 0;
  std::uint64_t m_generation = 0;
  PhaseEnded m_phaseEnded;
};

struct Rates {
  double workers = 0;       // iterations per second, all workers together
  double largeKernels = 0;  // likewise, of the best variant over 2 MiB pages; 0 when none
  double smallKernels = 0;  // likewise, over 4 KiB pages
  bool largePages = false;  // the workers' own buffers were on 2 MiB pages
};

// A pair of buffers on 4 KiB pages for a kernel of its own, filled, so that no phase
// pays for their first touch. Both hold the same words, as a worker's do.
class SmallPagePair {
 public:
  explicit SmallPagePair(std::uint64_t share)
      : m_bytes(share / kBytesPerMirroredWord * sizeof(std::uint64_t)) {
    for (void*& pages : m_pages) {
      if (Failed(platform::AllocatePages(m_bytes, false, platform::PageKind::Normal, pages))) {
        pages = nullptr;
      } else {
        std::memset(pages, 0x55, m_bytes);
      }
    }
  }
  SmallPagePair(const SmallPagePair&) = delete;
  SmallPagePair& operator=(const SmallPagePair&) = delete;
  ~SmallPagePair() {
    for (void* pages : m_pages) {
      if (pages) platform::FreePages(pages, m_bytes);
    }
  }
  bool Allocated() const { return m_pages[0] && m_pages[1]; }
  std::uint64_t* A() const { return static_cast<std::uint64_t*>(m_pages[0]); }
  std::uint64_t* B() const { return static_cast<std::uint64_t*>(m_pages[1]); }

 private:
  const std::uint64_t m_bytes;
  void* m_pages[2] = {nullptr, nullptr};
};

// Runs `count` workers of the method and, between their cycles, the kernel on each
// worker's thread and buffers. Phases alternate: all workers cycle, all run the kernel.
// Kernel phases take turns through the variants, first over the workers' buffers, then,
// when those are on large pages, over the 4 KiB pairs.
class SideBySide {
 public:
  SideBySide(std::int32_t method, std::uint64_t share, int count)
      : m_method(method),
        m_share(share),
        m_count(count),
        m_iterations(IMemTestImpl::CycleIterationsFor(share)),
        m_variants(VariantsOf(method)),
        m_kernels(count),
        m_smallKernels(count),
        m_smallPages(count),
        m_barrier(count, Completion{this}) {}

  Rates Measure() {
    // The workers' memory and as much again for the 4 KiB pairs, with room to spare.
    m_roomForSmallPages = GetPhysicalMemoryMb() >= (2 * m_share * m_count >> 20) + 2048;
    std::vector<IMemTest*>& workers = m_workers;
    for (int w = 0; w < m_count; ++w) {
      IMemTest* worker = nullptr;
      if (::Failed(CreateCompanionMemTest(m_method, worker))) break;
      m_hooks.push_back({this, w});
      workers.push_back(worker);
    }
    if (static_cast<int>(workers.size()) == m_count) {
      for (int w = 0; w < m_count; ++w) {
        static_cast<IMemTestImpl*>(workers[w])->SetCycleHook(&Hook, &m_hooks[w]);
      }
      for (IMemTest* worker : workers) worker->Start(m_share, 0, false);
      while (!m_done.load(std::memory_order_acquire)) {
        if (Failed(workers)) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    for (auto worker = workers.rbegin(); worker != workers.rend(); ++worker) (*worker)->Release();
    for (const auto* kernels : {&m_kernels, &m_smallKernels}) {
      for (const auto& kernel : *kernels) {
        if (kernel && kernel->Mismatches() != 0) std::printf("a kernel found mismatches\n");
      }
    }
    if (!m_done) return {};
    Rates rates;
    rates.largePages = m_largePages;
    rates.workers = m_iterations * m_count / m_fastestCycle;
    const std::size_t variants = m_variants.size();
    for (std::size_t slot = 0; slot < m_fastestKernel.size(); ++slot) {
      const double rate = m_iterations * m_count / m_fastestKernel[slot];
      double& best = slot >= variants || !m_largePages ? rates.smallKernels : rates.largeKernels;
      best = std::max(best, rate);
    }
    return rates;
  }

 private:
  struct HookContext {
    SideBySide* self;
    int worker;
  };
  // Runs when the last thread arrives at the barrier, before any of them goes on.
  struct Completion {
    SideBySide* self;
    void operator()() { self->PhaseEnded(); }
  };

  // When a worker could not start, the others are let out of the barrier, told that
  // measuring is over, and released: no rates.
  bool Failed(std::vector<IMemTest*>& workers) {
    int failed = 0;
    for (IMemTest* worker : workers) failed += worker->GetStatus().state == MemTestState::Failed;
    if (failed == 0) return false;
    std::printf("a worker could not start\n");
    m_done.store(true, std::memory_order_release);
    for (int w = 0; w < failed; ++w) m_barrier.Drop();
    for (auto worker = workers.rbegin(); worker != workers.rend(); ++worker) (*worker)->Release();
    return true;
  }

  static void Hook(void* context, volatile std::uint64_t* a, volatile std::uint64_t* b,
                   std::uint64_t) {
    const auto& hook = *static_cast<HookContext*>(context);
    hook.self->BetweenCycles(hook.worker, const_cast<std::uint64_t*>(a),
                             const_cast<std::uint64_t*>(b));
  }

  // On worker `w`'s thread, after each of its cycles.
  void BetweenCycles(int w, std::uint64_t* a, std::uint64_t* b) {
    // Once measured, and for the cycles that Release cuts short, nothing more.
    if (m_done.load(std::memory_order_acquire)) return;
    m_barrier.ArriveAndWait();
    if (m_done.load(std::memory_order_acquire)) return;
    if (!m_kernels[w]) MakeKernels(w, a, b);
    const std::size_t variants = m_variants.size();
    Kernel& kernel = m_slot < variants ? *m_kernels[w] : *m_smallKernels[w];
    kernel.Run(m_iterations, m_variants[m_slot % variants]);
    m_barrier.ArriveAndWait();
  }

  // In the first kernel phase, which only warms up. The last worker to make its kernels
  // tells the rest of the phases whether there are 4 KiB pairs to take turns over.
  void MakeKernels(int w, std::uint64_t* a, std::uint64_t* b) {
    std::vector<std::uint64_t> table;
    if (m_method == kMemTestShuffle) {
      table = static_cast<const CMemTestShuffle*>(m_workers[w])->BlockTable();
    }
    const std::uint64_t seed = 0x9E3779B97F4A7C15ull * (w + 1);
    m_kernels[w] = std::make_unique<Kernel>(m_method, m_share, a, b, seed, table);
    const bool large = m_workers[w]->GetStatus().pages.largeBytes != 0;
    if (large && m_roomForSmallPages) {
      m_smallPages[w] = std::make_unique<SmallPagePair>(m_share);
      if (m_smallPages[w]->Allocated()) {
        m_smallKernels[w] = std::make_unique<Kernel>(m_method, m_share, m_smallPages[w]->A(),
                                                     m_smallPages[w]->B(), seed, std::move(table));
      }
    }
    std::lock_guard lock(m_madeMutex);
    m_largeWorkers += large;
    m_smallPairs += m_smallKernels[w] != nullptr;
    if (++m_made == m_count) {
      m_largePages = m_largeWorkers == m_count;
      m_slots = m_variants.size() * (m_largePages && m_smallPairs == m_count ? 2 : 1);
      m_fastestKernel.assign(m_slots, std::numeric_limits<double>::infinity());
      m_kernelPhases.assign(m_slots, 0);
    }
  }

  // Phases alternate, starting with the cycles; the first of each kind warms up.
  void PhaseEnded() {
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - m_phaseStart).count();
    m_phaseStart = now;
    const bool cycles = m_phase % 2 == 0;
    if (m_phase >= 2 && cycles) {
      m_cycleSeconds += seconds;
      m_fastestCycle = std::min(m_fastestCycle, seconds);
    }
    if (m_phase >= 2 && !cycles) {
      m_fastestKernel[m_slot] = std::min(m_fastestKernel[m_slot], seconds);
      ++m_kernelPhases[m_slot];
    }
    if (!cycles && m_phase >= 2) m_slot = (m_slot + 1) % m_slots;
    ++m_phase;
    const bool enough = std::all_of(m_kernelPhases.begin(), m_kernelPhases.end(),
                                    [](int phases) { return phases >= kMinRounds; });
    if (cycles && enough && m_cycleSeconds >= std::chrono::duration<double>(kMinWindow).count()) {
      m_done.store(true, std::memory_order_release);
    }
  }

  const std::int32_t m_method;
  const std::uint64_t m_share;
  const int m_count;
  const double m_iterations;  // per cycle and per kernel phase
  const std::vector<Variant> m_variants;
  std::vector<IMemTest*> m_workers;  // made before they start
  std::vector<HookContext> m_hooks;
  std::vector<std::unique_ptr<Kernel>> m_kernels;       // over the workers' buffers
  std::vector<std::unique_ptr<Kernel>> m_smallKernels;  // over the 4 KiB pairs, or none
  std::vector<std::unique_ptr<SmallPagePair>> m_smallPages;
  bool m_roomForSmallPages = false;
  Barrier<Completion> m_barrier;
  std::atomic<bool> m_done{false};

  // Counted by MakeKernels under the lock, in the first kernel phase; the last one in
  // sets the slots before the barrier lets any thread on.
  std::mutex m_madeMutex;
  int m_made = 0;
  int m_largeWorkers = 0;
  int m_smallPairs = 0;
  bool m_largePages = false;  // the workers' own buffers are on large pages

  // Written in PhaseEnded only, read by the hooks after the barrier and by Measure
  // after the workers are released.
  Clock::time_point m_phaseStart;
  int m_phase = 0;
  std::size_t m_slot = 0;  // the variant, and past the variants, over the 4 KiB pairs
  std::size_t m_slots = 1;
  double m_cycleSeconds = 0;  // all measured cycle phases together
  double m_fastestCycle = std::numeric_limits<double>::infinity();
  std::vector<double> m_fastestKernel;
  std::vector<int> m_kernelPhases;
};

constexpr const char* kMethodNames[] = {"random", "shuffling", "sweeping"};

// The kind of page the method's workers ask for by default for `share`.
bool DefaultIsLarge(std::int32_t method, std::uint64_t share) {
  IMemTest* worker = nullptr;
  if (::Failed(CreateCompanionMemTest(method, worker))) return false;
  const bool large =
      static_cast<IMemTestImpl*>(worker)->PagesFor(share) == platform::PageKind::Large;
  worker->Release();
  return large;
}

Rates MeasureOn(PageChoice pages, std::int32_t method, std::uint64_t share, int count) {
  g_pageChoice = pages;
  return SideBySide(method, share, count).Measure();
}

// One line of the table: the workers and kernels over each kind of page, and the
// default kind against the other.
std::string MeasureLine(std::int32_t method, std::uint64_t share, int count) {
  const Rates large = MeasureOn(PageChoice::Large, method, share, count);
  const Rates small = MeasureOn(PageChoice::Normal, method, share, count);
  // Each rate is its fastest phase's: two runs over the same kind both count.
  const double smallWorkers =
      large.largePages ? small.workers : std::max(small.workers, large.workers);
  const double smallKernels = std::max(small.smallKernels, large.smallKernels);
  std::string line = Format("%-9s %4llu MB %4d ", kMethodNames[method],
                            static_cast<unsigned long long>(share >> 20), count);
  line += Format("  %6.1f %6.1f %5.2f", smallWorkers / 1e6, smallKernels / 1e6,
                 smallWorkers / smallKernels);
  // No large pages to be had: nothing to choose between.
  if (!large.largePages) return line + Format("  %6s %6s %5s  %7s %5s", "-", "-", "-", "-", "-");
  line += Format("  %6.1f %6.1f %5.2f", large.workers / 1e6, large.largeKernels / 1e6,
                 large.workers / large.largeKernels);
  const bool defaultLarge = DefaultIsLarge(method, share);
  const double ratio = defaultLarge ? large.workers / smallWorkers : smallWorkers / large.workers;
  return line + Format("  %7s %5.2f", defaultLarge ? "2 MiB" : "4 KiB", ratio);
}

}  // namespace

// Measures the methods named on the command line, or all of them.
void PrintHammerRates() {
  constexpr std::uint64_t kBlock = 2u << 20;
  void* pages = nullptr;
  if (Failed(platform::AllocatePages(kBlock, false, platform::PageKind::Large, pages))) return;
  auto* const words = static_cast<std::uint64_t*>(pages);
  std::fill_n(words, kBlock / sizeof(std::uint64_t), 0);
  const double ticksPerNs = hammer::TicksPerNanosecond();
  const auto window = static_cast<std::uint64_t>(hammer::kRefreshWindowNs * ticksPerNs);
  using Clock = std::chrono::steady_clock;
  double worker = 0, bare = 0;
  for (int round = 0; round < 8; ++round) {
    const std::uint64_t first = static_cast<std::uint64_t>(round) * 8192 / sizeof(std::uint64_t);
    const hammer::AggressorLines set{{words + first, words + first + (128 << 10) / 8}, 2};
    auto start = Clock::now();
    const std::uint64_t iterations = hammer::HammerFor(set, window);
    const double workerSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    hammer::HammerBare(set, iterations);
    const double bareSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    worker = std::max(worker, static_cast<double>(iterations) / workerSeconds);
    bare = std::max(bare, static_cast<double>(iterations) / bareSeconds);
  }
  // The throttled pass's default rate, and half the full speed, as held over two windows:
  // a rate above the full speed cannot be held.
  const auto held = [&](std::uint64_t target) {
    const hammer::AggressorLines set{{words, words + (128 << 10) / 8}, 2};
    const std::uint64_t ticks =
        hammer::HammerPaced(set, 2 * target, static_cast<double>(window) / target);
    return 2 * target * static_cast<double>(window) / static_cast<double>(ticks);
  };
  const double half = worker * hammer::kRefreshWindowNs / 2e9;
  const double heldDefault = held(hammer::kDefaultHammerRate);
  const double heldHalf = held(static_cast<std::uint64_t>(half));
  platform::FreePages(pages, kBlock);
  const double perWindow = worker * hammer::kRefreshWindowNs / 1e9;
  std::printf(
      "hammer    2 MiB   worker %.2f, bare loop %.2f M iterations/s, ratio %.3f; "
      "%.0f activations per aggressor per 64 ms (%.0f%% of the row cycle limit); "
      "throttled to %u: %.0f, to %.0f: %.0f\n",
      worker / 1e6, bare / 1e6, worker / bare, perWindow,
      200 * perWindow / hammer::kActivationsLimit, hammer::kDefaultHammerRate, heldDefault, half,
      heldHalf);
}

int main(int argc, char** argv) {
  std::vector<std::int32_t> methods;
  bool hammerRates = argc == 1;
  for (int arg = 1; arg < argc; ++arg) {
    if (std::strcmp(argv[arg], "hammer") == 0) {
      hammerRates = true;
      continue;
    }
    const auto named =
        std::find_if(std::begin(kMethodNames), std::end(kMethodNames),
                     [&](const char* name) { return std::strcmp(name, argv[arg]) == 0; });
    if (named == std::end(kMethodNames)) {
      std::fprintf(stderr, "usage: engine_throughput [random|shuffling|sweeping|hammer]...\n");
      return 2;
    }
    methods.push_back(static_cast<std::int32_t>(named - std::begin(kMethodNames)));
  }
  if (hammerRates) PrintHammerRates();
  if (methods.empty() && argc > 1) return 0;
  if (methods.empty()) methods = {kMemTestRandom, kMemTestShuffle, kMemTestSweep};

  std::vector<std::uint64_t> shares = {256ull << 20, 1ull << 30};
  // Two workers of 4 GiB each, with room to spare.
  if (GetPhysicalMemoryMb() >= 2 * 4096 + 2048) shares.push_back(4ull << 30);

  std::printf("%-9s %7s %4s   %20s   %20s   %13s   (M iterations/s)\n", "", "", "",
              "on 4 KiB pages", "on 2 MiB pages", "default");
  std::printf("%-9s %7s %4s   %6s %6s %5s  %6s %6s %5s  %7s %5s\n", "method", "share", "wkrs",
              "worker", "kernel", "ratio", "worker", "kernel", "ratio", "pages", "ratio");
  for (const std::uint64_t share : shares) {
    for (const std::int32_t method : methods) {
      for (const int count : {1, 2}) {
        std::printf("%s\n", MeasureLine(method, share, count).c_str());
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
