#include "cli/hardware_tally.h"

#include <algorithm>

using platform::HardwareErrorKind;

void HardwareTally::Add(const platform::HardwareErrorReport& report) {
  switch (report.kind) {
    case HardwareErrorKind::MemoryCorrected:
      memoryCorrected += report.count;
      break;
    case HardwareErrorKind::MemoryUncorrected:
      memoryUncorrected += report.count;
      break;
    case HardwareErrorKind::OtherHardware:
      otherHardware += report.count;
      return;
  }
  if (!report.onDimm) return;
  auto dimm = std::find_if(byDimm.begin(), byDimm.end(), [&report](const DimmErrors& known) {
    return known.label == report.label && known.location == report.location;
  });
  if (dimm == byDimm.end())
    dimm = byDimm.insert(byDimm.end(), DimmErrors{report.label, report.location, 0, 0});
  (report.kind == HardwareErrorKind::MemoryCorrected ? dimm->corrected : dimm->uncorrected) +=
      report.count;
}

std::string HardwareLine(const platform::HardwareErrorReport& report) {
  const char* const kinds[] = {"corrected memory error", "uncorrected memory error",
                               "other hardware error"};
  std::string line = "Hardware: " + std::to_string(report.count) + " " +
                     kinds[static_cast<int>(report.kind)] + (report.count == 1 ? "" : "s");
  if (!report.label.empty()) {
    line += " on " + report.label;
    if (!report.location.empty()) line += " (" + report.location + ")";
  } else if (!report.location.empty()) {
    line += " on " + report.location;
  }
  return line;
}
