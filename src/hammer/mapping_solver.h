#pragma once
// Finds the bank functions and the row bits of the memory from the machine's own timing,
// as published DRAM reverse engineering does: two accesses to one bank in different rows
// take longer than any other pair, since the bank must close one row to open the other.
//
// The plain algorithm:
//   1. time one base address against a few thousand random ones (each pair several
//      times, its median), and split the times into fast and slow where they part most;
//      unknown unless the two groups stand far apart for their spread;
//   2. the slow partners differ from the base in bits whose parity under every bank
//      function is even: the functions span the masks orthogonal to those differences
//      (less the masks that every difference seen is orthogonal to, which the sample
//      cannot tell); taken as the fewest-bit masks of that space;
//   3. the row bits: bit b, flipped with lower bits that keep the bank, is a row bit when
//      that pair is slow; the rows must be the bits from the lowest row bit up;
//   4. verification on fresh pairs, each group a way in which a wrong mapping would show:
//      same bank other row (slow), each bank bit changed alone (fast), same row other
//      column (fast). Unknown unless every group agrees with the mapping.
// Anything unclear gives "unknown": a wrong mapping would hammer rows that are no
// neighbours and report them as hammered.
//
// Threadsafety: one call per thread, with a timer of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hammer/bank_mapping.h"

namespace hammer {

// The time of a pair of uncached accesses to two addresses of the solver's space, in any
// unit, the same for every pair.
class IPairTimer {
 public:
  virtual std::uint64_t Time(std::uint64_t a, std::uint64_t b) = 0;

 protected:
  ~IPairTimer() = default;
};

// What the timing showed, whether a mapping was found or not.
struct MappingConfidence {
  std::uint32_t pairsTimed = 0;  // pairs timed, repeats included
  double fastTime = 0;           // median of the fast group of the sample
  double slowTime = 0;           // median of the slow group
  double separation = 0;         // the groups' distance over their spread (robust)
  double slowShare = 0;          // share of the sample found slow
  double verifiedShare = 0;      // the lowest agreement of a verification group, 0..1
};

struct SolvedMapping {
  std::optional<BankMapping> mapping;  // none: unknown
  MappingConfidence confidence;
  std::string note;  // why it is unknown
};

// The least separation and agreement a found mapping needs.
inline constexpr double kMinSeparation = 8;
inline constexpr double kMinAgreement = 0.9;

// Solves over the 2 MiB blocks whose first addresses are `blocks` (physical addresses, or
// {0} for offsets within one page); every pair lies within the blocks. `seed` draws the
// pairs.
SolvedMapping SolveMapping(const std::vector<std::uint64_t>& blocks, IPairTimer& timer,
                           std::uint64_t seed);

}  // namespace hammer
