#include "cli/console_run.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "cli/hardware_text.h"
#include "cli/run_report.h"
#include "cli/status_line.h"
#include "diag/text.h"
#include "hammer/hammer_figures.h"
#include "page/report_page.h"
#include "platform/console.h"
#include "platform/console_stop.h"
#include "platform/paths.h"
#include "platform/physical_address.h"
#include "record/json_checkpoints.h"
#include "reports/hardware_monitor.h"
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

constexpr std::uint32_t kMethodHammer = 3;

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
  if (options.cycles != 0 &&
      static_cast<std::uint64_t>(run.Figures(options.memoryMb).cycles) >= options.cycles) {
    return kStopCyclesLimit;
  }
  if (run.CheckFailedWorkers()) return STOP_NO_TEST_MEMORY;
  return 0;
}

// Starts watching what the system reports, and says in `tally` where from, or why not.
std::unique_ptr<reports::IHardwareErrorWatch> WatchHardware(
    const HardwareWatchFactory& watchHardware, reports::HardwareTally& tally) {
  std::unique_ptr<reports::IHardwareErrorWatch> watch = watchHardware(tally.note);
  if (watch) tally.source = watch->source();
  return watch;
}

// Opens the modules' sensors, and starts the report's record of them.
std::unique_ptr<reports::IDimmTemperatures> OpenSensors(const DimmSensorsFactory& openSensors,
                                                        RunReport& report) {
  std::string note;
  std::unique_ptr<reports::IDimmTemperatures> sensors = openSensors(note);
  report.temperatures = TemperatureRecord(sensors.get(), note);
  return sensors;
}

// The run as the console follows it: its report filled as records are drained and as the
// system reports hardware errors, its JSON file kept current, and every record's and
// report's line printed only once the log and the JSON file hold it, so that what the user
// has been told survives a crash of the system.
class ConsoleRun {
 public:
  using Clock = std::chrono::steady_clock;

  // The system's hardware error reports are counted from here on.
  ConsoleRun(const CliOptions& options, std::uint32_t availableMb, const std::string& version,
             const HardwareWatchFactory& watchHardware, const DimmSensorsFactory& openSensors)
      : m_options(options),
        m_version(version),
        m_run(CreateCompanionMemTest, platform::ReadLocalTime),
        m_status(platform::StandardErrorIsTerminal()),
        m_hardware(WatchHardware(watchHardware, m_report.hardware),
                   OpenSensors(openSensors, m_report)) {
    m_report.availableMb = availableMb;
    m_report.start = platform::ReadLocalTime();
    if (!options.jsonPath.empty() && !JsonToStdout(options)) m_json.emplace(options.jsonPath);
    if (!options.htmlPath.empty()) m_html.emplace(options.htmlPath, "--html");
  }

  // The JSON file's first object, before anything starts. False, with the message printed,
  // when it cannot be written.
  bool WriteFirstJson(Clock::time_point now) {
    const std::string json = Json();
    return (!m_json || m_json->WriteOrReport(json, now)) &&
           (!m_html || m_html->WriteOrReport(Page(json), now));
  }
  Clock::time_point started() const { return m_clock.started(); }
  void Start(std::uint32_t availableMb, const ProcessorTopology& topology);
  // Drains the records and checks the limits until the run must stop; the status line
  // follows the clock. Returns the reason to stop.
  std::uint16_t PollUntilStop(Clock::time_point started);
  // Counts, logs and announces what the workers found up to the stop (and a worker that
  // failed since the last check) before they go; then frees them, logs the finish and
  // completes the report with the run's figures and what the system reported late.
  void Finish(std::uint16_t reason);
  // Prints the summary (to standard error when the JSON goes to standard output) and the
  // large pages note, and writes the JSON. Returns the exit code.
  int ReportResult(std::uint16_t reason);

