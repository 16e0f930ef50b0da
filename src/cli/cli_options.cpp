#include "cli/cli_options.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#include "diag/shown_text.h"
#include "engine/mem_test.h"
#include "platform/paths.h"
#include "record/run_record.h"
#include "topology/cpu_list.h"
#include "topology/placement.h"

namespace {

// A decimal number without sign or spaces, within low .. high.
bool ParseNumber(const std::string& text, std::uint64_t low, std::uint64_t high,
                 std::uint64_t& value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  return fault == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// A number of seconds, minutes or hours: "90s", "15m", "8h"; at least one second.
bool ParseDuration(const std::string& text, std::uint64_t& seconds) {
  if (text.size() < 2) return false;
  std::uint64_t unit = 0;
  switch (text.back()) {
    case 's':
      unit = 1;
      break;
    case 'm':
      unit = 60;
      break;
    case 'h':
      unit = 3600;
      break;
    default:
      return false;
  }
  std::uint64_t count = 0;
  // Up to ten years, far from any overflow of the run's clock.
  if (!ParseNumber(text.substr(0, text.size() - 1), 1, 315'360'000 / unit, count)) return false;
  seconds = count * unit;
  return true;
}

template <std::size_t N>
bool ParseWord(const std::string& text, const char* const (&words)[N], std::uint32_t& index) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text == words[i]) {
      index = static_cast<std::uint32_t>(i);
      return true;
    }
  }
  return false;
}

// What every option with a value reports of a value it refuses.
std::string IsNot(const std::string& value, const std::string& expected) {
  return Quoted(value) + " is not " + expected;
}

constexpr char kTooLittleMemory[] = "less than 16 MB of memory is available";
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

// --help and --version: taken as they come, ending the parse. False for any other option.
bool TakeFinalFlag(const std::string& option, CliOptions& options) {
  if (option == "--help") {
    options.help = true;
  } else if (option == "--version") {
    options.version = true;
  } else {
    return false;
  }
  return true;
}

// The other options without a value. False for any option that is not one of them.
bool TakeFlag(const std::string& option, CliOptions& options) {
  if (option == "--high-memory") {
    options.highMemory = true;
  } else if (option == "--quiet") {
    options.quiet = true;
  } else if (option == "--no-large-pages") {
    options.largePages = false;
  } else if (option == "--allow-corrected") {
    options.allowCorrected = true;
  } else {
    return false;
  }
  return true;
}

// The parsers of the options with a value, one per kind of value. Each takes `value` into
// `options` and returns what is wrong with it, or nothing.

// A number within low .. high into `number`; `unit` words what it counts, when anything.
template <typename Number>
std::string TakeNumber(const std::string& value, std::uint64_t low, std::uint64_t high,
                       const char* unit, Number& number) {
  std::uint64_t parsed = 0;
  if (!ParseNumber(value, low, high, parsed)) {
    return IsNot(value, std::string("a number") + unit + " from " + std::to_string(low) + " to " +
                            std::to_string(high));
  }
  number = static_cast<Number>(parsed);
  return {};
}

std::string TakeMemory(const std::string& value, const CliLimits& limits, CliOptions& options) {
  if (limits.availableMb < 16) return kTooLittleMemory;
  return TakeNumber(value, 16, limits.availableMb, " of MB", options.memoryMb);
}

std::string TakeMethod(const std::string& value, const CliLimits&, CliOptions& options) {
  if (ParseWord(value, kMethodNames, options.methodIndex)) return {};
  return IsNot(value, "random, shuffling, sweeping or hammer");
}

std::string TakeThreads(const std::string& value, const CliLimits& limits, CliOptions& options) {
  return TakeNumber(value, 1, limits.processors, "", options.threads);
}

std::string TakeCpus(const std::string& value, const CliLimits& limits, CliOptions& options) {
  std::vector<std::uint32_t> cpus;
  if (!ParseCpuList(value, cpus)) return IsNot(value, "a list of processors such as 0,2,8-11");
  std::string fault;
  if (!CheckChosenProcessors(cpus, limits.topology, fault)) return fault;
  options.cpus = std::move(cpus);
  return {};
}

std::string TakePriority(const std::string& value, const CliLimits&, CliOptions& options) {
  if (ParseWord(value, kPriorityNames, options.priorityIndex)) return {};
  return IsNot(value, "normal, above or high");
}

std::string TakeDelay(const std::string& value, const CliLimits&, CliOptions& options) {
  return TakeNumber(value, 0, kMax32, "", options.delayMs);
}

