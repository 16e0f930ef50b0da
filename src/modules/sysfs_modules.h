#pragma once
// The SMBIOS table natively: `root` stands for /sys/firmware/dmi/tables, which holds the
// entry point (smbios_entry_point) and the structure table (DMI).
//
// Threadsafety: any thread.

#include <filesystem>

#include "modules/memory_modules.h"

namespace modules {

ModuleInventory ReadSysfsModules(const std::filesystem::path& root);

}  // namespace modules
