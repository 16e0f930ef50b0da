#pragma once
// The random method's generator in the form its cycles draw from: the same outputs, in
// the same order, as the table form in CMemTestRandom, for a fraction of the work. The
// plain algorithm, one output, over the table's entries 1 to 88:
//
//   x = entry[A] - entry[B]; entry[A] = x        (lag ring, entries 1 to 53)
//   A -= 1, B -= 1, each back to 53 after 1      (B starts 22, 31 behind A)
//   slot = 53 + last % 36                        (shuffle buffer, entries 53 to 88)
//   last = entry[slot]; entry[slot] = x; output last
//
// Its literal transcription is LiteralRandomGenerator in tests/engine/literal_random.h;
// lagged_shuffle_generator_test.cpp holds this form to it, scalar and in 512-bit vectors.
//
// The lag ring's differences depend on the shuffle buffer only through entry 53, which
// both share: it is read by the first step of every lag period and again by the 23rd.
// So the first 22 differences of a period can be drawn at once when the period starts,
// and the other 31 at once when its 23rd step comes; in 512-bit vectors where the
// processor has them. Each difference is parked as a record with its link, the slot
// its value picks once it comes out of the shuffle buffer; the buffer is then a chain of
// slots, and an output costs the cycle's loop one link to follow and one record to copy,
// which leaves the processor room to keep many visits in flight: 0.85-0.92 of the
// kernel's rate at 64 MB, where a whole step per output gave 0.75 (bench/).
//
// Threadsafety: the worker's own thread only.

#include <cstdint>

#include "platform/cache_line.h"
#include "random/vector_width.h"

class alignas(platform::kCacheLineBytes) LaggedShuffleGenerator {
 public:
  static constexpr int kLagRing = 53;       // entries 1 to 53 of the table
  static constexpr int kShortLag = 22;      // lag index B starts this far down the ring
  static constexpr int kShuffleSlots = 36;  // entries 53 to 88 of the table

  // A shuffle slot: the value parked in it, and the slot that value picks next.
  struct Slot {
    Slot* next;
    std::uint64_t value;
  };

  // At VectorWidth::Avx512 the parts are drawn in 512-bit vectors, else a word at a time.
  explicit LaggedShuffleGenerator(VectorWidth width);
  // The slots link to each other: the generator stays where it was made.
  LaggedShuffleGenerator(const LaggedShuffleGenerator&) = delete;
  LaggedShuffleGenerator& operator=(const LaggedShuffleGenerator&) = delete;

  // Takes over from the table form where a lag period starts (lag index A at 53): `entry`
  // is the table, of which entries 1 to 88 are read, and `lastOutput` its last output.
  void Load(const std::uint64_t* entry, std::uint64_t lastOutput);

  // The next output.
  [[gnu::always_inline]] std::uint64_t Next() {
    if (m_record == m_drawnEnd) [[unlikely]]
      DrawPart();
    Slot* const slot = m_slot;
    const std::uint64_t output = slot->value;
    m_slot = slot->next;
    *slot = *m_record++;
    return output;
  }

  // The next two outputs, as from two calls of Next, for a loop that takes them in pairs.
  struct Pair {
    std::uint64_t first;
    std::uint64_t second;
  };
  [[gnu::always_inline]] Pair NextPair() {
    if (m_drawnEnd - m_record < 2) [[unlikely]]
      return {Next(), Next()};
    Slot* const first = m_slot;
    const std::uint64_t firstOutput = first->value;
    Slot* const second = first->next;
    *first = m_record[0];
    const std::uint64_t secondOutput = second->value;
    m_slot = second->next;
    *second = m_record[1];
    m_record += 2;
    return {firstOutput, secondOutput};
  }

  // The lag differences of the period drawn last, from its step 0, 22 and 44 on: whole
  // vectors of words, the spare lanes at the end unused.
  struct Differences {
    alignas(64) std::uint64_t first[24];
    alignas(64) std::uint64_t second[24];
    alignas(64) std::uint64_t third[16];
  };
  // Draws a part of a period's records: its first kShortLag steps, or the rest.
  using DrawFunction = void (*)(Differences& lag, Slot* slots, Slot* records);

 private:
  // Draws the next part's records.
  void DrawPart();

  Differences m_lag;
  // A period's records, step by step; the parts are written a vector at a time, the
  // last one from step 52 to 59.
  alignas(64) Slot m_records[60];
  alignas(64) Slot m_slots[kShuffleSlots];
  // The position, in members rather than the cycle's registers: carried by the cycle's
  // loop, it leaves fewer visits in flight (bench/).
  Slot* m_slot = nullptr;            // the slot of the next output
  const Slot* m_record = nullptr;    // the record the next step parks in that slot
  const Slot* m_drawnEnd = nullptr;  // the end of the records drawn so far
  DrawFunction m_drawFirst;
  DrawFunction m_drawSecond;
};
