#pragma once
// The WHEA-Logger's events read as hardware error reports. The event log renders each
// event as XML: its System part with the EventID and EventRecordID, and its EventData,
// one <Data Name="..."> per field. What an event is, is read from its own fields first:
//   - RawData, the whole error record (the "CPER" format): a platform memory error
//     section makes it a memory error, corrected or not by the section's severity, on the
//     DIMM that the section's FRU text, node, card and module name;
//   - MciStat, the machine check bank's status register of events 18 and 19: its
//     compound error code tells memory controller errors from cache, TLB, bus and
//     processor ones, its UC bit uncorrected errors from corrected ones;
//   - failing both, the event ID: 47 is a corrected memory error.
// Everything else the logger reports (PCI Express, caches, buses, processor) is another
// hardware error.
//
// Threadsafety: pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string_view>

#include "reports/hardware_errors.h"

namespace reports {

// The report of one rendered event, counting 1; nothing when `xml` holds no event ID.
std::optional<HardwareErrorReport> ClassifyWheaEvent(std::string_view xml);

// The event's EventRecordID, its number in its log; 0 when it has none.
std::uint64_t WheaEventRecordId(std::string_view xml);

}  // namespace reports
