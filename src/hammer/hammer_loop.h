#pragma once
// The row hammer loops: reads of aggressor lines, each flushed from the caches after its
// read so that the next read must open its row again. No system call, no allocation, no
// lock: the time-stamp counter is the only clock.
//
// The plain algorithm, per iteration, over the n aggressors of a set:
//   read each; flush each; fence (the flushes finish before the next reads)
// HammerBare is exactly that, a fixed count of times: the reference loop. HammerFor runs
// the same iterations in chunks, reading the counter between chunks, until a time is up;
// HammerPaced waits for each iteration's turn on the counter, for a set rate. The bench
// (bench/engine_throughput.cpp) prints HammerFor's rate beside HammerBare's over the same
// lines.
//
// Threadsafety: the worker's thread; the lines must stay mapped.

#include <cstddef>
#include <cstdint>

#include "engine/hammer_cause.h"

namespace hammer {

// Up to this many aggressors per set: as many as a record can name.
inline constexpr std::size_t kMostLines = HammerCause::kMostAggressors;

struct AggressorLines {
  const volatile std::uint64_t* lines[kMostLines];
  std::size_t count;
};

// `iterations` iterations; nothing else.
void HammerBare(const AggressorLines& set, std::uint64_t iterations);
// Iterations until `ticks` of the time-stamp counter have passed; returns their count.
std::uint64_t HammerFor(const AggressorLines& set, std::uint64_t ticks);
// `iterations` iterations, the i-th not before i * ticksEach ticks from the start; returns
// the ticks they took in all.
std::uint64_t HammerPaced(const AggressorLines& set, std::uint64_t iterations, double ticksEach);

// The counter ticks of one uncached read of `a` and `b` together, as their slower one
// finishes, summed over a few rounds: slow when they are one bank's two rows.
std::uint64_t TimeUncachedPair(const volatile std::uint64_t* a, const volatile std::uint64_t* b);

// Ticks of the time-stamp counter per nanosecond, measured against the steady clock over
// a few milliseconds.
double TicksPerNanosecond();

}  // namespace hammer