std::string TakeErrorsLimit(const std::string& value, const CliLimits&, CliOptions& options) {
  return TakeNumber(value, 0, kMax32, "", options.errorsLimit);
}

std::string TakeTimeLimit(const std::string& value, const CliLimits&, CliOptions& options) {
  if (ParseDuration(value, options.timeLimitSeconds)) return {};
  return IsNot(value, "a duration such as 90s, 15m or 8h");
}

std::string TakeCycles(const std::string& value, const CliLimits&, CliOptions& options) {
  return TakeNumber(value, 1, kMax32 >> 1, "", options.cycles);
}

// Activations per aggressor per 64 ms: from a rate that any module stands to nearly the
// most one bank can take (64 ms over a row cycle of 46 ns).
std::string TakeHammerRate(const std::string& value, const CliLimits&, CliOptions& options) {
  options.hammerRateGiven = true;
  return TakeNumber(value, 1000, 1'000'000, "", options.hammerRate);
}

std::string TakePath(const std::string& value, std::string& path) {
  if (value.empty()) return "the file name is empty";
  path = value;
  return {};
}

std::string TakeLog(const std::string& value, const CliLimits&, CliOptions& options) {
  return TakePath(value, options.logPath);
}

std::string TakeJson(const std::string& value, const CliLimits&, CliOptions& options) {
  return TakePath(value, options.jsonPath);
}

std::string TakeHtml(const std::string& value, const CliLimits&, CliOptions& options) {
  return TakePath(value, options.htmlPath);
}

std::string TakeReport(const std::string& value, const CliLimits&, CliOptions& options) {
  return TakePath(value, options.reportPath);
}

using ValueParser = std::string (*)(const std::string& value, const CliLimits& limits,
                                    CliOptions& options);

struct ValuedOption {
  const char* name;
  ValueParser take;
};

constexpr ValuedOption kValuedOptions[] = {
    {"--memory", TakeMemory},
    {"--method", TakeMethod},
    {"--threads", TakeThreads},
    {"--cpus", TakeCpus},
    {"--priority", TakePriority},
    {"--delay", TakeDelay},
    {"--errors-limit", TakeErrorsLimit},
    {"--time-limit", TakeTimeLimit},
    {"--cycles", TakeCycles},
    {"--hammer-rate", TakeHammerRate},
    {"--log", TakeLog},
    {"--json", TakeJson},
    {"--html", TakeHtml},
    {"--report", TakeReport},
};

// Whether `a` and `b` name one file: the same file when both exist (through links too),
// else the same path once made absolute and resolved ("x.log" and "./x.log").
bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code fault;
  if (fs::equivalent(platform::FilePath(a), platform::FilePath(b), fault)) return true;
  const fs::path first = fs::weakly_canonical(fs::absolute(platform::FilePath(a), fault), fault);
  if (fault) return false;
  const fs::path second = fs::weakly_canonical(fs::absolute(platform::FilePath(b), fault), fault);
  return !fault && first == second;
}

// The fault of writing the log, the JSON and the page to these paths (or of reading the
// saved JSON from one of them), or nothing.
std::string SharedOutputFault(const CliOptions& options) {
  const std::pair<const char*, std::string> files[] = {
      {"--log", options.logPath},
      {"--json", options.jsonPath == "-" ? "" : options.jsonPath},
      {"--html", options.htmlPath},
      {"--report", options.reportPath}};
  for (std::size_t i = 0; i < std::size(files); ++i) {
    for (std::size_t j = i + 1; j < std::size(files); ++j) {
      if (files[i].second.empty() || files[j].second.empty()) continue;
      if (SameFile(files[i].second, files[j].second)) {
        return std::string(files[i].first) + " and " + files[j].first + " name the same file " +
               Quoted(files[j].second);
      }
    }
  }
  if (!options.reportPath.empty() && options.htmlPath.empty()) {
    return "--report: the page needs --html FILE";
  }
  return {};
}

// The fault of options the hammer method does not go with, or nothing.
std::string HammerFault(const CliOptions& options) {
  if (options.methodIndex == kMemTestHammer) {
    if (options.threads != 1) return "--threads: the hammer method hammers from one thread";
    return {};
  }
  if (options.hammerRateGiven) return "--hammer-rate: only with --method hammer";
  return {};
}

// The fault of the output file `option` names at `path` when that exists, or nothing.
std::string ExistingFileFault(const char* option, const std::string& path) {
  std::error_code fault;
  const std::filesystem::file_status status =
      std::filesystem::status(platform::FilePath(path), fault);
  if (!std::filesystem::exists(status)) return {};
  if (!std::filesystem::is_regular_file(status)) {
    return std::string(option) + ": " + Quoted(path) + " is not a regular file";
  }
  // Opened to append, so nothing in it changes.
  if (!std::ofstream(platform::FilePath(path), std::ios::binary | std::ios::app).good()) {
    return std::string(option) + ": cannot write " + Quoted(path);
  }
  return {};
}

