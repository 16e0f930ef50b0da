#include "hammer/hammer_loop.h"

#include <x86intrin.h>

#include <chrono>
#include <thread>

namespace hammer {

namespace {

// Iterations between two reads of the counter: its read costs more than an access.
constexpr std::uint64_t kChunk = 32;
constexpr int kTimingRounds = 16;

[[gnu::always_inline]] inline void Iterate(const AggressorLines& set) {
  for (std::size_t i = 0; i < set.count; ++i) (void)*set.lines[i];
  for (std::size_t i = 0; i < set.count; ++i) {
    _mm_clflush(const_cast<const std::uint64_t*>(set.lines[i]));
  }
  _mm_mfence();
}

}  // namespace

void HammerBare(const AggressorLines& set, std::uint64_t iterations) {
  for (std::uint64_t i = 0; i < iterations; ++i) Iterate(set);
}

std::uint64_t HammerFor(const AggressorLines& set, std::uint64_t ticks) {
  const std::uint64_t start = __rdtsc();
  std::uint64_t iterations = 0;
  do {
    for (std::uint64_t i = 0; i < kChunk; ++i) Iterate(set);
    iterations += kChunk;
  } while (__rdtsc() - start < ticks);
  return iterations;
}

std::uint64_t HammerPaced(const AggressorLines& set, std::uint64_t iterations, double ticksEach) {
  const std::uint64_t start = __rdtsc();
  for (std::uint64_t i = 0; i < iterations; ++i) {
    const auto due = static_cast<std::uint64_t>(static_cast<double>(i) * ticksEach);
    while (__rdtsc() - start < due) _mm_pause();
    Iterate(set);
  }
  return __rdtsc() - start;
}

std::uint64_t TimeUncachedPair(const volatile std::uint64_t* a, const volatile std::uint64_t* b) {
  std::uint64_t total = 0;
  unsigned int processor = 0;
  for (int round = 0; round < kTimingRounds; ++round) {
    _mm_clflush(const_cast<const std::uint64_t*>(a));
    _mm_clflush(const_cast<const std::uint64_t*>(b));
    _mm_mfence();
    const std::uint64_t start = __rdtscp(&processor);
    (void)*a;
    (void)*b;
    _mm_lfence();
    total += __rdtscp(&processor) - start;
  }
  return total;
}

double TicksPerNanosecond() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const std::uint64_t ticks = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::uint64_t elapsedTicks = __rdtsc() - ticks;
  const auto ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  return static_cast<double>(elapsedTicks) / ns;
}

}  // namespace hammer
