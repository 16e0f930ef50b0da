#include "cli/console_run.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "cli/status_line.h"
#include "cli/summary_text.h"
#include "diag/text.h"
#include "hammer/hammer_figures.h"
#include "platform/console.h"
#include "platform/console_stop.h"
#include "platform/paths.h"
#include "record/run_recorder.h"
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

// Said before the hammering starts, whatever --quiet says: the user must know the risk.
constexpr char kHammerWarning[] =
    "sieveline-cli: the hammer method reads rows of memory millions of times a second to\n"
    "make a susceptible module flip bits in the rows between them. On such a module it can\n"
    "flip bits in any program's memory, even the system's: run it with nothing else open\n"
    "and nothing unsaved.\n";

bool JsonToStdout(const CliOptions& options) {
  return options.jsonPath == "-";
}

// Creates the log anew, empty. False, with the message printed, when it cannot be
// created or written: a run whose result cannot be kept is not worth running.
bool CreateLogFile(const CliOptions& options) {
  if (options.logPath.empty()) return true;
  std::ofstream file(platform::FilePath(options.logPath), std::ios::binary | std::ios::trunc);
  if (file.good()) return true;
  std::fprintf(stderr, "sieveline-cli: --log: cannot create %s\n", Quoted(options.logPath).c_str());
  return false;
}

// The reason to stop that needs no record drained, or 0: the console's stop request, the
// cycles limit, or no worker left testing.
std::uint16_t StopBeforeDraining(const CliOptions& options, RunSession& run) {
  if (platform::ConsoleStopRequested()) return STOP_BY_USER;
  if (options.cycles != 0 &&
      static_cast<std::uint64_t>(run.Figures(options.memoryMb).cycles) >= options.cycles) {
    return kStopCyclesLimit;
  }
  if (run.CheckFailedWorkers()) return STOP_NO_TEST_MEMORY;
  return 0;
}

// The record's settings, as the companion words them.
RunSettings Settings(const CliOptions& options, const std::string& version) {
  RunSettings settings;
  settings.program = "sieveline-cli";
  settings.version = version;
  settings.memoryMb = options.memoryMb;
  settings.methodIndex = options.methodIndex;
  settings.method = MethodName(options.methodIndex);
  settings.threads = options.threads;
  settings.priority = PriorityName(options.priorityIndex);
  settings.highMemory = options.highMemory;
  settings.delayMs = options.delayMs;
  settings.errorsLimit = options.errorsLimit;
  settings.timeLimitSeconds = options.timeLimitSeconds;
  settings.cyclesLimit = options.cycles;
  settings.logPath = options.logPath;
  return settings;
}

// The run as the console follows it: its record kept by the recorder as records are
// drained and as the system reports hardware errors, and every record's and report's line
// printed only once the log and the JSON file hold it, so that what the user has been told
// survives a crash of the system.
class ConsoleRun {
 public:
  using Clock = std::chrono::steady_clock;

  // The system's hardware error reports are counted from here on.
  ConsoleRun(const CliOptions& options, std::uint32_t availableMb, const std::string& version,
             const HardwareWatchFactory& watchHardware, const DimmSensorsFactory& openSensors)
      : m_options(options),
        m_run(CreateCompanionMemTest, platform::ReadLocalTime),
        m_status(platform::StandardErrorIsTerminal()),
        m_recorder(Settings(options, version), availableMb, platform::ReadLocalTime, watchHardware,
                   openSensors) {
    if (!options.jsonPath.empty() && !JsonToStdout(options)) {
      m_recorder.KeepJson(options.jsonPath, "--json");
    }
    if (!options.htmlPath.empty()) m_recorder.KeepPage(options.htmlPath, "--html");
    if (!options.quiet) {
      m_listener.limitCrossed = [this](const std::string& line) { m_lines.push_back(line); };
      m_listener.error = [this](std::uint32_t number, const RecordedError& recorded) {
        m_lines.push_back(ErrorLine(number, recorded));
      };
      m_listener.hardwareReport = [this](const reports::HardwareErrorReport& report) {
        m_lines.push_back(HardwareLine(report));
      };
    }
  }

