#include "cli/hardware_tally.h"

#include <algorithm>

#include "cli/json_object.h"
#include "platform/saturating_count.h"

using platform::HardwareErrorKind;
using platform::Saturated;
using platform::SaturatingAdd;

void HardwareTally::Add(const platform::HardwareErrorReport& report) {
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

std::string CountText(std::uint64_t count) {
  return (Saturated(count) ? "at least " : "") + std::to_string(count);
}

std::string ShownText(const std::string& text) {
  const std::string quoted = JsonQuote(text);
  return quoted.substr(1, quoted.size() - 2);
}

std::string HardwareLine(const platform::HardwareErrorReport& report) {
  const char* const kinds[] = {"corrected memory error", "uncorrected memory error",
                               "other hardware error"};
  std::string line = "Hardware: " + CountText(report.count) + " " +
                     kinds[static_cast<int>(report.kind)] + (report.count == 1 ? "" : "s");
  if (!report.label.empty()) {
    line += " on " + ShownText(report.label);
    if (!report.location.empty()) line += " (" + ShownText(report.location) + ")";
  } else if (!report.location.empty()) {
    line += " on " + ShownText(report.location);
  }
  return line;
}
