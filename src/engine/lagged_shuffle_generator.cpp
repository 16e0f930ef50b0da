#include "engine/lagged_shuffle_generator.h"

#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "random/word_lanes.h"

namespace {

using Slot = LaggedShuffleGenerator::Slot;
using Differences = LaggedShuffleGenerator::Differences;
constexpr int kLagRing = LaggedShuffleGenerator::kLagRing;
constexpr int kShortLag = LaggedShuffleGenerator::kShortLag;
constexpr int kShuffleSlots = LaggedShuffleGenerator::kShuffleSlots;
// The steps of a period that come after the second part's first 22.
constexpr int kLastSteps = kLagRing - 2 * kShortLag;

// Where each step's difference comes from. Steps 0-21 of a period live in first[0..21],
// 22-43 in second[0..21], 44-52 in third[0..8]; until a part overwrites them they hold
// the period before's ("before"). Entry 53, the shuffle buffer's first slot, stands in
// for a difference at the first step of each part. In the 512-bit draws, lane k of a
// vector that starts at step s is step s + k, and shuffle index 8 + k is lane k of the
// second vector:
//
//   steps  minuend         subtrahend       subtrahend vector, from lanes of
//   0      entry 53        before's 31      lagged0: second[8..15] 1-7, second[16..23] 0
//   1-7    before's 1-7    before's 32-38
//   8-15   before's 8-15   before's 39-46   lagged1: second[16..23] 1-5, third[0..7] 0-2
//   16-21  before's 16-21  before's 47-52   lagged2: third[0..7] 3-7, third[8..15] 0-2
//                                           (its lanes 6 and 7, steps 22 and 23, unused)
//   22     before's 22     entry 53         by0: first[0..7], lane 0 from entry 53
//   23-43  before's 23-43  own 1-21         first[], lane for lane
//   44-52  before's 44-52  own 22-30        x0 and x1 just drawn, lane for lane
//
// Step s's record goes to records[s]: the first part writes records 0-23, the second
// 22-45 and then 44-59, each vector's spare lanes overwritten by the next one's.

// One word at a time, for any processor.

void DrawFirstPartScalar(Differences& lag, Slot* slots, Slot* records) {
  for (int i = 0; i < kShortLag; ++i) {
    const int j = i + kLagRing - kShortLag;  // step j of the period before, from 31 on
    const std::uint64_t lagged =
        j < 2 * kShortLag ? lag.second[j - kShortLag] : lag.third[j - 2 * kShortLag];
    const std::uint64_t x = (i == 0 ? slots[0].value : lag.first[i]) - lagged;
    lag.first[i] = x;
    records[i] = {&slots[x % kShuffleSlots], x};
  }
  // The first step writes entry 53 before the shuffle buffer reads it.
  slots[0] = records[0];
}

void DrawSecondPartScalar(Differences& lag, Slot* slots, Slot* records) {
  for (int i = 0; i < kShortLag; ++i) {
    const std::uint64_t x = lag.second[i] - (i == 0 ? slots[0].value : lag.first[i]);
    lag.second[i] = x;
    records[kShortLag + i] = {&slots[x % kShuffleSlots], x};
  }
  for (int i = 0; i < kLastSteps; ++i) {
    const std::uint64_t x = lag.third[i] - lag.second[i];
    lag.third[i] = x;
    records[2 * kShortLag + i] = {&slots[x % kShuffleSlots], x};
  }
}

// Eight words at a time, for processors with 512-bit vectors. The parts' differences
// stay whole vectors from step 0, 22 and 44 on, so that each part subtracts its lanes
// from the same lanes of another; only the first part's lagged differences, from step
// 31 on, are put together from two.

[[gnu::target("avx512f"), gnu::always_inline]] inline WordOctet Load(const std::uint64_t* words) {
  WordOctet lanes;
  std::memcpy(&lanes, words, sizeof lanes);
  return lanes;
}

[[gnu::target("avx512f"), gnu::always_inline]] inline void Store(std::uint64_t* words,
                                                                 const WordOctet& lanes) {
  std::memcpy(words, &lanes, sizeof lanes);
}

// x mod 36 in every lane, without a 64-bit multiply. 2^24 is 1 modulo 9, so the sum of
// x's 24-bit pieces is x modulo 9, and below 2^26; its quotient by 9 is exact through a
// 32-bit reciprocal. The remainder modulo 36 is the one of r9, r9 + 9, r9 + 18, r9 + 27
// that has x's last two bits.
[[gnu::target("avx512f"), gnu::always_inline]] inline WordOctet Remainders36(const WordOctet& x) {
  const WordOctet sum = (x & 0xFFFFFF) + ((x >> 24) & 0xFFFFFF) + (x >> 48);
  constexpr std::uint64_t kReciprocal9 = 954437177;  // 2^33 / 9, rounded up
  // The all-lanes mask: the unmasked form trips the compiler's uninitialized warning.
  const WordOctet quotient =
      WordOctet(_mm512_maskz_mul_epu32(0xFF, __m512i(sum), __m512i(WordOctet{} + kReciprocal9))) >>
      33;
  const WordOctet r9 = sum - (quotient + (quotient << 3));
  const WordOctet nines = (x - r9) & 3;
  return r9 + (nines + (nines << 3));
}

// A record is a link, the address of a slot, and a value: two words.
static_assert(sizeof(Slot) == 16 && offsetof(Slot, next) == 0 && offsetof(Slot, value) == 8);

// Parks the differences x as the records from `records` on: each with the address of
// the slot its value picks.
[[gnu::target("avx512f"), gnu::always_inline]] inline void StoreRecords(Slot* records,
                                                                        const WordOctet& x,
                                                                        const Slot* slots) {
  const auto slotsAddress = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(slots));
  const WordOctet links = (Remainders36(x) << 4) + slotsAddress;
  const WordOctet low = __builtin_shufflevector(links, x, 0, 8, 1, 9, 2, 10, 3, 11);
  const WordOctet high = __builtin_shufflevector(links, x, 4, 12, 5, 13, 6, 14, 7, 15);
  std::memcpy(records, &low, sizeof low);
  std::memcpy(records + 4, &high, sizeof high);
}

