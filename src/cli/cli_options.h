#pragma once
// The console companion's command line: its options, their defaults and their checks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hammer/hammer_figures.h"
#include "topology/processor_topology.h"

struct CliOptions {
  std::uint32_t memoryMb = 0;       // 16 .. available; the available memory when not given
  std::uint32_t methodIndex = 0;    // 0 random, 1 shuffling, 2 sweeping, 3 hammer
  std::uint32_t threads = 1;        // 1 .. logical processors
  std::vector<std::uint32_t> cpus;  // the processors to run on; empty is all allowed
  std::uint32_t priorityIndex = 0;  // 0 normal, 1 above, 2 high
  bool highMemory = false;
  bool largePages = true;  // large pages asked for, where the system gives them
  std::uint32_t delayMs = 0;
  std::uint32_t errorsLimit = 0;       // 0 is none
  std::uint64_t timeLimitSeconds = 0;  // 0 is none
  std::uint64_t cycles = 0;            // 0 is none
  std::string logPath;                 // empty is no log
  std::string jsonPath;                // empty is none; "-" is standard output
  std::string htmlPath;                // the report page; empty is none
  std::string reportPath;              // a saved JSON to make the page of, instead of a run
  bool quiet = false;
  bool allowCorrected = false;  // memory errors the system corrected alone do not fail the run
  // The hammer method's throttled passes, per 64 ms.
  std::uint32_t hammerRate = hammer::kDefaultHammerRate;
  bool hammerRateGiven = false;
  bool help = false;
  bool version = false;
};

// What the machine allows the options to ask for.
struct CliLimits {
  std::uint32_t availableMb;
  std::uint32_t processors;
  ProcessorTopology topology;  // what --cpus may name
};

// Parses `args` (without the program's name) into `options`. False, with a message that
// names the option at fault in `error`, on an unknown option, a missing value, a value
// out of range, --threads above 1 or --hammer-rate with other than the hammer method
// (which hammers from one thread), --log, --json, --html and --report naming one file
// (through links too), which would keep only the last written, or --report without
// --html. --help and
// --version are taken as they come; nothing else is checked once one of them is given.
bool ParseCliOptions(const std::vector<std::string>& args, const CliLimits& limits,
                     CliOptions& options, std::string& error);

// False, with a message that names the option in `error`, when the log, the JSON file or
// the page already exists and is not a regular file that can be written: a device or a system
// file would take the run's result without keeping it, and the JSON's replacement would
// put a plain file in its place.
bool CheckOutputFiles(const CliOptions& options, std::string& error);

// A value the user gave as a message quotes it: at most its first kQuotedMost bytes, shown
// with its control characters escaped, in quotes ("'0-3,x'").
inline constexpr std::size_t kQuotedMost = 200;
std::string Quoted(const std::string& value);

// The most a saved JSON given to --report may hold, far above a real run's (a few MB at
// most); the help text tells it.
inline constexpr std::size_t kMaxReportBytes = std::size_t{64} << 20;

// The text of --help.
std::string CliUsage();
