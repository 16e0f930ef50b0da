/*
 * Display text for saturated counts and DIMM names, and ShownText, which escapes text the way JSON
 * quoting does.
 */
#include "record/shown_text.h"

#include "json/json_object.h"
#include "reports/saturating_count.h"

std::string CountText(std::uint64_t count) {
  return (reports::Saturated(count) ? "at least " : "") + std::to_string(count);
}

std::string ShownText(const std::string& text) {
  const std::string quoted = JsonQuote(text);
  // Drops the outer two characters, keeping only the escaped content.
  return quoted.substr(1, quoted.size() - 2);
}

std::string DimmName(const std::string& label, const std::string& location) {
  if (label.empty()) return location;
  return label + (location.empty() ? "" : " (" + location + ")");
}
