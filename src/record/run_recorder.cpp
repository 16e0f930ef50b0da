/*
 * Keeps a test run's record. The constructor hands the system's error watch and the DIMM sensors
 * to a HardwareMonitor. Each Drain adds sensor samples, errors with their moment, physical
 * addresses and temperatures, and system reports. When a kept file's checkpoint is due, Drain
 * reads the run's figures and writes both files from one JSON value before telling the listener.
 * Finish records the stop and late reports, and WriteLast writes the final files.
 */
#include "record/run_recorder.h"

#include <utility>

#include "engine/mem_test.h"
#include "page/report_page.h"
#include "record/record_json.h"

namespace {

// A drained record with the physical addresses of its suspect words, where they are known.
LocatedError Locate(const MemTestError& error, const platform::PhysicalAddresses& physical) {
  // Suspect B looks up only buffer B's word and suspect A only A's; any other suspect looks up
  // both, and an optional that is not looked up stays empty.
  LocatedError located{error, std::nullopt, std::nullopt};
  if (error.suspect != MemTestBuffer::B) located.physicalA = physical.Of(error.addressA);
  if (error.suspect != MemTestBuffer::A) located.physicalB = physical.Of(error.addressB);
  return located;
}

std::unique_ptr<reports::IHardwareErrorWatch> WatchHardware(
    const HardwareWatchFactory& watchHardware, reports::HardwareTally& tally) {
  if (!watchHardware) return nullptr;
  std::unique_ptr<reports::IHardwareErrorWatch> watch = watchHardware(tally.note);
  // The factory may write why into the tally's note; the source is taken only from a watch that
  // was created.
  if (watch) tally.source = watch->source();
  return watch;
}

std::unique_ptr<reports::IDimmTemperatures> OpenSensors(const DimmSensorsFactory& openSensors,
                                                        RunRecord& record) {
  if (!openSensors) return nullptr;
  std::string note;
  std::unique_ptr<reports::IDimmTemperatures> sensors = openSensors(note);
  // The record is built even without sensors, keeping the note; it copies what it needs from the
  // sensors, and the caller then owns them.
  record.temperatures = TemperatureRecord(sensors.get(), note);
  return sensors;
}

// What a drain brought, told once the checkpoint that holds it is written.
void Tell(const DrainListener& listener, const std::vector<std::string>& lines,
          const std::vector<std::pair<std::uint32_t, RecordedError>>& errors,
          const std::vector<reports::HardwareErrorReport>& reports) {
  if (listener.limitCrossed) {
    for (const std::string& line : lines) listener.limitCrossed(line);
  }
  if (listener.error) {
    for (const auto& [number, recorded] : errors) listener.error(number, recorded);
  }
  if (listener.hardwareReport) {
    for (const reports::HardwareErrorReport& report : reports) listener.hardwareReport(report);
  }
}

}  // namespace

// m_record is declared before m_hardware, so it already exists when the factories fill its
// hardware tally and temperatures.
RunRecorder::RunRecorder(RunSettings settings, std::uint32_t availableMb, LocalClock localTime,
                         const HardwareWatchFactory& watchHardware,
                         const DimmSensorsFactory& openSensors)
    : m_localTime(std::move(localTime)),
      m_hardware(WatchHardware(watchHardware, m_record.hardware),
                 OpenSensors(openSensors, m_record)) {
  m_record.settings = std::move(settings);
  m_record.availableMb = availableMb;
  m_record.start = m_localTime();
}

void RunRecorder::KeepJson(std::string path, const char* label) {
  m_json.emplace(std::move(path), label);
}

void RunRecorder::KeepPage(std::string path, const char* label) {
  m_page.emplace(std::move(path), label);
}

JsonValue RunRecorder::Json() const {
  return RecordJson(m_record, m_localTime());
}

std::string RunRecorder::Page() const {
  return ReportPage(Json());
}

bool RunRecorder::WriteFirst(Clock::time_point now) {
  std::string json;
  // The text is discarded: the first write reuses WriteLast's reporting of files that cannot be
  // written.
  return WriteLast(now, json);
}

void RunRecorder::WriteCheckpoint(Clock::time_point now) {
  if (!m_json && !m_page) return;
  const JsonValue json = Json();
  // One value feeds both files, so within a checkpoint the page and the JSON text agree.
  if (m_json) m_json->Write(RecordJsonText(json), now);
  if (m_page) m_page->Write(ReportPage(json), now);
}

bool RunRecorder::WriteLast(Clock::time_point now, std::string& text) {
  const JsonValue json = Json();
  text = RecordJsonText(json);
  // The JSON file is tried first; the result is true only when each kept file was written.
  return (!m_json || m_json->WriteOrReport(text, now)) &&
         (!m_page || m_page->WriteOrReport(ReportPage(json), now));
}

bool RunRecorder::MissedCheckpoint() const {
  return (m_json && m_json->MissedCheckpoint()) || (m_page && m_page->MissedCheckpoint());
}

