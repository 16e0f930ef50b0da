#pragma once
// Figures and names of a run's record as people read them, in printed lines and on the
// report page alike. A figure that saturated reads as "at least" so much.
//
// Threadsafety: pure functions, any thread.

#include <cstdint>
#include <string>

#include "diag/shown_text.h"

// "3", or "at least 18446744073709551615" for a count that saturated.
std::string CountText(std::uint64_t count);

// "DIMM_A1 (mc0, channel 0 slot 0)", "mc1, csrow 0 channel 1": a DIMM by its label and
// location, either of which the system may leave empty; as the system gave them, to be
// shown through ShownText (diag/shown_text.h) or the page's escaping.
std::string DimmName(const std::string& label, const std::string& location);