  // The files' first content, before anything starts. False, with the message printed,
  // when they cannot be written.
  bool WriteFirstJson(Clock::time_point now) { return m_recorder.WriteFirst(now); }
  Clock::time_point started() const { return m_recorder.started(); }
  void Start(std::uint32_t availableMb, const ProcessorTopology& topology);
  // Drains the records and checks the limits until the run must stop; the status line
  // follows the clock. Returns the reason to stop.
  std::uint16_t PollUntilStop(Clock::time_point started);
  // Counts, logs and announces what the workers found up to the stop (and a worker that
  // failed since the last check) before they go; then frees them, logs the finish and
  // completes the record with the run's figures and what the system reported late.
  void Finish(std::uint16_t reason);
  // Prints the summary (to standard error when the JSON goes to standard output) and the
  // large pages note, and writes the JSON. Returns the exit code.
  int ReportResult(std::uint16_t reason);

 private:
  // Reports on standard error, once, that the log misses an entry; the run goes on.
  void ReportLogFailure();
  // Drains the records and takes the system's reports; the log holds the records, then
  // the JSON when a checkpoint is due, and only then are their lines printed.
  void DrainErrors(Clock::time_point now) {
    m_recorder.Drain(m_run, now, m_listener);
    PrintLines();
  }
  void PrintLines();
  // The hammer method's mapping, once, as soon as it is settled.
  void AnnounceMapping();

  const CliOptions& m_options;
  RunSession m_run;
  StatusLine m_status;
  RunRecorder m_recorder;
  DrainListener m_listener;  // empty with --quiet
  bool m_logFailureReported = false;
  bool m_mappingAnnounced = false;
  // The lines of the records drained and not yet announced.
  std::vector<std::string> m_lines;
};

// Starts the workers on the processors chosen, at the process priority asked for, and writes the
// log's start entry.
void ConsoleRun::Start(std::uint32_t availableMb, const ProcessorTopology& topology) {
  m_run.ChooseProcessors(topology, m_options.cpus);
  m_run.StartWorkers(static_cast<std::int32_t>(m_options.methodIndex), m_options.threads,
                     m_options.memoryMb, m_options.delayMs, m_options.highMemory,
                     m_options.largePages, m_options.logPath);
  m_recorder.ReadProcessors(m_run);
  if (m_options.priorityIndex != 0 && !platform::SetProcessPriority(m_options.priorityIndex)) {
    std::fprintf(stderr, "sieveline-cli: --priority: the system refused '%s'; running as it was\n",
                 PriorityName(m_options.priorityIndex));
  }
  // The log's time limit is in whole hours: a shorter one shows as the hour it starts.
  const auto limitHours = static_cast<std::uint32_t>((m_options.timeLimitSeconds + 3599) / 3600);
  m_run.LogStart({m_options.memoryMb, availableMb, m_options.methodIndex,
                  PriorityName(m_options.priorityIndex), m_options.threads, m_options.errorsLimit,
                  limitHours});
  ReportLogFailure();
}

void ConsoleRun::ReportLogFailure() {
  if (!m_run.logIncomplete() || m_logFailureReported) return;
  m_logFailureReported = true;
  m_status.Interject("sieveline-cli: --log: cannot write " + Quoted(m_options.logPath) +
                     "; the log is incomplete");
}

void ConsoleRun::PrintLines() {
  for (const std::string& line : m_lines) m_status.Interject(line);
  m_lines.clear();
}

void ConsoleRun::AnnounceMapping() {
  if (m_options.methodIndex != kMemTestHammer || m_mappingAnnounced || m_options.quiet) return;
  const hammer::HammerFigures figures = hammer::ReadHammerFigures();
  if (!figures.settled) return;
  m_mappingAnnounced = true;
  std::string line = HammerSummary(figures);
  line.pop_back();
  m_status.Interject(line);
}

