#pragma once
// The hardware errors the system reported, as the companion prints them. A figure that
// saturated reads as "at least" so much.
//
// Threadsafety: pure functions, any thread.

#include <cstdint>
#include <string>

#include "diag/shown_text.h"
#include "reports/hardware_errors.h"

// "3", or "at least 18446744073709551615" for a count that saturated.
std::string CountText(std::uint64_t count);

// The line printed as a report comes in:
// "Hardware: 3 corrected memory errors on DIMM_A1 (mc0, channel 0 slot 0)".
std::string HardwareLine(const reports::HardwareErrorReport& report);
