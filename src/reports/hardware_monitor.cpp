#include "reports/hardware_monitor.h"

#include <thread>
#include <utility>

namespace reports {
namespace {

constexpr std::uint32_t kPollIntervalMs = 1000;

}  // namespace

HardwareMonitor::HardwareMonitor(std::unique_ptr<IHardwareErrorWatch> watch)
    : m_watch(std::move(watch)) {
  // Without a thread of its own, the watch is still read once, by Finish.
  if (m_watch) m_thread.Start(Run, this);
}

HardwareMonitor::~HardwareMonitor() {
  Stop();
}

void HardwareMonitor::Run(void* self) {
  auto& monitor = *static_cast<HardwareMonitor*>(self);
  while (!monitor.m_stop.Pause(kPollIntervalMs)) {
    std::vector<HardwareErrorReport> reports = monitor.m_watch->Poll();
    if (reports.empty()) continue;
    const std::lock_guard lock(monitor.m_lock);
    monitor.m_reports.insert(monitor.m_reports.end(), reports.begin(), reports.end());
  }
}

void HardwareMonitor::Stop() {
  m_stop.Request();
  m_thread.Join();
}

std::vector<HardwareErrorReport> HardwareMonitor::Take() {
  const std::lock_guard lock(m_lock);
  return std::exchange(m_reports, {});
}

void HardwareMonitor::Finish() {
  Stop();
  if (!m_watch) return;
  std::this_thread::sleep_for(m_watch->graceDelay());
  std::vector<HardwareErrorReport> reports = m_watch->Poll();
  const std::lock_guard lock(m_lock);
  m_reports.insert(m_reports.end(), reports.begin(), reports.end());
}

}  // namespace reports
