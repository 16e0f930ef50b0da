#pragma once
// The record of one test run, as both front ends keep it: its settings, its figures, the
// first records of its errors with their moments and temperatures, their diagnosis, what
// each processor and worker did, the modules' temperatures, what the system reported and
// the row hammer method's figures. RunRecorder fills it; its JSON, its page and the
// companion's printed summary are made from it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnosis/bound_diagnosis.h"
#include "diagnosis/error_diagnosis.h"
#include "diagnosis/error_timeline.h"
#include "engine/mem_test.h"
#include "hammer/hammer_figures.h"
#include "platform/local_time.h"
#include "record/run_clock.h"
#include "record/temperature_record.h"
#include "reports/hardware_tally.h"

// The words of the methods and priorities by index, as the record and the companion's
// options name them.
inline constexpr const char* kMethodNames[] = {"random", "shuffling", "sweeping", "hammer"};
inline constexpr const char* kPriorityNames[] = {"normal", "above", "high"};

// The word of a method or priority by index; an index beyond them is none.
const char* MethodName(std::uint32_t methodIndex);
const char* PriorityName(std::uint32_t priorityIndex);

// What the run was asked to do, as the front end that runs it words it.
struct RunSettings {
  std::string program;  // "sieveline-cli", "Sieveline": the front end that ran it
  std::string version;  // of the program
  std::uint32_t memoryMb = 0;
  std::uint32_t methodIndex = 0;  // kMemTestRandom .. kMemTestHammer
  std::string method;             // "random", "shuffling", "sweeping", "hammer"
  std::uint32_t threads = 0;
  std::string priority;  // "normal", "above", "high"
  bool highMemory = false;
  std::uint32_t delayMs = 0;
  std::uint32_t errorsLimit = 0;       // 0 is none
  std::uint64_t timeLimitSeconds = 0;  // 0 is none
  std::uint64_t cyclesLimit = 0;       // 0 is none
  std::string logPath;                 // empty without a log
};

// A record as the run keeps it: where it is, when it was drained, and the modules'
// temperatures then.
struct RecordedError {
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

inline constexpr std::size_t kMaxRecords = 1000;

struct RunRecord {
  RunSettings settings;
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
  std::vector<RecordedError> records;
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
};

// The diagnosis's verdict of the run's own records; without any, "corrected" when the
// system reported memory errors.
Verdict RunVerdict(const RunRecord& record);

// The verdict's advice; when the errors began with a module above its max, followed by
// a sentence that says so.
std::string RunAdvice(const RunRecord& record);

// "System reports (edac): 3 corrected and 0 uncorrected memory errors, 0 other hardware
// errors", or "System reports: none can be read (why)": without a line's end.
std::string SystemReportsText(const std::string& source, const std::string& note,
                              std::uint64_t corrected, std::uint64_t uncorrected,
                              std::uint64_t other);

// Takes error number `number` of the run, drained with `recorded`'s moment and
// temperatures: counted once into the diagnosis, the processor's errors and the timeline,
// and listed while fewer than kMaxRecords are.
void AddError(RunRecord& record, std::uint32_t number, RecordedError recorded);
