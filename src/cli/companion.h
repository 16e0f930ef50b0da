#pragma once
// The console companion from its command line to its exit code: the options checked, then
// --help, --version or one run.
//
// Threadsafety: the main thread only.

#include <string>
#include <vector>

#include "cli/console_run.h"

// `args` are the command line without the program's name; `watchHardware` starts the
// watch of the hardware errors the system reports, `openSensors` opens the modules'
// temperature sensors, `readModules` lists the memory modules. Returns the exit code.
int RunCompanion(const std::vector<std::string>& args, const HardwareWatchFactory& watchHardware,
                 const DimmSensorsFactory& openSensors, const ModulesReader& readModules);
