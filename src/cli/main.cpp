// sieveline-cli: one memory test in the console, for scripts and unattended runs.

#include <string>
#include <vector>

#include "cli/companion.h"
#include "modules/read_modules.h"
#include "platform/command_line.h"
#include "reports/dimm_temperatures.h"
#include "reports/hardware_errors.h"

int main(int argc, char** argv) {
  return RunCompanion(platform::CommandLineArguments(argc, argv), reports::WatchHardwareErrors,
                      reports::OpenDimmTemperatures, modules::ReadMemoryModules);
}
