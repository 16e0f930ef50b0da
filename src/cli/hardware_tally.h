#pragma once
// The hardware errors the system reported during a run, added up for the companion's
// result: by kind, and by DIMM where the system named one.
//
// Threadsafety: the companion's main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hardware_errors.h"

struct DimmErrors {
  std::string label;
  std::string location;
  std::uint64_t corrected = 0;
  std::uint64_t uncorrected = 0;
};

struct HardwareTally {
  std::string source = "none";  // "edac", "whea" or "none"
  std::string note;             // with no source: why
  std::uint64_t memoryCorrected = 0;
  std::uint64_t memoryUncorrected = 0;
  std::uint64_t otherHardware = 0;
  std::vector<DimmErrors> byDimm;  // in the order first reported

  void Add(const platform::HardwareErrorReport& report);
  std::uint64_t memoryErrors() const { return memoryCorrected + memoryUncorrected; }
};

// The line printed as a report comes in:
// "Hardware: 3 corrected memory errors on DIMM_A1 (mc0, channel 0 slot 0)".
std::string HardwareLine(const platform::HardwareErrorReport& report);
