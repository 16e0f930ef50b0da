#include "cli/hardware_text.h"

#include "reports/saturating_count.h"

std::string CountText(std::uint64_t count) {
  return (reports::Saturated(count) ? "at least " : "") + std::to_string(count);
}

std::string HardwareLine(const reports::HardwareErrorReport& report) {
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
