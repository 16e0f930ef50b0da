#include "cli/companion.h"

#include <cstdio>

#include "cli/cli_options.h"
#include "diag/physical_memory.h"
#include "platform/console.h"
#include "platform/processor_topology.h"

int RunCompanion(const std::vector<std::string>& args, const HardwareWatchFactory& watchHardware) {
  const CliLimits limits{GetPhysicalMemoryMb(), platform::LogicalProcessorCount(),
                         platform::ReadProcessorTopology()};
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(args, limits, options, error)) {
    std::fprintf(stderr, "sieveline-cli: %s\n", error.c_str());
    return kExitInvalidArguments;
  }
  if (options.help) {
    std::fputs(CliUsage().c_str(), stdout);
    return kExitNoErrors;
  }
  if (options.version) {
    std::printf("sieveline-cli %s\n", SIEVELINE_VERSION);
    return kExitNoErrors;
  }
  if (!CheckOutputFiles(options, error)) {
    std::fprintf(stderr, "sieveline-cli: %s\n", error.c_str());
    return kExitFailure;
  }
  return RunInConsole(options, limits, SIEVELINE_VERSION, watchHardware);
}
