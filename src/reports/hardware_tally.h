#pragma once
// The hardware errors the system reported during a run, added up: by kind, and by DIMM
// where the system named one. The counts come from outside the program: their sums
// saturate at the type's maximum (saturating_count.h).
//
// Threadsafety: one thread at a time (the run's recorder's).

#include <cstdint>
#include <string>
#include <vector>

#include "reports/hardware_errors.h"

namespace reports {

struct DimmErrors {
  std::string label;
  std::string location;
  std::uint64_t corrected = 0;
  std::uint64_t uncorrected = 0;
};

struct HardwareTally {
  std::string source = "none";  // "edac", "whea" or "none"
  std::string note;             // with no source: why; with one: what it passed over, if anything
  std::uint64_t memoryCorrected = 0;
  std::uint64_t memoryUncorrected = 0;
  std::uint64_t otherHardware = 0;
  std::vector<DimmErrors> byDimm;  // in the order first reported

  void Add(const HardwareErrorReport& report);
  std::uint64_t memoryErrors() const;
  // Whether a figure reached the maximum and may stand for more.
  bool saturated() const;
};

}  // namespace reports
