#pragma once
// The console companion's method "sweeping": it visits the words in address order, pass
// after pass, each cycle going on where the last one ended, and writes the next value of
// a stream of xoshiro256+ outputs, seeded from the time-stamp counter, to every word it
// visits. It is the fastest way through all of a share: a stuck bit shows within a pass
// or two, where the other methods, bound by the latency of their scattered accesses, take
// many seconds to reach every word of a large share. The plain algorithm, per iteration:
//
//   CheckAndRewrite(position, value = the stream's next output)
//   position = (position + 1) % words
//
// Its literal transcription is LiteralSweep in tests/engine/worker_exactness_test.cpp,
// which holds the worker to it word for word, and to stopping only at a block's end.
//
// A cycle works through blocks of kBlockWords words, which lie on multiples of
// kBlockWords and end early at the end of the buffers. A block is compared as a whole
// first; when it matches, the mask is read once, the values are written to A and then B,
// and the block, still in the first-level cache, is compared again. A block that differs
// before it is written goes word by word through the shared iteration instead, so that
// its records come out in address order. The count of iterations is read again before
// each block: a Release ends the cycle at the end of the block in hand.
//
// The sweep writes every word once a pass, so it knows which cycle last wrote a word it
// finds wrong, and on which processor: it keeps where each of its last cycles began, how
// far it went and where it ran, enough cycles for a whole pass (and the fill before them).
//
// A block prefetches the one four blocks on before the values are drawn: the processor's
// own stream prefetcher idles while no loads come, and the coming blocks' reads would
// then wait for memory after the drawing instead of during it. On processors with AVX2
// the block's work is compiled for 256-bit vectors, chosen once when the worker prepares.

#include <vector>

#include "engine/mem_test_impl.h"
#include "engine/sweep_values.h"
#include "random/vector_width.h"

class CMemTestSweep final : public IMemTestImpl {
 public:
  // Eight cache lines of each buffer: small blocks keep the prefetches and the memory
  // they wait for spread evenly over the drawing; this size runs fastest (bench/).
  static constexpr std::uint64_t kBlockWords = 64;

  // What the fast path found of a block.
  enum class BlockOutcome { Matched, DifferedBefore, DifferedAfter };
  // The fast path over a block of n words at a and b: compared, written when it matched,
  // compared again. Nothing is written when it differed before. `prefetch` tells that the
  // buffers go on far enough for the block's prefetches.
  using RewriteBlock = BlockOutcome (*)(std::uint64_t* a, std::uint64_t* b, std::uint64_t n,
                                        bool prefetch, SweepValues& values);

  // The block's work runs in 256-bit vectors when `width`, which the processor must
  // have, is at least VectorWidth::Avx2.
  explicit CMemTestSweep(VectorWidth width = ProcessorVectorWidth()) : m_width(width) {}

  HRESULT RunCycle() override;
  // Seeds the values from the time-stamp counter, starts at word 0, and picks the fast
  // path for the worker's vector width. E_INVALIDARG for a share too small to hold a word.
  HRESULT Prepare() override;

  // Test seam, on the worker's thread: the values go on as the stream of `seed`.
  void Seed(std::uint64_t seed) { m_values.Seed(seed); }

 protected:
  const LogicalProcessor* LastWriterOf(std::uint64_t index) const override;

 private:
  // What one cycle wrote: `done` words from word `start` on, round the buffers' end, while
  // kept on `processor`.
  struct CycleWrites {
    std::uint64_t start;
    std::uint64_t done;
    const LogicalProcessor* processor;
  };

  VectorWidth m_width;
  std::uint64_t m_position = 0;  // the next word to visit
  SweepValues m_values{};
  RewriteBlock m_rewriteBlock = nullptr;
  // The last cycles' writes, a ring; m_nextWrites is the oldest, overwritten next.
  std::vector<CycleWrites> m_writes;
  std::size_t m_nextWrites = 0;
  // Of the running cycle, for a block it checks word by word: the words it had done
  // before the block, and the block's first word.
  std::uint64_t m_blockDone = 0;
  std::uint64_t m_blockStart = 0;
};
