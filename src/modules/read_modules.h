#pragma once
// The machine's memory modules, from the firmware's SMBIOS table as the system hands it
// on: natively the files smbios_entry_point and DMI under /sys/firmware/dmi/tables
// (readable by root only), on Windows the 'RSMB' firmware table. Neither can hold the
// program up: nothing but a regular file is read, and no more than kMaxTableBytes.
//
// Threadsafety: any thread.

#include "modules/memory_modules.h"

namespace modules {

// The modules; with no table to read, none, and a note why.
ModuleInventory ReadMemoryModules();

}  // namespace modules
