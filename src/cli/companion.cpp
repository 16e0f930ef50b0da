#include "cli/companion.h"

#include <cstdio>

#include <fstream>
#include <iterator>

#include "cli/cli_options.h"
#include "diag/physical_memory.h"
#include "ocp/ocp_run.h"
#include "page/report_page.h"
#include "platform/console.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "platform/processor_topology.h"

namespace {

// The page of the saved JSON --report names, in the file --html names. The exit code.
int WritePageOfSavedRun(const CliOptions& options) {
  std::ifstream file(platform::FilePath(options.reportPath), std::ios::binary);
  std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "sieveline-cli: --report: cannot read '%s'\n", options.reportPath.c_str());
    return kExitFailure;
  }
  std::string page, error;
  if (!ReportPageFromJson(json, page, error)) {
    std::fprintf(stderr, "sieveline-cli: --report: '%s' is no result of the companion: %s\n",
                 options.reportPath.c_str(), error.c_str());
    return kExitFailure;
  }
  if (!platform::ReplaceWholeFile(options.htmlPath, page.data(), page.size(), error)) {
    std::fprintf(stderr, "sieveline-cli: --html: cannot write '%s': %s\n", options.htmlPath.c_str(),
                 error.c_str());
    return kExitFailure;
  }
  return kExitNoErrors;
}

// With --ocp, the stream of a run refused for `error` before it started; none when the
// fault is --ocp's own, whose file may then be another's.
void RefuseInOcp(const std::vector<std::string>& args, const char* symptom,
                 const std::string& error) {
  if (error.find("--ocp") != std::string::npos) return;
  ocp::WriteRefusedRun(SIEVELINE_VERSION, args, {symptom, error});
}

}  // namespace

int RunCompanion(const std::vector<std::string>& args, const HardwareWatchFactory& watchHardware,
                 const DimmSensorsFactory& openSensors, const ModulesReader& readModules) {
  const CliLimits limits{GetPhysicalMemoryMb(), platform::LogicalProcessorCount(),
                         platform::ReadProcessorTopology()};
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(args, limits, options, error)) {
    std::fprintf(stderr, "sieveline-cli: %s\n", error.c_str());
    RefuseInOcp(args, "invalid-arguments", error);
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
    RefuseInOcp(args, "output-file", error);
    return kExitFailure;
  }
  if (!options.reportPath.empty()) return WritePageOfSavedRun(options);
  return RunInConsole(args, options, limits, SIEVELINE_VERSION, watchHardware, openSensors,
                      readModules);
}