[[gnu::target("avx512f")]] void DrawFirstPartAvx512(Differences& lag, Slot* slots, Slot* records) {
  const WordOctet second1 = Load(lag.second + 8);
  const WordOctet second2 = Load(lag.second + 16);
  const WordOctet third0 = Load(lag.third);
  const WordOctet third1 = Load(lag.third + 8);
  // The period before's differences from step 31 on: its second part's lanes 9 to 21,
  // then its third's.
  const WordOctet lagged0 = __builtin_shufflevector(second1, second2, 1, 2, 3, 4, 5, 6, 7, 8);
  const WordOctet lagged1 = __builtin_shufflevector(second2, third0, 1, 2, 3, 4, 5, 8, 9, 10);
  const WordOctet lagged2 = __builtin_shufflevector(third0, third1, 3, 4, 5, 6, 7, 8, 9, 10);
  WordOctet from0 = Load(lag.first);
  from0[0] = slots[0].value;
  const WordOctet x0 = from0 - lagged0;
  const WordOctet x1 = Load(lag.first + 8) - lagged1;
  const WordOctet x2 = Load(lag.first + 16) - lagged2;
  Store(lag.first, x0);
  Store(lag.first + 8, x1);
  Store(lag.first + 16, x2);
  StoreRecords(records, x0, slots);
  StoreRecords(records + 8, x1, slots);
  StoreRecords(records + 16, x2, slots);
  slots[0] = records[0];
}

[[gnu::target("avx512f")]] void DrawSecondPartAvx512(Differences& lag, Slot* slots, Slot* records) {
  WordOctet by0 = Load(lag.first);
  by0[0] = slots[0].value;
  const WordOctet x0 = Load(lag.second) - by0;
  const WordOctet x1 = Load(lag.second + 8) - Load(lag.first + 8);
  const WordOctet x2 = Load(lag.second + 16) - Load(lag.first + 16);
  const WordOctet y0 = Load(lag.third) - x0;
  const WordOctet y1 = Load(lag.third + 8) - x1;
  Store(lag.second, x0);
  Store(lag.second + 8, x1);
  Store(lag.second + 16, x2);
  Store(lag.third, y0);
  Store(lag.third + 8, y1);
  // In step order: the third part's records overwrite the second's spare lanes.
  StoreRecords(records + kShortLag, x0, slots);
  StoreRecords(records + kShortLag + 8, x1, slots);
  StoreRecords(records + kShortLag + 16, x2, slots);
  StoreRecords(records + 2 * kShortLag, y0, slots);
  StoreRecords(records + 2 * kShortLag + 8, y1, slots);
}

}  // namespace

LaggedShuffleGenerator::LaggedShuffleGenerator(VectorWidth width)
    : m_lag{},
      m_records{},
      m_slots{},
      m_drawFirst(width == VectorWidth::Avx512 ? &DrawFirstPartAvx512 : &DrawFirstPartScalar),
      m_drawSecond(width == VectorWidth::Avx512 ? &DrawSecondPartAvx512 : &DrawSecondPartScalar) {}

void LaggedShuffleGenerator::Load(const std::uint64_t* entry, std::uint64_t lastOutput) {
  // Step i of the period before wrote entry 53 - i.
  for (int i = 0; i < kShortLag; ++i) {
    m_lag.first[i] = entry[kLagRing - i];
    m_lag.second[i] = entry[kLagRing - kShortLag - i];
  }
  for (int i = 0; i < kLastSteps; ++i) m_lag.third[i] = entry[kLagRing - 2 * kShortLag - i];
  for (int t = 0; t < kShuffleSlots; ++t) {
    const std::uint64_t value = entry[kLagRing + t];
    m_slots[t] = {&m_slots[value % kShuffleSlots], value};
  }
  // No records drawn: the first output draws the period's first part.
  m_slot = &m_slots[lastOutput % kShuffleSlots];
  m_record = m_records + kLagRing;
  m_drawnEnd = m_record;
}

void LaggedShuffleGenerator::DrawPart() {
  if (m_drawnEnd == m_records + kLagRing) {
    m_drawFirst(m_lag, m_slots, m_records);
    m_record = m_records;
    m_drawnEnd = m_records + kShortLag;
  } else {
    m_drawSecond(m_lag, m_slots, m_records);
    m_drawnEnd = m_records + kLagRing;
  }
}
