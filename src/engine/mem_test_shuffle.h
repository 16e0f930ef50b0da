#pragma once
// Test method 1, "shuffling": the buffers are split into equal blocks, put into a random
// order once, and swept word by word, with values from a Mersenne Twister seeded from
// the time-stamp counter. The plain algorithm, per iteration:
//
//   if blocksLeft == 0: blocksLeft = blocks; offset = (offset + 1) % stride
//   blocksLeft -= 1
//   CheckAndRewrite(i = offset + table[blocksLeft], value = the source's next draw)
//
// There are 64 blocks below a share of 256 MiB, else 256, of stride words each. A pass
// visits the word at one offset in every block, from the table's last entry down; the
// next pass moves one word further. Words beyond blocks x stride belong to no block and
// are never visited. Its literal transcription is LiteralShuffle in
// tests/engine/worker_exactness_test.cpp, which holds the worker to it word for word.
//
// The sweep is bound by the latency of the caches its blocks conflict in, and the
// processor already overlaps the next iterations: prefetching only slows it (bench/).
// What helps is fewer instructions per word, so that more iterations fit in the
// processor's window: each pass's values are drawn when it starts, in vectors, and an
// iteration only takes the next one and tests for nothing but its pass's end. Where the
// processor runs the conflicting lines faster with the stores held back, a PaceTuner
// finds how far.
//
// Its pages: a pass visits one line in each block of both buffers, the same lines for
// eight passes. On 4 KiB pages those lines lie in physical pages scattered at random,
// and so over many sets of the second-level cache; on 2 MiB pages a stride of a power of
// two puts them all into one set, where they evict each other. From a share of 2 GiB
// the translation of 4 KiB pages costs more than that: each pass then needs 512 page
// table entries that the caches no longer hold. So below 2 GiB the worker asks for
// 4 KiB pages, up to 1.35 times faster there, and from there for 2 MiB ones, 1.2 to 1.5
// times faster (bench/; where neither kind wins, the two run within a few percent).

#include "engine/mem_test_impl.h"
#include "engine/pace_tuner.h"
#include "random/mt19937.h"

class CMemTestShuffle final : public IMemTestImpl {
 public:
  // Creates the worker's Mersenne Twister, drawing in vectors of `width`, which the
  // processor must have; without one Prepare fails later.
  explicit CMemTestShuffle(VectorWidth width = ProcessorVectorWidth());

  HRESULT RunCycle() override;
  HRESULT Prepare() override;
  platform::PageKind PagesFor(std::uint64_t memorySize) const override;

  // The smallest share that runs faster on large pages.
  static constexpr std::uint64_t kLargePagesFromShare = std::uint64_t{2} << 30;

  // What Prepare does with the time-stamp counter as `seed`, for a share of memoryBytes:
  // seeds the source, shuffles the block table and starts the first pass. E_FAIL without
  // a source; E_INVALIDARG when the share is too small to give every block a word.
  HRESULT PrepareBlocks(std::uint64_t memoryBytes, std::uint64_t seed);
  // The word the next iteration visits, stepping past it: for looking at the order only,
  // since the values of the passes it steps into are not drawn.
  std::uint64_t NextIndex();
  // The start word of every block, in visiting order from the last entry down.
  const std::vector<std::uint64_t>& BlockTable() const { return m_generatorTable; }

 private:
  // A position in the sweep.
  struct Cursor {
    std::int32_t blocksLeft;  // still to visit in this pass; the next is entry blocksLeft-1
    std::uint64_t offset;     // word offset within each block of this pass

    std::uint64_t Next(const std::uint64_t* table, std::int32_t blocks, std::int32_t stride) {
      if (blocksLeft == 0) StartPass(blocks, stride);
      return Step(table);
    }
    // The next word of a pass that has blocks left.
    std::uint64_t Step(const std::uint64_t* table) {
      --blocksLeft;
      return offset + table[blocksLeft];
    }
    void StartPass(std::int32_t blocks, std::int32_t stride) {
      blocksLeft = blocks;
      if (++offset == static_cast<std::uint64_t>(stride)) offset = 0;
    }
  };

  Cursor m_cursor{0, 0};
  std::int32_t m_stride = 0;  // words per block
  // The source m_random points to, as the CMT19937 it is, which can draw many words at once.
  CMT19937* m_source = nullptr;
  // The values of the current pass, drawn when it starts, in visiting order: the next
  // is m_values[blocks - blocksLeft].
  static constexpr int kMaxBlocks = 256;
  alignas(platform::kCacheLineBytes) std::uint64_t m_values[kMaxBlocks];
  // The block table as the sweep reads it every iteration, in the worker's own cache
  // lines: sharing a line with data another thread writes, as the generator table's heap
  // block may, cost one of two workers a tenth of its rate for whole runs (bench/).
  alignas(platform::kCacheLineBytes) std::uint64_t m_blockStarts[kMaxBlocks];
  PaceTuner m_tuner;
};
