#include "shell/run_system.h"

#include <windows.h>

#include "diag/physical_memory.h"
#include "platform/clock.h"
#include "platform/local_time.h"

void CRunSystem::SetPriorityClass(std::uint32_t priorityClass) {
  ::SetPriorityClass(GetCurrentProcess(), priorityClass);
}

void CRunSystem::Sleep(std::uint32_t milliseconds) {
  ::Sleep(milliseconds);
}

std::uint64_t CRunSystem::TickMilliseconds() {
  return GetTickCount64();
}

std::int64_t CRunSystem::CalendarSeconds() {
  return static_cast<std::int64_t>(platform::CalendarSeconds());
}

platform::LocalTime CRunSystem::LocalTime() {
  return platform::ReadLocalTime();
}

std::uint32_t CRunSystem::AvailableMemoryMb() {
  return GetPhysicalMemoryMb();
}

std::unique_ptr<reports::IHardwareErrorWatch> CRunSystem::WatchHardwareErrors(std::string& note) {
  return reports::WatchHardwareErrors(note);
}

std::unique_ptr<reports::IDimmTemperatures> CRunSystem::OpenDimmTemperatures(std::string& note) {
  return reports::OpenDimmTemperatures(note);
}
