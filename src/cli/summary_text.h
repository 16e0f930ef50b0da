#pragma once
// What the console companion prints of a run's record: the line of each error and each
// report of the system as they come, the row hammer method's lines and the summary at
// the end.
//
// Threadsafety: pure functions, any thread.

#include <cstdint>
#include <string>

#include "hammer/hammer_figures.h"
#include "record/run_record.h"
#include "reports/hardware_errors.h"

// The summary printed at the end, as the panel's closing balloon words it, and the line of
// the errors the system reported (or why it could not tell). When errors were found,
// followed by the diagnosis: verdict, advice, whether the errors follow a processor or
// stay with the memory (and what to do then), failing bits and byte lanes, and the kernel
// parameters that exclude the failing pages when they are known and the errors are not a
// core's; with the verdict corrected, the DIMMs the system named. Last, the line of the
// modules' temperature ranges (or why there are none).
std::string SummaryText(const RunRecord& record);

// The line printed as error number `number` is drained: where it is, its bits, the two
// words read, the suspect buffer, the physical addresses known and when it was drained.
std::string ErrorLine(std::uint32_t number, const RecordedError& recorded);

// The row hammer method's lines: its mapping (or why it hammers blind) and its rates.
std::string HammerSummary(const hammer::HammerFigures& figures);

// The note that no large pages could be had, when they were asked for and the memory of
// every worker testing is on normal pages; else empty.
std::string LargePagesNote(const RunRecord& record);

// The line printed as a report comes in:
// "Hardware: 3 corrected memory errors on DIMM_A1 (mc0, channel 0 slot 0)".
std::string HardwareLine(const reports::HardwareErrorReport& report);
