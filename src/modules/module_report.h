#pragma once
// The memory modules as the companion's record and result text show them, with the
// errors the system reported on a DIMM whose label is a module's slot.
//
// Threadsafety: pure functions, any thread.

#include <string>

#include "json/json_value.h"
#include "modules/memory_modules.h"
#include "reports/hardware_tally.h"

namespace modules {

// The JSON array of the modules: each with its slot, bank, size, type, speeds, maker,
// part and serial number, rank, voltage and mapped ranges, and the system's corrected and
// uncorrected counts where a DIMM it named has the module's slot as its label.
JsonValue ModulesJson(const ModuleInventory& inventory, const reports::HardwareTally& hardware);

// "Modules (smbios): DIMM_A1 (Samsung, M378A1K43CB2-CTD, 12345678) 8192 MB DDR4 3200 MT/s,
// ..." and what was damaged, or why there are none; with a line end.
std::string ModulesSummary(const ModuleInventory& inventory,
                           const reports::HardwareTally& hardware);

// The DIMM the system named with `module`'s slot as its label; null when none.
const reports::DimmErrors* DimmOf(const MemoryModule& module,
                                  const reports::HardwareTally& hardware);

}  // namespace modules
