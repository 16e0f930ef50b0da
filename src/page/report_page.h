#pragma once
// The report page of a run: one self-contained HTML file (inline CSS and SVG, no script,
// nothing fetched from anywhere) made from the companion's JSON, that of a finished run
// or of one cut short. It shows the verdict and advice first; the settings and figures;
// the errors over time (cumulative, and per 10 minutes) and per worker, processor, buffer
// and DIMM where the JSON tells them; the modules' temperatures over time with the errors
// marked on them; what the system itself reported; and the exclusion lines to copy. Long
// runs and many errors are drawn aggregated, never one mark per error beyond kMaxMarks,
// so the page stays small (well under 2 MB) and readable; however long and many the
// JSON's texts and lists, what it shows of them is capped, with "... and N more" where
// something was cut, so that a page never exceeds a few MB.
//
// Threadsafety: any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "json/json_value.h"

inline constexpr std::size_t kMaxMarks = 300;

// The page of the run `run` describes (the companion's JSON object).
std::string ReportPage(const JsonValue& run);

// The page of the run in `json`. False, with `error` set, when it is not JSON.
bool ReportPageFromJson(std::string_view json, std::string& page, std::string& error);