 private:
  std::string Json() const {
    return ReportJson(m_version, m_options, m_report, platform::ReadLocalTime());
  }
  // The report page of the run that `json` describes.
  static std::string Page(const std::string& json) {
    std::string page, error;
    ReportPageFromJson(json, page, error);
    return page;
  }
  // Writes the JSON file and the page during the run.
  void WriteCheckpoint(Clock::time_point now) {
    const std::string json = Json();
    if (m_json) m_json->Write(json, now);
    if (m_html) m_html->Write(Page(json), now);
  }
  // The report's figures of the run so far, read while its workers are still there.
  void ReadFigures();
  // The cycles on each processor, from the run's plan.
  void ReadProcessorCycles();
  void CountProcessorError(const MemTestError& error);
  // Reports on standard error, once, that the log misses an entry; the run goes on.
  void ReportLogFailure();
  // Drains the records and takes the system's reports; the log holds the records, then
  // the JSON when a checkpoint is due, and only then are their lines printed.
  void DrainErrors(Clock::time_point now);
  // Adds the system's reports since the last call to the report, and their lines to those
  // to print. False when there were none.
  bool TakeHardwareReports();
  // Adds the temperature samples since the last call to the report, and the lines of
  // the limits crossed to those to print. False when no limit was crossed.
  bool TakeTemperatures();
  void PrintLines();
  // The hammer method's mapping, once, as soon as it is settled.
  void AnnounceMapping();