void RunRecorder::ReadProcessors(const RunSession& run) {
  const ProcessorPlan* plan = run.plan();
  if (plan == nullptr) return;
  const std::vector<LogicalProcessor>& processors = plan->processors();
  m_record.processors.resize(processors.size());
  for (std::size_t i = 0; i < processors.size(); ++i) {
    ProcessorFigures& figures = m_record.processors[i];
    figures.processor = processors[i];
    // Totals are rebuilt from the plan's cumulative per-worker cycles on each call, hence the
    // reset to zero before summing.
    figures.cycles = 0;
    for (std::uint32_t worker = 0; worker < plan->workers(); ++worker) {
      const std::uint64_t cycles = plan->Cycles(worker, i);
      figures.cycles += cycles;
      // The bound diagnosis gets each worker's cycles on each processor separately, not only the
      // sums.
      m_record.bound.SetCycles(worker, processors[i], cycles);
    }
  }
}

void RunRecorder::ReadFigures(const RunSession& run, Clock::time_point now) {
  m_record.elapsedMs = m_clock.ElapsedMs(now);
  const RunFigures figures = run.Figures(m_record.settings.memoryMb);
  m_record.cycles = figures.cycles;
  m_record.checkedPercent = figures.checkedPercent;
  m_record.workersAsked = run.threadsAsked();
  m_record.workersStarted = run.workersTesting();
  m_record.askedLargePages = figures.pages.askedLargeBytes != 0;
  // Rounds bytes to the nearest MiB: adding 2^19 and shifting by 20 turns 1.5 MiB (1572864 bytes)
  // into 2, and 0.4 MiB into 0.
  m_record.largePagesMb = (figures.pages.largeBytes + (1 << 19)) >> 20;
  m_record.lockedMb = (figures.pages.lockedBytes + (1 << 19)) >> 20;
  m_record.errorsFound = figures.errors;
  m_record.failMask = figures.failMask;
  m_record.lostRecords = figures.lostRecords;
  // The hammer figures are read only when the hammer method runs; otherwise the optional stays as
  // it was.
  if (m_record.settings.methodIndex == kMemTestHammer) {
    m_record.hammer = hammer::ReadHammerFigures();
  }
  m_record.workerPages = run.WorkerPages();
  ReadProcessors(run);
}

std::vector<std::string> RunRecorder::TakeTemperatures() {
  std::vector<std::string> lines;
  for (const reports::TemperatureSample& sample : m_hardware.TakeTemperatures()) {
    for (std::string& line : m_record.temperatures.Add(sample, m_clock.ElapsedMs(sample.at))) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

std::vector<reports::HardwareErrorReport> RunRecorder::TakeHardwareReports() {
  std::vector<reports::HardwareErrorReport> taken = m_hardware.Take();
  for (const reports::HardwareErrorReport& report : taken) m_record.hardware.Add(report);
  return taken;
}

void RunRecorder::Drain(RunSession& run, Clock::time_point now, const DrainListener& listener) {
  // Samples are added before the readings are taken below, so this drain's errors carry the newest
  // temperatures.
  const std::vector<std::string> lines = TakeTemperatures();
  // Every record of a drain gets its moment: within the drain interval of its finding.
  const RunMoment moment = m_clock.At(now);
  // Empty when the latest sample is more than kMaxAge old at `now`, so errors carry no stale
  // readings.
  const std::vector<SensorReading> temperatures = m_record.temperatures.Now(now);
  std::vector<std::pair<std::uint32_t, RecordedError>> drained;
  run.DrainErrors(m_record.settings.memoryMb, [&](std::uint32_t number, const MemTestError& error) {
    // Physical addresses are looked up inside the callback, while the worker's buffers still
    // exist.
    RecordedError recorded{Locate(error, m_physical), moment, temperatures};
    AddError(m_record, number, recorded);
    // AddError received its own copy of `recorded`, so it can be moved here; copies are kept only
    // when a listener wants errors.
    if (listener.error) drained.emplace_back(number, std::move(recorded));
  });
  // Compared against the count stored at the end of the previous drain, so errors found since then
  // count as news.
  const bool errorsDrained = run.errorsFound() != m_record.errorsFound;
  const std::vector<reports::HardwareErrorReport> reports = TakeHardwareReports();
  const bool news = errorsDrained || !reports.empty() || !lines.empty();
  // Figures are read only when a checkpoint is written, and the write comes before Tell so the
  // files already hold what is announced.
  if ((m_json && m_json->Due(news, now)) || (m_page && m_page->Due(news, now))) {
    ReadFigures(run, now);
    WriteCheckpoint(now);
  }
  // Stored after the comparison, so the next drain measures news from here.
  m_record.errorsFound = run.errorsFound();
  Tell(listener, lines, drained, reports);
}

void RunRecorder::Finish(const std::string& stopReason, bool awaitLate, Clock::time_point now,
                         const DrainListener& listener) {
  // The hammer's last rates are published as its thread stops, whatever stopped it.
  if (m_record.settings.methodIndex == kMemTestHammer) {
    m_record.hammer = hammer::ReadHammerFigures();
  }
  m_record.stopReason = stopReason;
  m_record.finish = m_localTime();
  m_record.finished = true;
  // Late reports are counted in a checkpoint, whole and final, before their lines show.
  m_hardware.Finish(awaitLate);
  const std::vector<std::string> lines = TakeTemperatures();
  const std::vector<reports::HardwareErrorReport> reports = TakeHardwareReports();
  // Only late news forces a checkpoint here; otherwise the files stay as last written.
  if (!reports.empty() || !lines.empty()) WriteCheckpoint(now);
  // Finish drains no errors, so the listener hears only limit lines and late reports.
  Tell(listener, lines, {}, reports);
}
