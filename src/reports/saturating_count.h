#pragma once
// Sums of counters the system reports, which this program does not control: a sum that
// would pass the type's maximum stays at it instead of wrapping to a small number, so no
// set of counter values can hide an error that was reported. A total at the maximum is
// "at least" that much.
//
// Threadsafety: pure functions, any thread.

#include <cstdint>
#include <limits>

namespace reports {

inline constexpr std::uint64_t kCountLimit = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > kCountLimit - b ? kCountLimit : a + b;
}

// Whether `count` may stand for more than it says: it reached the limit.
constexpr bool Saturated(std::uint64_t count) {
  return count == kCountLimit;
}

}  // namespace reports
