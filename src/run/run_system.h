#pragma once
// What the test run controller and the status tick ask of the system beside the panel:
// the process's priority, a pause, clocks, the memory figure, and for the run's record the
// system's hardware error reports and the memory modules' sensors. The Windows program
// implements it with the system's calls; tests with clocks of their own.
//
// Threadsafety: called on the user-interface thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/local_time.h"
#include "reports/dimm_temperatures.h"
#include "reports/hardware_errors.h"

class IRunSystem {
 public:
  virtual void SetPriorityClass(std::uint32_t priorityClass) = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  // A monotonic millisecond clock that does not wrap.
  virtual std::uint64_t TickMilliseconds() = 0;
  virtual std::int64_t CalendarSeconds() = 0;
  virtual platform::LocalTime LocalTime() = 0;
  virtual std::uint32_t AvailableMemoryMb() = 0;
  // Null, with `note` saying why, where the system has none to read.
  virtual std::unique_ptr<reports::IHardwareErrorWatch> WatchHardwareErrors(std::string& note) = 0;
  virtual std::unique_ptr<reports::IDimmTemperatures> OpenDimmTemperatures(std::string& note) = 0;

 protected:
  ~IRunSystem() = default;
};
