// The status tick: the panel's idle handler supervises a run about once a second and
// keeps the memory figures fresh between runs.

#include <algorithm>

#include "diag/format.h"
#include "diag/text.h"
#include "record/run_clock.h"
#include "resources/string_ids.h"
#include "run/run_controller.h"
#include "run/run_log.h"
#include "run/status_tick_state.h"

namespace {

constexpr std::uint64_t kIdleTickMs = 4000;
constexpr std::uint64_t kRunningTickMs = 1000;
constexpr std::uint32_t kIdleSleepMs = 100;

using namespace string_id;

constexpr const char* kSpinners[2][4] = {{"...", ":..", "..:", ".:."}, {"..", ":.", "::", ".:"}};

}  // namespace

bool CTestRunController::OnIdle() {
  const std::uint64_t now = m_system.TickMilliseconds();
  if (running()) {
    RunningTick(now);
  } else {
    IdleTick(now);
  }
  m_system.Sleep(kIdleSleepMs);
  return true;
}

void CTestRunController::IdleTick(std::uint64_t now) {
  if (g_nextTickDue >= now) return;
  g_nextTickDue = now + kIdleTickMs;
  const std::uint32_t available = m_system.AvailableMemoryMb();
  if (available == params.memAvailableMb) return;
  params.memAvailableMb = available;
  m_panel.SetControlNumber(PanelControl::MemAvailable, available);
  std::uint32_t toTest = 0;
  if (m_panel.ReadNumber(PanelControl::MemToTest, toTest) && toTest > available) {
    params.memToTestMb = available;
    m_panel.SetControlNumber(PanelControl::MemToTest, available);
  }
  m_panel.SetMemorySpinRange(16, available);
}

void CTestRunController::RunningTick(std::uint64_t now) {
  if (g_nextTickDue >= now) return;
  // Failed workers are checked before the first cycle: a run whose workers all failed
  // never ends one.
  if (m_run.CheckFailedWorkers()) {
    StopTest(STOP_NO_TEST_MEMORY);
    return;
  }
  if (m_run.Figures(params.memToTestMb).cycles <= 0) return;
  g_nextTickDue = now + kRunningTickMs;

  // The record holds each error, in its files too, before the alarm announces it.
  DrainListener listener;
  if (params.alarmOnError) {
    listener.error = [this](std::uint32_t, const RecordedError&) {
      m_panel.Beep();
      if (flashOnError) m_panel.Flash();
    };
  }
  m_recorder->Drain(m_run, RunRecorder::Clock::now(), listener);

  const RunFigures figures = m_run.Figures(params.memToTestMb);
  // While the panel is hidden the phase stands still and the tray is the only status
  // the user has: it is refreshed on every tick then.
  if ((g_statusPhase & 1) == 0 || !m_panelShown) {
    SetTooltipText(Format(ResolveFormat(TextId(kTrayTip)).c_str(), m_title.c_str(),
                          static_cast<int>(figures.errors), static_cast<int>(figures.cycles),
                          figures.checkedPercent));
    g_trayBlink = !g_trayBlink;
    m_panel.SetTrayIcon(g_trayBlink ? TrayIcon::Busy : TrayIcon::Normal);
  }

  m_elapsedSeconds = m_system.CalendarSeconds() - m_startTime;
  if (m_panelShown) {
    ++g_statusPhase;
    const char* spinner = kSpinners[params.methodIndex == 1][g_statusPhase & 3];
    m_panel.SetCaption(Format(ResolveFormat(TextId(kCaption)).c_str(), m_title.c_str(),
                              static_cast<int>(figures.errors), spinner));
    // The panel's field shows the hours of the day's clock: modulo a day.
    m_panel.SetControlText(PanelControl::TimeElapsed,
                           ElapsedText(std::max<std::int64_t>(m_elapsedSeconds, 0) % 86400));
    // Days of a small share with several workers pass what the field can show.
    m_panel.SetControlNumber(PanelControl::Checked, static_cast<std::uint32_t>(std::min(
                                                        figures.checkedPercent, 4294967295.0)));
    m_panel.SetControlNumber(PanelControl::ErrorsFound, figures.errors);
    m_panel.SetControlNumber(PanelControl::Cycles, static_cast<std::uint32_t>(figures.cycles));
  }

  const std::uint16_t limit = m_run.LimitReached(
      params.errorsLimit, params.hoursLimit != 0 ? m_limitSeconds : 0, m_elapsedSeconds);
  if (limit != 0) StopTest(limit);
}