std::uint16_t ConsoleRun::PollUntilStop(Clock::time_point started) {
  if (m_run.workersStarted() == 0) return STOP_NO_TEST_MEMORY;
  // Polled on a schedule of its own, so that records are drained and the limits checked
  // every kPollInterval, however long a poll takes.
  auto nextPoll = started;
  auto nextTick = started + kTickInterval;
  for (;;) {
    nextPoll += kPollInterval;
    std::this_thread::sleep_until(nextPoll);
    if (const std::uint16_t reason = StopBeforeDraining(m_options, m_run)) return reason;
    const auto now = Clock::now();
    DrainErrors(now);
    ReportLogFailure();
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - started).count();
    if (const std::uint16_t reason =
            m_run.LimitReached(m_options.errorsLimit,
                               static_cast<std::int64_t>(m_options.timeLimitSeconds), elapsed)) {
      return reason;
    }
    AnnounceMapping();
    if (now < nextTick) continue;
    nextTick = now + kTickInterval;
    if (!m_options.quiet) {
      const RunFigures figures = m_run.Figures(m_options.memoryMb);
      m_status.Show(StatusText(figures.errors, figures.cycles, figures.checkedPercent, elapsed));
    }
  }
}

void ConsoleRun::Finish(std::uint16_t reason) {
  m_run.CheckFailedWorkers();
  DrainErrors(Clock::now());
  m_recorder.ReadFigures(m_run, Clock::now());
  m_run.ReleaseWorkers();
  const std::string reasonText = ReasonText(reason);
  m_run.LogFinish(reasonText);
  ReportLogFailure();
  m_recorder.Finish(reasonText, true, Clock::now(), m_listener);
  PrintLines();
  m_status.Close();
}

int ConsoleRun::ReportResult(std::uint16_t reason) {
  const RunRecord& record = m_recorder.record();
  std::fputs(SummaryText(record).c_str(), JsonToStdout(m_options) ? stderr : stdout);
  std::fputs(LargePagesNote(record).c_str(), stderr);
  // The last write is the whole result, and decides the exit code as only it can.
  std::string json;
  const bool written = m_recorder.WriteLast(Clock::now(), json);
  if (JsonToStdout(m_options)) std::fputs(json.c_str(), stdout);
  if (!written) return kExitFailure;
  // A record that missed part of the run must not pass for the whole of it.
  if (m_run.logIncomplete() || m_recorder.MissedCheckpoint()) return kExitFailure;
  if (record.errorsFound != 0) return kExitErrorsFound;
  // Memory errors the system reported fail the run as the run's own do: ECC only hid them.
  // Other hardware errors are for the user to weigh.
  const reports::HardwareTally& hardware = record.hardware;
  if (hardware.memoryUncorrected != 0 ||
      (hardware.memoryCorrected != 0 && !m_options.allowCorrected)) {
    return kExitErrorsFound;
  }
  return reason == STOP_NO_TEST_MEMORY ? kExitNoTestMemory : kExitNoErrors;
}

}  // namespace

int RunInConsole(const CliOptions& options, const CliLimits& limits, const std::string& version,
                 const HardwareWatchFactory& watchHardware, const DimmSensorsFactory& openSensors) {
  if (!CreateLogFile(options)) return kExitFailure;
  const std::uint32_t availableMb = limits.availableMb;
  ConsoleRun run(options, availableMb, version, watchHardware, openSensors);
  const auto started = run.started();
  if (!run.WriteFirstJson(started)) return kExitFailure;

  platform::InstallConsoleStopHandler();
  if (options.methodIndex == kMemTestHammer) {
    std::fputs(kHammerWarning, stderr);
    hammer::g_hammerRate = options.hammerRate;
    hammer::PublishHammerFigures({});
  }
  run.Start(availableMb, limits.topology);
  const std::uint16_t reason = run.PollUntilStop(started);
  run.Finish(reason);
  const int exitCode = run.ReportResult(reason);
  std::fflush(stdout);
  std::fflush(stderr);
  platform::ConsoleStopFinished();
  return exitCode;
}
