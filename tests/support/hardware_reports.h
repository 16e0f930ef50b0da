#pragma once
// Hardware error reports as one short text each, for tests to compare.

#include <string>

#include "reports/hardware_errors.h"

namespace test_support {

// "C3 DIMM_A1 @ mc0, channel 0 slot 0": the kind (Corrected or Uncorrected memory, Other),
// the count, the label, "@" on a DIMM or "at" elsewhere, and the location.
inline std::string Describe(const reports::HardwareErrorReport& report) {
  const char kinds[] = {'C', 'U', 'O'};
  return kinds[static_cast<int>(report.kind)] + std::to_string(report.count) + " " + report.label +
         (report.onDimm ? " @ " : " at ") + report.location;
}

}  // namespace test_support
