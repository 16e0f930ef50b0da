#pragma once
// The memory modules' sensors among the hwmon devices under a root that is
// /sys/class/hwmon on a running system: each hwmonN/ whose `name` is spd5118 or jc42,
// read from temp1_input (millidegrees Celsius), with temp1_max and temp1_crit as its
// limits and temp1_max_alarm and temp1_crit_alarm where present. A module is named by its
// bus address, the name of the hwmon device's `device` link ("0-0050"). Every other hwmon
// device (processor, disks, boards) is left alone. Nothing in a file's place that is not
// a regular file is waited on.
//
// Threadsafety: the sensors are read by one thread at a time.

#include <filesystem>
#include <memory>
#include <string>

#include "reports/dimm_temperatures.h"

namespace reports {

// The modules' sensors under `root`. Null, with `note` saying so, when there is none.
std::unique_ptr<IDimmTemperatures> OpenHwmonTemperatures(const std::filesystem::path& root,
                                                         std::string& note);

}  // namespace reports
