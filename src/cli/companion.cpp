/*
 * Turns the command line into an exit code: the options are parsed against the machine's memory,
 * processor count and topology, then --help or --version is printed, the output files are checked,
 * and either the page of a saved JSON is written or a console run starts. A parse failure gives
 * kExitInvalidArguments; any other failure before a run gives kExitFailure.
 */
#include "cli/companion.h"

#include <cstdio>

#include <string>

#include "cli/cli_options.h"
#include "diag/physical_memory.h"
#include "diag/shown_text.h"
#include "page/report_page.h"
#include "platform/console.h"
#include "platform/durable_file.h"
#include "platform/named_file.h"
#include "platform/paths.h"
#include "platform/processor_topology.h"

namespace {

// The page of the saved JSON --report names, in the file --html names. The exit code.
int WritePageOfSavedRun(const CliOptions& options) {
  std::string json, reason;
  // Quoted once up front, because each read failure and the conversion failure name the same path.
  const std::string path = Quoted(options.reportPath);
  // At most kMaxReportBytes (64 MB) is taken; a larger file is refused whole rather than read in
  // part.
  switch (platform::ReadNamedFile(options.reportPath, kMaxReportBytes, json, reason)) {
    case platform::NamedFileRead::Read:
      break;
    case platform::NamedFileRead::Unreadable:
      std::fprintf(stderr, "sieveline-cli: --report: cannot read %s: %s\n", path.c_str(),
                   reason.c_str());
      return kExitFailure;
    case platform::NamedFileRead::NotRegular:
      std::fprintf(stderr, "sieveline-cli: --report: %s is not a regular file\n", path.c_str());
      return kExitFailure;
    case platform::NamedFileRead::TooLarge:
      std::fprintf(stderr, "sieveline-cli: --report: %s holds more than %zu MB\n", path.c_str(),
                   kMaxReportBytes >> 20);
      return kExitFailure;
  }
  std::string page, error;
  if (!ReportPageFromJson(json, page, error)) {
    std::fprintf(stderr, "sieveline-cli: --report: %s is no result of the companion: %s\n",
                 path.c_str(), error.c_str());
    return kExitFailure;
  }
  // The page is written in one replacement, and its error text goes through ShownText before it is
  // printed.
  if (!platform::ReplaceWholeFile(options.htmlPath, page.data(), page.size(), error)) {
    std::fprintf(stderr, "sieveline-cli: --html: cannot write %s: %s\n",
                 Quoted(options.htmlPath).c_str(), ShownText(error).c_str());
    return kExitFailure;
  }
  return kExitNoErrors;
}

}  // namespace

int RunCompanion(const std::vector<std::string>& args, const HardwareWatchFactory& watchHardware,
                 const DimmSensorsFactory& openSensors) {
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
  // Checked only after --help and --version, so neither of those can fail on an output file that
  // cannot be written.
  if (!CheckOutputFiles(options, error)) {
    std::fprintf(stderr, "sieveline-cli: %s\n", error.c_str());
    return kExitFailure;
  }
  // --report takes the place of a run: no memory is tested, and only the page is written.
  if (!options.reportPath.empty()) return WritePageOfSavedRun(options);
  return RunInConsole(options, limits, SIEVELINE_VERSION, watchHardware, openSensors);
}
