#pragma once
// The test log: one plain-text file per logged run, beside the program, named for the
// moment the run started. Entries are appended one at a time through AppendLog, so the
// file is open only while an entry is written; every line ends in CR LF. A run that ends
// with the whole system is read from it afterwards, so its writer flushes each batch of
// entries before it tells the user about them.
//
// All entries are written by the user-interface thread. Each takes the local time at
// which it is written; only its clock time appears in the file, the date is in the name.

#include <cstdint>
#include <string>

#include "engine/mem_test.h"
#include "platform/local_time.h"

// "TOVA_<yyyymmdd>_<hhmmss>.<extension>" for the time given, appended to `folder` (which
// may be empty: the bare name then resolves against the current folder).
std::string LogFileName(const std::string& folder, const platform::LocalTime& time,
                        const char* extension);

// The log file for a run starting now: in the executable's folder, or the bare name when
// the executable's path is unknown.
std::string MakeLogFileName(const char* extension);

// What the start entry records of a run, as the front end that runs it has it: the panel
// logs the methods and work thread counts it offers, the companion its own as well
// (its sweeping and hammer methods, any count up to the logical processors).
struct TestLogStart {
  std::uint32_t memToTestMb;     // as entered
  std::uint32_t memAvailableMb;  // as shown at Start
  std::uint32_t methodIndex;     // 0 random, 1 shuffling; the companion's 2 sweeping, 3 hammer
  std::string priorityText;      // "normal", "above" or "high"
  std::uint32_t threadsAsked;    // the panel's 1, 2 or 4; the companion's 1 and up
  std::uint32_t errorsLimit;     // 0 is none
  std::uint32_t hoursLimit;      // 0 is none; the companion's time limit rounded up
};

// Each entry writer returns whether the entry was written whole: a log missing one no
// longer tells the whole run. The panel goes on regardless; the companion says so.
bool WriteStartEntry(const std::string& logPath, const platform::LocalTime& time,
                     const TestLogStart& start);
// Only when fewer workers started than were asked for.
bool WriteWarningEntry(const std::string& logPath, std::uint32_t started, std::uint32_t asked);
// errorNumber counts this error (1 for the first of the run); cycles are those ended by
// all workers together so far.
bool WriteErrorEntry(const std::string& logPath, std::int32_t errorNumber, std::int32_t cycles,
                     double checkedPercent, const MemTestError& error,
                     const platform::LocalTime& time);
// reasonString is the string-table number of the stop reason's text.
bool WriteFinishEntry(const std::string& logPath, const platform::LocalTime& time,
                      std::uint32_t reasonString);
// The same with the reason's text itself.
bool WriteFinishEntry(const std::string& logPath, const platform::LocalTime& time,
                      const std::string& reasonText);

// Forces the entries written so far onto stable storage before anything announces them;
// with `newFile`, also the file's name in its folder, which the first flush of a run needs.
void FlushLog(const std::string& logPath, bool newFile);

// The command that opens a log in the text editor: the editor's name and the quoted path.
std::string ViewLogCommandLine(const std::string& logPath);
