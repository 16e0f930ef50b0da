#pragma once
// Test method 0, "random": every iteration visits a word at a random index and writes a
// random value, both from a generator of the method's own, a subtractive lagged
// generator followed by a shuffle buffer, seeded from the calendar time. The plain
// algorithm, per iteration:
//
//   i = Next() % words
//   CheckAndRewrite(i, value = Next())
//
// with Next() the generator's table form below. Its literal transcription is
// LiteralRandom in tests/engine/worker_exactness_test.cpp (over LiteralRandomGenerator in
// tests/engine/literal_random.h), which holds the worker to it word for word.
//
// The generator is seeded into the worker's generator table, 90 entries: 1 to 53 are
// the lag ring, 53 to 88 the shuffle buffer of 36 slots; entry 0 is never read and entry
// 89 only takes part in the warm-up. Workers prepared within the same second share a
// seed and so visit the same indexes in their own buffers.
//
// The generator's outputs do not depend on memory, so each iteration draws the one
// kAhead later and prefetches its word: the visits are the algorithm's own, in its
// order, but their cache misses overlap each other. The table form steps the generator
// from its seeding to the start of a lag period; from there a LaggedShuffleGenerator
// carries it, whose few instructions per output leave the processor room to keep many
// visits in flight.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/lagged_shuffle_generator.h"
#include "engine/mem_test_impl.h"
#include "engine/word_divisor.h"

class CMemTestRandom final : public IMemTestImpl {
 public:
  // The generator's fast form runs in vectors of `width`, which the processor must have.
  explicit CMemTestRandom(VectorWidth width = ProcessorVectorWidth());

  HRESULT RunCycle() override;
  HRESULT Prepare() override;

  // The generator's seed, made from the calendar time: at least 90 characters.
  static std::string MakeSeedText(std::uint32_t seconds);
  // Seeds and warms up the generator from characters 1 to 89 of `seedText`. The next
  // cycle starts from the generator's first output.
  void SeedGenerator(std::string_view seedText);
  // One 64-bit output of the generator's table form, step by step as the method defines
  // it: between a seeding and the next cycle.
  std::uint64_t Next();

 private:
  static constexpr int kTableEntries = 90;
  static constexpr std::int32_t kLagRing = LaggedShuffleGenerator::kLagRing;
  static constexpr std::uint64_t kShuffleSlots = LaggedShuffleGenerator::kShuffleSlots;
  // Iterations between a word's prefetch and its visit.
  static constexpr std::uint32_t kAhead = 32;
  // The first cycle draws kAhead iterations before its first visit: by then the table
  // form has reached a lag period's start and handed over.
  static_assert(2 * kAhead >= kLagRing - 1);

  // Draws the first kAhead iterations after a seeding, and prefetches their words.
  void DrawAhead();
  // The next output of whichever form carries the generator, handing over at the first
  // lag period's start.
  std::uint64_t NextAhead();

  std::int32_t m_lagA = 0;         // the entry that receives the next difference: 53 down to 1
  std::int32_t m_lagB = 0;         // the entry that is subtracted, 31 behind A around the ring
  std::uint64_t m_lastOutput = 0;  // also chooses the next shuffle slot

  LaggedShuffleGenerator m_generator;
  bool m_handedOver = false;  // m_generator carries the generator since the seeding

  // The iterations drawn ahead, a ring: slot m_aheadSlot holds the next iteration's word
  // index and value, the slots after it, around, the iterations after that. Empty until
  // the first cycle after a seeding.
  struct Ahead {
    std::uint64_t word;
    std::uint64_t value;
  };
  std::optional<WordDivisor> m_words;
  alignas(platform::kCacheLineBytes) std::array<Ahead, kAhead> m_ahead{};
  std::uint32_t m_aheadSlot = 0;
  bool m_aheadDrawn = false;
};
