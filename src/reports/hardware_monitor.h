#pragma once
// The system's own reports of hardware errors for the length of a run, read once a second
// on a thread of its own: a slow event log never holds up the drain of the run's records.
//
// Threadsafety: the companion's main thread calls every member. The watch is polled on
// the monitor's thread until Finish, and by Finish itself last.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/stop_signal.h"
#include "platform/thread.h"
#include "reports/hardware_errors.h"

namespace reports {

class HardwareMonitor {
 public:
  // Starts polling `watch`, which has taken its baseline. With none, there is nothing to
  // read and nothing to wait for.
  explicit HardwareMonitor(std::unique_ptr<IHardwareErrorWatch> watch);
  HardwareMonitor(const HardwareMonitor&) = delete;
  HardwareMonitor& operator=(const HardwareMonitor&) = delete;
  ~HardwareMonitor();

  // The reports read since the last call.
  std::vector<HardwareErrorReport> Take();

  // Once the workers have stopped: stops the polling, waits the source's grace delay for
  // what the system reports late and polls once more. Take returns those reports too.
  void Finish();

 private:
  static void Run(void* self);
  void Stop();

  const std::unique_ptr<IHardwareErrorWatch> m_watch;
  platform::StopSignal m_stop;
  std::mutex m_lock;  // guards m_reports
  std::vector<HardwareErrorReport> m_reports;
  platform::Thread m_thread;
};

}  // namespace reports
