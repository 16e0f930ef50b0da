#pragma once
// One memory test in the console, from start to result: the console companion's front
// end over the shared test run.
//
// Threadsafety: the main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "modules/memory_modules.h"
#include "reports/dimm_temperatures.h"
#include "reports/hardware_errors.h"

// The process exit codes.
inline constexpr int kExitNoErrors = 0;
inline constexpr int kExitErrorsFound = 1;
inline constexpr int kExitInvalidArguments = 2;
inline constexpr int kExitNoTestMemory = 3;
inline constexpr int kExitFailure = 4;

// Starts watching the hardware errors the system reports: reports::WatchHardwareErrors,
// or a test's watch of a tree of its own.
using HardwareWatchFactory =
    std::function<std::unique_ptr<reports::IHardwareErrorWatch>(std::string& note)>;

// Opens the memory modules' temperature sensors: reports::OpenDimmTemperatures, or a
// test's sensors of a tree of its own.
using DimmSensorsFactory =
    std::function<std::unique_ptr<reports::IDimmTemperatures>(std::string& note)>;

// Reads the machine's memory modules: modules::ReadMemoryModules, or a test's table.
using ModulesReader = std::function<modules::ModuleInventory()>;

// Runs the test that `options` ask for until a limit or the console's stop request ends
// it, watching what the system reports and the modules' temperatures meanwhile, with the
// modules `readModules` lists at the start; logs it,
// prints its summary and writes its JSON. `limits` are those the options were checked
// against: the available memory then, and the processors the workers are placed on;
// `args` the command line they came from. Returns the exit code.
int RunInConsole(const std::vector<std::string>& args, const CliOptions& options,
                 const CliLimits& limits, const std::string& version,
                 const HardwareWatchFactory& watchHardware, const DimmSensorsFactory& openSensors,
                 const ModulesReader& readModules);
