#include "cli/console_run.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "cli/run_report.h"
#include "cli/status_line.h"
#include "diag/text.h"
#include "engine/engine_state.h"
#include "platform/console.h"
#include "platform/console_stop.h"
#include "platform/physical_address.h"
#include "run/run_session.h"

namespace {

// The companion's own stop reason, which the panel does not have.
constexpr std::uint16_t kStopCyclesLimit = 0x100;
constexpr char kCyclesLimitText[] = "cycles limit was exceeded";

// Records are drained and the limits checked this often: an errors limit stops the run,
// and the report follows, within a hundredth of a second of the error's record.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kTickInterval = std::chrono::seconds(1);

std::string ReasonText(std::uint16_t reason) {
  if (reason == kStopCyclesLimit) return kCyclesLimitText;
  return ResolveText(TextId(ReasonString(reason)));
}

using OnError = std::function<void(const MemTestError&)>;

bool JsonToStdout(const CliOptions& options) {
  return options.jsonPath == "-";
}

// Creates `path` anew, empty, for `option`. False, with the message printed, when it cannot
// be created or written.
bool CreateOutputFile(const char* option, const std::string& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file.good()) return true;
  std::fprintf(stderr, "sieveline-cli: %s: cannot create '%s'\n", option, path.c_str());
  return false;
}

// The log and the JSON file, created before anything starts: a run whose result cannot be
// kept is not worth running.
bool CreateOutputFiles(const CliOptions& options) {
  if (!options.logPath.empty() && !CreateOutputFile("--log", options.logPath)) return false;
  if (options.jsonPath.empty() || JsonToStdout(options)) return true;
  return CreateOutputFile("--json", options.jsonPath);
}

// Starts the workers at the process priority asked for, and writes the log's start entry.
void StartRun(const CliOptions& options, std::uint32_t availableMb, RunSession& run) {
  run.StartWorkers(static_cast<std::int32_t>(options.methodIndex), options.threads,
                   options.memoryMb, options.delayMs, options.highMemory, options.logPath);
  if (options.priorityIndex != 0 && !platform::SetProcessPriority(options.priorityIndex)) {
    std::fprintf(stderr, "sieveline-cli: --priority: the system refused '%s'; running as it was\n",
                 PriorityName(options.priorityIndex));
  }
  // The log's time limit is in whole hours: a shorter one shows as the hour it starts.
  const auto limitHours = static_cast<std::uint32_t>((options.timeLimitSeconds + 3599) / 3600);
  run.LogStart({options.memoryMb, availableMb, options.methodIndex,
                PriorityName(options.priorityIndex), options.threads, options.errorsLimit,
                limitHours});
}

// A drained record with the physical addresses of its suspect words, where they are known.
LocatedError Locate(const MemTestError& error, const platform::PhysicalAddresses& physical) {
  LocatedError located{error, std::nullopt, std::nullopt};
  if (error.suspect != MemTestBuffer::B) located.physicalA = physical.Of(error.addressA);
  if (error.suspect != MemTestBuffer::A) located.physicalB = physical.Of(error.addressB);
  return located;
}

// The reason to stop that needs no record drained, or 0: the console's stop request, the
// cycles limit, or no worker left testing.
std::uint16_t StopBeforeDraining(const CliOptions& options, RunSession& run) {
  if (platform::ConsoleStopRequested()) return STOP_BY_USER;
  if (options.cycles != 0 && static_cast<std::uint64_t>(g_cycleCount.load()) >= options.cycles) {
    return kStopCyclesLimit;
  }
  if (run.CheckFailedWorkers()) return STOP_NO_TEST_MEMORY;
  return 0;
}

// Drains the records and checks the limits until the run must stop; the status line
// follows the clock. Returns the reason to stop.
std::uint16_t PollUntilStop(const CliOptions& options,
                            std::chrono::steady_clock::time_point started, const OnError& keep,
                            RunSession& run, StatusLine& status) {
  if (run.workersStarted() == 0) return STOP_NO_TEST_MEMORY;
  // Polled on a schedule of its own, so that records are drained and the limits checked
  // every kPollInterval, however long a poll takes.
  auto nextPoll = started;
  auto nextTick = started + kTickInterval;
  for (;;) {
    nextPoll += kPollInterval;
    std::this_thread::sleep_until(nextPoll);
    if (const std::uint16_t reason = StopBeforeDraining(options, run)) return reason;
    run.DrainErrors(options.memoryMb, keep);
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - started).count();
    if (const std::uint16_t reason = run.LimitReached(
            options.errorsLimit, static_cast<std::int64_t>(options.timeLimitSeconds), elapsed)) {
      return reason;
    }
    if (now < nextTick) continue;
    nextTick = now + kTickInterval;
    if (!options.quiet) {
      status.Show(StatusText(run.errorsFound(), g_cycleCount,
                             CheckedPercent(g_cycleCount, g_cycleIterations, options.memoryMb),
                             elapsed));
    }
  }
}

