#pragma once
// The system's own reports of hardware errors and the memory modules' temperatures for the
// length of a run, read once a second on a thread of its own: a slow event log or sensor
// bus never holds up the drain of the run's records, and no worker ever reads them.
//
// Threadsafety: the run's recorder calls every member, on its one thread. The watch is
// polled and the sensors read on the monitor's thread until Finish, and the watch by
// Finish last.

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/stop_signal.h"
#include "platform/thread.h"
#include "reports/dimm_temperatures.h"
#include "reports/hardware_errors.h"

namespace reports {

// The modules' readings taken at one moment, in the order of the sensors.
struct TemperatureSample {
  std::chrono::steady_clock::time_point at;
  std::vector<DimmReading> readings;
};

class HardwareMonitor {
 public:
  // Starts polling `watch`, which has taken its baseline, and reading `sensors`. With
  // neither, there is nothing to read and nothing to wait for.
  HardwareMonitor(std::unique_ptr<IHardwareErrorWatch> watch,
                  std::unique_ptr<IDimmTemperatures> sensors);
  HardwareMonitor(const HardwareMonitor&) = delete;
  HardwareMonitor& operator=(const HardwareMonitor&) = delete;
  ~HardwareMonitor();

  // The reports read since the last call.
  std::vector<HardwareErrorReport> Take();
  // The temperature samples read since the last call, oldest first.
  std::vector<TemperatureSample> TakeTemperatures();

  // Once the workers have stopped: stops the polling and polls once more, after the
  // source's grace delay for what the system reports late when `awaitLate` (a window's
  // thread cannot wait that long). Take returns those reports too.
  void Finish(bool awaitLate);

 private:
  static void Run(void* self);
  void Stop();

  const std::unique_ptr<IHardwareErrorWatch> m_watch;
  const std::unique_ptr<IDimmTemperatures> m_sensors;
  platform::StopSignal m_stop;
  std::mutex m_lock;  // guards m_reports and m_samples
  std::vector<HardwareErrorReport> m_reports;
  std::vector<TemperatureSample> m_samples;
  platform::Thread m_thread;
};

}  // namespace reports