  const CliOptions& m_options;
  const std::string& m_version;
  const RunClock m_clock;  // the run starts as the companion is set up
  RunSession m_run;
  RunReport m_report;
  StatusLine m_status;
  reports::HardwareMonitor m_hardware;
  // Looked up as each record is drained, while its worker's buffers are still there.
  const platform::PhysicalAddresses m_physical;
  std::optional<JsonCheckpoints> m_json;  // with --json FILE
  std::optional<JsonCheckpoints> m_html;  // with --html FILE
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
  ReadProcessorCycles();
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

void ConsoleRun::ReadFigures() {
  m_report.elapsedMs = m_clock.ElapsedMs(Clock::now());
  const RunFigures figures = m_run.Figures(m_options.memoryMb);
  m_report.cycles = figures.cycles;
  m_report.checkedPercent = figures.checkedPercent;
  m_report.workersAsked = m_run.threadsAsked();
  m_report.workersStarted = m_run.workersTesting();
  m_report.askedLargePages = figures.pages.askedLargeBytes != 0;
  m_report.largePagesMb = (figures.pages.largeBytes + (1 << 19)) >> 20;
  m_report.lockedMb = (figures.pages.lockedBytes + (1 << 19)) >> 20;
  m_report.errorsFound = figures.errors;
  m_report.failMask = figures.failMask;
  m_report.lostRecords = figures.lostRecords;
  if (m_options.methodIndex == kMethodHammer) m_report.hammer = hammer::ReadHammerFigures();
  m_report.workerPages = m_run.WorkerPages();
  ReadProcessorCycles();
}

void ConsoleRun::ReadProcessorCycles() {
  const ProcessorPlan* plan = m_run.plan();
  if (plan == nullptr) return;
  const std::vector<LogicalProcessor>& processors = plan->processors();
  m_report.processors.resize(processors.size());
  for (std::size_t i = 0; i < processors.size(); ++i) {
    ProcessorFigures& figures = m_report.processors[i];
    figures.processor = processors[i];
    figures.cycles = 0;
    for (std::uint32_t worker = 0; worker < plan->workers(); ++worker) {
      const std::uint64_t cycles = plan->Cycles(worker, i);
      figures.cycles += cycles;
      m_report.bound.SetCycles(worker, processors[i], cycles);
    }
  }
}

void ConsoleRun::CountProcessorError(const MemTestError& error) {
  if (!error.located) return;
  for (ProcessorFigures& figures : m_report.processors) {
    if (figures.processor.cpu == error.processor.cpu) ++figures.errors;
  }
}

void ConsoleRun::DrainErrors(Clock::time_point now) {
  // Every record of a drain gets its moment: within the drain interval of its finding.
  const bool limitCrossed = TakeTemperatures();
  const RunMoment moment = m_clock.At(now);
  const std::vector<SensorReading> temperatures = m_report.temperatures.Now(now);
  m_run.DrainErrors(m_options.memoryMb, [&](std::uint32_t number, const MemTestError& error) {
    const ReportedError reported{Locate(error, m_physical), moment, temperatures};
    if (number == 1) m_report.heatAtFirstError = m_report.temperatures.AboveMax(temperatures);
    m_report.diagnosis.Add(reported.located);
    m_report.bound.Add(error);
    CountProcessorError(error);
    m_report.timeline.Add(error.worker, moment.elapsedMs);
    if (m_report.records.size() < kMaxRecords) m_report.records.push_back(reported);
    if (!m_options.quiet) m_lines.push_back(ErrorLine(number, reported));
  });
  const bool errorsDrained = m_run.errorsFound() != m_report.errorsFound;
  const bool hardwareReported = TakeHardwareReports();
  const bool news = errorsDrained || hardwareReported || limitCrossed;
  if ((m_json && m_json->Due(news, now)) || (m_html && m_html->Due(news, now))) {
    ReadFigures();
    WriteCheckpoint(now);
  }
  m_report.errorsFound = m_run.errorsFound();
  PrintLines();
}

bool ConsoleRun::TakeHardwareReports() {
  const std::vector<reports::HardwareErrorReport> taken = m_hardware.Take();
  for (const reports::HardwareErrorReport& report : taken) {
    m_report.hardware.Add(report);
    if (!m_options.quiet) m_lines.push_back(HardwareLine(report));
  }
  return !taken.empty();
}

bool ConsoleRun::TakeTemperatures() {
  bool crossed = false;
  for (const reports::TemperatureSample& sample : m_hardware.TakeTemperatures()) {
    for (std::string& line : m_report.temperatures.Add(sample, m_clock.ElapsedMs(sample.at))) {
      crossed = true;
      if (!m_options.quiet) m_lines.push_back(std::move(line));
    }
  }
  return crossed;
}

void ConsoleRun::PrintLines() {
  for (const std::string& line : m_lines) m_status.Interject(line);
  m_lines.clear();
}

void ConsoleRun::AnnounceMapping() {
  if (m_options.methodIndex != kMethodHammer || m_mappingAnnounced || m_options.quiet) return;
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
  ReadFigures();
  m_run.ReleaseWorkers();
  // The hammer's last rates are published as its thread stops, whatever stopped it.
  if (m_options.methodIndex == kMethodHammer) m_report.hammer = hammer::ReadHammerFigures();
  m_report.stopReason = ReasonText(reason);
  m_run.LogFinish(m_report.stopReason);
  ReportLogFailure();
  m_report.finish = platform::ReadLocalTime();
  m_report.finished = true;
  // Late reports are counted in a checkpoint, whole and final, before their lines show.
  m_hardware.Finish();
  const bool crossed = TakeTemperatures();
  if (TakeHardwareReports() || crossed) WriteCheckpoint(Clock::now());
  PrintLines();
  m_status.Close();
}

int ConsoleRun::ReportResult(std::uint16_t reason) {
  std::fputs(SummaryText(m_report).c_str(), JsonToStdout(m_options) ? stderr : stdout);
  std::fputs(LargePagesNote(m_report).c_str(), stderr);
  if (JsonToStdout(m_options)) std::fputs(Json().c_str(), stdout);
  // The last write is the whole result, and decides the exit code as only it can.
  const std::string json = Json();
  if (m_json && !m_json->WriteOrReport(json, Clock::now())) return kExitFailure;
  if (m_html && !m_html->WriteOrReport(Page(json), Clock::now())) return kExitFailure;
  // A record that missed part of the run must not pass for the whole of it.
  if (m_run.logIncomplete() || (m_json && m_json->MissedCheckpoint()) ||
      (m_html && m_html->MissedCheckpoint())) {
    return kExitFailure;
  }
  if (m_report.errorsFound != 0) return kExitErrorsFound;
  // Memory errors the system reported fail the run as the run's own do: ECC only hid them.
  // Other hardware errors are for the user to weigh.
  const reports::HardwareTally& hardware = m_report.hardware;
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
  if (options.methodIndex == kMethodHammer) {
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
