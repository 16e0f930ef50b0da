#pragma once
// The system as the run controller sees it (IRunSystem), with the system's own calls:
// the process's priority class, Sleep, the tick count, the calendar and local clocks and
// the available physical memory, the system's hardware error reports (WHEA) and the
// modules' sensors (the sensor monitor's block).
//
// Threadsafety: user-interface thread only.

#include "run/run_system.h"

class CRunSystem final : public IRunSystem {
 public:
  void SetPriorityClass(std::uint32_t priorityClass) override;
  void Sleep(std::uint32_t milliseconds) override;
  std::uint64_t TickMilliseconds() override;
  std::int64_t CalendarSeconds() override;
  platform::LocalTime LocalTime() override;
  std::uint32_t AvailableMemoryMb() override;
  std::unique_ptr<reports::IHardwareErrorWatch> WatchHardwareErrors(std::string& note) override;
  std::unique_ptr<reports::IDimmTemperatures> OpenDimmTemperatures(std::string& note) override;
};
