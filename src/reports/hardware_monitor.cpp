#include "reports/hardware_monitor.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace reports {
namespace {

constexpr auto kReadInterval = std::chrono::milliseconds(990);

}  // namespace

HardwareMonitor::HardwareMonitor(std::unique_ptr<IHardwareErrorWatch> watch,
                                 std::unique_ptr<IDimmTemperatures> sensors)
    : m_watch(std::move(watch)), m_sensors(std::move(sensors)) {
  // Without a thread of its own, the watch is still read once, by Finish.
  if (m_watch || m_sensors) m_thread.Start(Run, this);
}

HardwareMonitor::~HardwareMonitor() {
  Stop();
}

void HardwareMonitor::Run(void* self) {
  auto& monitor = *static_cast<HardwareMonitor*>(self);
  using Clock = std::chrono::steady_clock;
  // Read at the start, so that the first errors have their temperatures, and then a
  // little more often than once a second from start to start: a record takes the latest
  // sample, which is then never more than a second old.
  auto next = Clock::now();
  for (std::uint32_t pause = 0; !monitor.m_stop.Pause(pause);) {
    next += kReadInterval;
    if (monitor.m_sensors) {
      // Stamped before it is read: a sample is never younger than its stamp says.
      TemperatureSample sample{Clock::now(), monitor.m_sensors->Read()};
      const std::lock_guard lock(monitor.m_lock);
      monitor.m_samples.push_back(std::move(sample));
    }
    if (monitor.m_watch) {
      std::vector<HardwareErrorReport> reports = monitor.m_watch->Poll();
      const std::lock_guard lock(monitor.m_lock);
      monitor.m_reports.insert(monitor.m_reports.end(), reports.begin(), reports.end());
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
    pause = static_cast<std::uint32_t>(std::max<std::int64_t>(left.count(), 0));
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

std::vector<TemperatureSample> HardwareMonitor::TakeTemperatures() {
  const std::lock_guard lock(m_lock);
  return std::exchange(m_samples, {});
}

void HardwareMonitor::Finish(bool awaitLate) {
  Stop();
  if (!m_watch) return;
  if (awaitLate) std::this_thread::sleep_for(m_watch->graceDelay());
  std::vector<HardwareErrorReport> reports = m_watch->Poll();
  const std::lock_guard lock(m_lock);
  m_reports.insert(m_reports.end(), reports.begin(), reports.end());
}

}  // namespace reports