// The parser of `option`'s value; null when `option` is no option with a value.
ValueParser FindValueParser(const std::string& option) {
  for (const ValuedOption& valued : kValuedOptions) {
    if (option == valued.name) return valued.take;
  }
  return nullptr;
}

}  // namespace

std::string Quoted(const std::string& value) {
  return "'" + ShownPrefix(value, kQuotedMost) + "'";
}

bool ParseCliOptions(const std::vector<std::string>& args, const CliLimits& limits,
                     CliOptions& options, std::string& error) {
  bool memoryGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (TakeFinalFlag(option, options)) return true;
    if (TakeFlag(option, options)) continue;
    const ValueParser take = FindValueParser(option);
    if (take == nullptr) {
      error = option + ": unknown option (see --help)";
      return false;
    }
    if (i + 1 == args.size()) {
      error = option + ": a value is missing";
      return false;
    }
    const std::string fault = take(args[++i], limits, options);
    if (!fault.empty()) {
      error = option + ": " + fault;
      return false;
    }
    memoryGiven = memoryGiven || option == "--memory";
  }
  error = SharedOutputFault(options);
  if (error.empty()) error = HammerFault(options);
  if (!error.empty()) return false;
  if (memoryGiven) return true;
  if (limits.availableMb < 16) {
    error = std::string("--memory: ") + kTooLittleMemory;
    return false;
  }
  options.memoryMb = limits.availableMb;
  return true;
}

bool CheckOutputFiles(const CliOptions& options, std::string& error) {
  if (!options.logPath.empty()) error = ExistingFileFault("--log", options.logPath);
  if (error.empty() && !options.jsonPath.empty() && options.jsonPath != "-") {
    error = ExistingFileFault("--json", options.jsonPath);
  }
  if (error.empty() && !options.htmlPath.empty()) {
    error = ExistingFileFault("--html", options.htmlPath);
  }
  return error.empty();
}

std::string CliUsage() {
  return "Usage: sieveline-cli [options]\n"
         "Runs one memory test in the console and exits.\n"
         "\n"
         "  --memory MB            memory to test, 16 to the available (default: available)\n"
         "  --method random|shuffling|sweeping|hammer\n"
         "                         testing method (default: random); sweeping goes\n"
         "                         through memory in address order at bus speed;\n"
         "                         hammer provokes row hammer flips (see the README:\n"
         "                         it can flip bits in any program's memory)\n"
         "  --threads N            work threads, 1 to the logical processors (default: 1);\n"
         "                         each tests memory / N\n"
         "  --cpus LIST            the processors to run on, as 0,2,8-11 (default: all\n"
         "                         the process may use, one worker per core first)\n"
         "  --priority normal|above|high\n"
         "                         process priority (default: normal)\n"
         "  --high-memory          place the test memory high in the address space\n"
         "  --no-large-pages       test on normal pages only, never ask for large ones\n"
         "  --delay MS             pause after each cycle (default: 0)\n"
         "  --errors-limit N       stop after N errors; 0 is none (default: 0)\n"
         "  --time-limit DURATION  stop after 90s, 15m, 8h, ... (default: none)\n"
         "  --cycles N             stop once N cycles have ended (default: none)\n"
         "  --hammer-rate N        hammer: activations per 64 ms of the throttled passes,\n"
         "                         1000 to 1000000 (default: " +
         std::to_string(hammer::kDefaultHammerRate) +
         ")\n"
         "  --log FILE             write the test log to FILE (created anew)\n"
         "  --json FILE            write the result as JSON to FILE; - is standard output\n"
         "  --html FILE            write the report page (HTML) to FILE, kept current\n"
         "  --report RUN.json      with --html: make the page of a saved JSON (a regular\n"
         "                         file of at most 64 MB), run nothing\n"
         "  --quiet                no status line, no error or hardware lines\n"
         "  --allow-corrected      pass despite memory errors the system corrected\n"
         "  --help                 this text\n"
         "  --version              the program's version\n"
         "\n"
         "Exit codes: 0 no error found, 1 errors found (or memory errors the system\n"
         "reported), 2 invalid arguments,\n"
         "3 no worker could get its test memory, 4 any other failure (also a log or\n"
         "JSON file that missed part of the run).\n";
}
