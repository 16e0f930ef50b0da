#pragma once
// The hardware errors the system reported during a run, added up for the companion's
// result: by kind, and by DIMM where the system named one. The counts come from outside
// the program: their sums saturate at the type's maximum, and a figure at it reads as
// "at least" so much.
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
  std::string note;             // with no source: why; with one: what it passed over, if anything
  std::uint64_t memoryCorrected = 0;
  std::uint64_t memoryUncorrected = 0;
  std::uint64_t otherHardware = 0;
  std::vector<DimmErrors> byDimm;  // in the order first reported

  void Add(const platform::HardwareErrorReport& report);
  std::uint64_t memoryErrors() const;
  // Whether a figure reached the maximum and may stand for more.
  bool saturated() const;
};

// "3", or "at least 18446744073709551615" for a count that saturated.
std::string CountText(std::uint64_t count);

// A name the system gave, as the terminal may show it: control characters and bytes that
// are no UTF-8 escaped as in the JSON ("DIMM\u001b[2J").
std::string ShownText(const std::string& text);

// The line printed as a report comes in:
// "Hardware: 3 corrected memory errors on DIMM_A1 (mc0, channel 0 slot 0)".
std::string HardwareLine(const platform::HardwareErrorReport& report);
