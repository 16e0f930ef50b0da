#pragma once
// What the row hammer method knows of the cause of a flipped word: the set of aggressor
// rows it hammered nearest to the word in the round that found it, and the word's bank
// and row where the address mapping is known. Records of the other methods leave it
// empty (no aggressors).

#include <array>
#include <cstdint>

enum class HammerPattern : std::uint8_t {
  DoubleSided,  // the rows right above and below the victim
  ManySided,    // those and further rows of the bank, every other one, to swamp refresh logic
};

struct HammerCause {
  static constexpr std::size_t kMostAggressors = 8;

  std::uint8_t aggressorCount = 0;  // 0: not a row hammer record
  HammerPattern pattern = HammerPattern::DoubleSided;
  // The aggressors' physical addresses when `physical`, else their offsets within their
  // 2 MiB pages.
  bool physical = false;
  std::array<std::uint64_t, kMostAggressors> aggressors{};
  // The victim's bank and row under the mapping found; -1 when unknown.
  std::int32_t bank = -1;
  std::int64_t row = -1;
};
