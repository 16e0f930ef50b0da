#pragma once
// The recorder of one test run, below both front ends: it takes every record the run
// drains once, with its moment, its physical addresses and the modules' temperatures
// then, and with them what the system reports and the sensors read meanwhile; it owns
// the run's record and keeps its JSON file and its page current. Each checkpoint builds
// the record's JSON value once: the file is its text and the page is made from the value
// itself. A checkpoint is written after every drain that brought news (errors, the
// system's reports, a temperature limit crossed), and at least every
// JsonCheckpoints::kInterval, before the front end announces what it drained.
//
// Threadsafety: every member is called on the front end's one controlling thread (the
// companion's main thread, the panel's user-interface thread).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "json/json_value.h"
#include "platform/physical_address.h"
#include "record/json_checkpoints.h"
#include "record/run_clock.h"
#include "record/run_record.h"
#include "reports/dimm_temperatures.h"
#include "reports/hardware_errors.h"
#include "reports/hardware_monitor.h"
#include "run/run_session.h"

// Starts watching the hardware errors the system reports: reports::WatchHardwareErrors,
// or a test's watch of a tree of its own.
using HardwareWatchFactory =
    std::function<std::unique_ptr<reports::IHardwareErrorWatch>(std::string& note)>;

// Opens the memory modules' temperature sensors: reports::OpenDimmTemperatures, or a
// test's sensors of a tree of its own.
using DimmSensorsFactory =
    std::function<std::unique_ptr<reports::IDimmTemperatures>(std::string& note)>;

// What a drain brought, handed to the front end in the order taken, before the
// checkpoint that holds it is written: the front end announces them after Drain returns.
struct DrainListener {
  std::function<void(const std::string& line)> limitCrossed;
  std::function<void(std::uint32_t number, const RecordedError& recorded)> error;
  std::function<void(const reports::HardwareErrorReport& report)> hardwareReport;
};

class RunRecorder {
 public:
  using Clock = std::chrono::steady_clock;
  using LocalClock = std::function<platform::LocalTime()>;

  // The run starts now: its clock, its start time from `localTime`, and the system's
  // reports and the modules' sensors from here on (either factory may be empty: nothing
  // to read then).
  RunRecorder(RunSettings settings, std::uint32_t availableMb, LocalClock localTime,
              const HardwareWatchFactory& watchHardware, const DimmSensorsFactory& openSensors);
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  // Keeps the record's JSON in `path`, and its page in `pagePath`; `label` names each in
  // messages ("--json", "--html").
  void KeepJson(std::string path, const char* label);
  void KeepPage(std::string path, const char* label);

  Clock::time_point started() const { return m_clock.started(); }
  // The files' first content, before anything starts. False, with the message printed,
  // when a file cannot be written.
  bool WriteFirst(Clock::time_point now);
  // The run's processors and the cycles each worker ended on them so far.
  void ReadProcessors(const RunSession& run);
  // Drains `run`'s records into the record, with what the system reported and the
  // sensors read since the last drain; writes a checkpoint when one is due; then tells
  // `listener` of each. A listener's empty member is not called.
  void Drain(RunSession& run, Clock::time_point now, const DrainListener& listener);
  // The record's figures of the run so far, read while its workers are still there.
  void ReadFigures(const RunSession& run, Clock::time_point now);
  // Once the workers are gone: the run finished with `stopReason`; what the system
  // reported late (after its grace delay when `awaitLate`, see HardwareMonitor::Finish) is
  // taken, with a checkpoint that holds it, before `listener` hears of it.
  void Finish(const std::string& stopReason, bool awaitLate, Clock::time_point now,
              const DrainListener& listener);
  // The last write, of the whole record. False, with the message printed, when a file
  // cannot be written; `json` is the JSON text all the same.
  bool WriteLast(Clock::time_point now, std::string& json);
  // Whether a checkpoint could not be written: for a while a file did not hold what had
  // been announced.
  bool MissedCheckpoint() const;

  const RunRecord& record() const { return m_record; }
  // The page of the record now.
  std::string Page() const;

 private:
  JsonValue Json() const;
  void WriteCheckpoint(Clock::time_point now);
  // Adds the temperature samples since the last call; returns the lines of the limits
  // they crossed.
  std::vector<std::string> TakeTemperatures();
  // Adds the system's reports since the last call; returns them.
  std::vector<reports::HardwareErrorReport> TakeHardwareReports();

  const RunClock m_clock;
  const LocalClock m_localTime;
  RunRecord m_record;
  reports::HardwareMonitor m_hardware;
  // Looked up as each record is drained, while its worker's buffers are still there.
  const platform::PhysicalAddresses m_physical;
  std::optional<JsonCheckpoints> m_json;
  std::optional<JsonCheckpoints> m_page;
};
