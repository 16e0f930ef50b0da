#pragma once
// Which of the panel's controls each control the run names is. Free of the system's
// headers, so that tests of the run can key their fake panel by the same numbers.

#include "resources/resource_ids.h"
#include "run/run_panel.h"

constexpr int PanelControlId(PanelControl control) {
  switch (control) {
    case PanelControl::MemAvailable:
      return IDC_MEM_AVAILABLE;
    case PanelControl::MemTotal:
      return IDC_MEM_TOTAL;
    case PanelControl::MemToTest:
      return IDC_MEM_TO_TEST;
    case PanelControl::ErrorsLimit:
      return IDC_ERRORS_LIMIT;
    case PanelControl::HoursLimit:
      return IDC_HOURS_LIMIT;
    case PanelControl::MethodList:
      return IDC_METHOD_LIST;
    case PanelControl::PriorityList:
      return IDC_PRIORITY_LIST;
    case PanelControl::ThreadsList:
      return IDC_THREADS_LIST;
    case PanelControl::LogTesting:
      return IDC_LOG_TESTING;
    case PanelControl::AlarmOnError:
      return IDC_ALARM_ON_ERROR;
    case PanelControl::HighMemory:
      return IDC_HIGH_MEMORY;
    case PanelControl::HideWhenMinimized:
      return IDC_HIDE_WHEN_MINIMIZED;
    case PanelControl::MinimizeOnStart:
      return IDC_MINIMIZE_ON_START;
    case PanelControl::ErrorsFound:
      return IDC_ERRORS_FOUND;
    case PanelControl::TimeElapsed:
      return IDC_TIME_ELAPSED;
    case PanelControl::Cycles:
      return IDC_CYCLES;
    case PanelControl::Checked:
      return IDC_CHECKED;
    case PanelControl::StartStop:
      return ID_START_STOP;
    case PanelControl::Exit:
      return ID_APP_EXIT;
  }
  return 0;
}
