/*
 * Display text for counts, prefixed "at least" once saturated, and for DIMMs, a label with its
 * location in parentheses.
 */
#include "record/record_text.h"

#include "reports/saturating_count.h"

std::string CountText(std::uint64_t count) {
  return (reports::Saturated(count) ? "at least " : "") + std::to_string(count);
}

std::string DimmName(const std::string& label, const std::string& location) {
  if (label.empty()) return location;
  return label + (location.empty() ? "" : " (" + location + ")");
}
