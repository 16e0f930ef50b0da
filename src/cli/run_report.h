#pragma once
// What the console companion reports of a run: its summary and its JSON object, which
// also describes a run still going.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/temperature_record.h"
#include "diagnosis/bound_diagnosis.h"
#include "diagnosis/error_diagnosis.h"
#include "diagnosis/error_timeline.h"
#include "engine/mem_test.h"
#include "hammer/hammer_figures.h"
#include "modules/memory_modules.h"
#include "modules/module_blame.h"
#include "platform/local_time.h"
#include "record/run_clock.h"
#include "reports/hardware_tally.h"

// A record as the report lists it: where it is, when it was drained, and the modules'
// temperatures then.
struct ReportedError {
  LocatedError located;
  RunMoment moment;
  std::vector<SensorReading> temperatures;
};

// What one processor of the run did: the cycles its workers ended on it and the errors
// they found there.
struct ProcessorFigures {
  LogicalProcessor processor;
  std::uint64_t cycles = 0;
  std::uint64_t errors = 0;
};

struct RunReport {
  std::uint32_t availableMb = 0;
  platform::LocalTime start{};
  bool finished = false;
  platform::LocalTime finish{};  // once finished
  std::uint32_t workersAsked = 0;
  std::uint32_t workersStarted = 0;  // and testing: those that got their memory
  bool askedLargePages = false;      // some of their memory was asked for on large pages
  std::uint64_t largePagesMb = 0;    // of their memory, on large pages
  std::uint64_t lockedMb = 0;        // of their memory, locked in RAM
  std::uint32_t errorsFound = 0;
  std::int32_t cycles = 0;
  double checkedPercent = 0;
  std::string stopReason;  // once finished
  std::uint64_t failMask = 0;
  std::uint64_t lostRecords = 0;
  std::uint64_t elapsedMs = 0;  // of the run, when its figures were read
  // The first kMaxRecords records, in the order found.
  std::vector<ReportedError> records;
  // Of every record found.
  ErrorDiagnosis diagnosis;
  BoundDiagnosis bound;
  ErrorTimeline timeline;
  // What the system itself reported during the run.
  reports::HardwareTally hardware;
  // The row hammer method's mapping and rates; with that method only.
  std::optional<hammer::HammerFigures> hammer;
  // The run's processors in placement order.
  std::vector<ProcessorFigures> processors;
  // Each worker's pages, in the order started.
  std::vector<MemTestPages> workerPages;
  TemperatureRecord temperatures;
  // The sensor above its max as the first error was drained; empty when none was.
  std::string heatAtFirstError;
  // The machine's memory modules, and the one every record lies in.
  modules::ModuleInventory modules;
  modules::ModuleBlame moduleBlame;
};

// The diagnosis's verdict of the run's own records; without any, "corrected" when the
// system reported memory errors.
Verdict RunVerdict(const RunReport& report);

inline constexpr std::size_t kMaxRecords = 1000;

// The verdict's advice; when the errors began with a module above its max, followed by
// a sentence that says so; when they all lie in one module and are not a core's, by the
// module to replace.
std::string RunAdvice(const RunReport& report);

// The summary printed at the end, as the panel's closing balloon words it, and the line of
// the errors the system reported (or why it could not tell). When errors were found,
// followed by the diagnosis: verdict, advice, whether the errors follow a processor or
// stay with the memory (and what to do then), failing bits and byte lanes, and the kernel
// parameters that exclude the failing pages when they are known and the errors are not a
// core's; with the verdict corrected, the DIMMs the system named. Last, the line of the
// modules' temperature ranges (or why there are none), and the modules themselves.
std::string SummaryText(const RunReport& report);

// The line printed as error number `number` is drained: where it is, its bits, the two
// words read, the suspect buffer, the physical addresses known and when it was drained.
std::string ErrorLine(std::uint32_t number, const ReportedError& record);

// The row hammer method's lines: its mapping (or why it hammers blind) and its rates.
std::string HammerSummary(const hammer::HammerFigures& figures);

// The note that no large pages could be had, when they were asked for and the memory of
// every worker testing is on normal pages; else empty.
std::string LargePagesNote(const RunReport& report);

// One JSON object of the program's version, the run's parameters and its result, or its
// figures so far, written at `updated`; a run still going has an empty finish time and
// stop reason.
std::string ReportJson(const std::string& version, const CliOptions& options,
                       const RunReport& report, const platform::LocalTime& updated);