// Counts, logs and keeps what the workers found up to the stop (and a worker that failed
// since the last check) before they go; then frees them, logs the finish and completes
// `report` with the run's figures.
void FinishRun(const CliOptions& options, std::uint16_t reason, const OnError& keep,
               RunSession& run, RunReport& report) {
  run.CheckFailedWorkers();
  run.DrainErrors(options.memoryMb, keep);
  report.cycles = g_cycleCount;
  report.checkedPercent = CheckedPercent(report.cycles, g_cycleIterations, options.memoryMb);
  report.workersAsked = run.threadsAsked();
  report.workersStarted = run.workersTesting();
  const MemTestPages pages = run.TestMemoryPages();
  report.askedLargePages = pages.askedLargeBytes != 0;
  report.largePagesMb = (pages.largeBytes + (1 << 19)) >> 20;
  report.lockedMb = (pages.lockedBytes + (1 << 19)) >> 20;
  run.ReleaseWorkers();
  report.stopReason = ReasonText(reason);
  run.LogFinish(report.stopReason);
  report.finish = platform::ReadLocalTime();
  report.errorsFound = run.errorsFound();
  report.failMask = g_failMask;
  report.lostRecords = g_lostErrorRecords;
}

// Writes the report's JSON to its file or to standard output, when asked for. False, with
// the message printed, when the file cannot be written.
bool WriteJson(const CliOptions& options, const std::string& version, const RunReport& report) {
  if (options.jsonPath.empty()) return true;
  const std::string json = ReportJson(version, options, report);
  if (JsonToStdout(options)) {
    std::fputs(json.c_str(), stdout);
    return true;
  }
  std::ofstream file(options.jsonPath, std::ios::binary | std::ios::trunc);
  file << json;
  file.close();
  if (file.good()) return true;
  std::fprintf(stderr, "sieveline-cli: --json: cannot write '%s'\n", options.jsonPath.c_str());
  return false;
}

// Prints the summary (to standard error when the JSON goes to standard output) and the
// large pages note, and writes the JSON. Returns the exit code.
int ReportResult(const CliOptions& options, const std::string& version, std::uint16_t reason,
                 const RunReport& report) {
  std::fputs(SummaryText(report).c_str(), JsonToStdout(options) ? stderr : stdout);
  std::fputs(LargePagesNote(report).c_str(), stderr);
  if (!WriteJson(options, version, report)) return kExitFailure;
  if (report.errorsFound != 0) return kExitErrorsFound;
  return reason == STOP_NO_TEST_MEMORY ? kExitNoTestMemory : kExitNoErrors;
}

}  // namespace

int RunInConsole(const CliOptions& options, std::uint32_t availableMb, const std::string& version) {
  if (!CreateOutputFiles(options)) return kExitFailure;

  platform::InstallConsoleStopHandler();
  RunReport report;
  report.availableMb = availableMb;
  report.start = platform::ReadLocalTime();
  const auto started = std::chrono::steady_clock::now();
  g_pageChoice = options.largePages ? PageChoice::Faster : PageChoice::Normal;
  RunSession run(CreateCompanionMemTest, platform::ReadLocalTime);
  StartRun(options, availableMb, run);

  StatusLine status(platform::StandardErrorIsTerminal());
  // Looked up as each record is drained, while its worker's buffers are still there.
  const platform::PhysicalAddresses physical;
  const OnError keep = [&](const MemTestError& error) {
    const LocatedError located = Locate(error, physical);
    report.diagnosis.Add(located);
    if (!options.quiet) status.Interject(ErrorLine(run.errorsFound(), located));
    if (report.records.size() < kMaxRecords) report.records.push_back(located);
  };
  const std::uint16_t reason = PollUntilStop(options, started, keep, run, status);
  FinishRun(options, reason, keep, run, report);

  status.Close();
  const int exitCode = ReportResult(options, version, reason, report);
  std::fflush(stdout);
  std::fflush(stderr);
  platform::ConsoleStopFinished();
  return exitCode;
}
