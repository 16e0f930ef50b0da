#include "reports/hardware_tally.h"

#include <algorithm>

#include "reports/saturating_count.h"

namespace reports {

void HardwareTally::Add(const HardwareErrorReport& report) {
  switch (report.kind) {
    case HardwareErrorKind::MemoryCorrected:
      memoryCorrected = SaturatingAdd(memoryCorrected, report.count);
      break;
    case HardwareErrorKind::MemoryUncorrected:
      memoryUncorrected = SaturatingAdd(memoryUncorrected, report.count);
      break;
    case HardwareErrorKind::OtherHardware:
      otherHardware = SaturatingAdd(otherHardware, report.count);
      return;
  }
  if (!report.onDimm) return;
  auto dimm = std::find_if(byDimm.begin(), byDimm.end(), [&report](const DimmErrors& known) {
    return known.label == report.label && known.location == report.location;
  });
  if (dimm == byDimm.end())
    dimm = byDimm.insert(byDimm.end(), DimmErrors{report.label, report.location, 0, 0});
  std::uint64_t& count =
      report.kind == HardwareErrorKind::MemoryCorrected ? dimm->corrected : dimm->uncorrected;
  count = SaturatingAdd(count, report.count);
}

std::uint64_t HardwareTally::memoryErrors() const {
  return SaturatingAdd(memoryCorrected, memoryUncorrected);
}

bool HardwareTally::saturated() const {
  return Saturated(memoryErrors()) || Saturated(otherHardware) ||
         std::any_of(byDimm.begin(), byDimm.end(), [](const DimmErrors& dimm) {
           return Saturated(dimm.corrected) || Saturated(dimm.uncorrected);
         });
}

}  // namespace reports
