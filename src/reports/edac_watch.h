#pragma once
// The EDAC drivers' error counters, natively: one folder per memory controller (mc0, mc1,
// ...) under a root that is /sys/devices/system/edac/mc on a running system. Each holds
// the controller's totals (ce_count, ue_count, and ce_noinfo_count, ue_noinfo_count for
// the errors it could not place) and, per DIMM, dimmN/ with dimm_ce_count, dimm_ue_count,
// dimm_label and dimm_location; older kernels have csrowN/ with chN_ce_count and
// chN_dimm_label instead.
//
// Only rises count: the values at the start are the baseline. A counter that goes down
// was reset during the run and counts from 0 again; a file that cannot be read or holds
// no number is passed over, as if it were not there. Nothing found in a file's place (a
// FIFO, a device) is waited on: what is not a regular file is passed over unread. Sums
// of counters saturate at their type's maximum.
//
// Threadsafety: a watch is used by one thread at a time.

#include <filesystem>
#include <memory>
#include <string>

#include "reports/hardware_errors.h"

namespace reports {

// Takes the baseline of the controllers under `root` now. Null, with `note` saying so,
// when there is no controller there; else `note` names what the baseline passed over as
// no regular file, if anything.
std::unique_ptr<IHardwareErrorWatch> WatchEdac(const std::filesystem::path& root,
                                               std::string& note);

}  // namespace reports
