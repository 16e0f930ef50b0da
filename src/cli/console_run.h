#pragma once
// One memory test in the console, from start to result: the console companion's front
// end over the shared test run.
//
// Threadsafety: the main thread only.

#include <string>

#include "cli/cli_options.h"
#include "record/run_recorder.h"

// The process exit codes.
inline constexpr int kExitNoErrors = 0;
inline constexpr int kExitErrorsFound = 1;
inline constexpr int kExitInvalidArguments = 2;
inline constexpr int kExitNoTestMemory = 3;
inline constexpr int kExitFailure = 4;

// Runs the test that `options` ask for until a limit or the console's stop request ends
// it, watching what the system reports and the modules' temperatures meanwhile; logs it,
// prints its summary and writes its JSON. `limits` are those the options were checked
// against: the available memory then, and the processors the workers are placed on.
// Returns the exit code.
int RunInConsole(const CliOptions& options, const CliLimits& limits, const std::string& version,
                 const HardwareWatchFactory& watchHardware, const DimmSensorsFactory& openSensors);
