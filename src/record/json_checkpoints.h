#pragma once
// A run's JSON file as a live record of the run: a run cut short by a crash of
// the whole system, a kill or a power cut leaves the object of its last checkpoint, with
// every error announced until then. Each write replaces the file whole (a new file beside
// it under a name no one can foresee, flushed, renamed over it), so a reader never finds
// it empty or cut. A failure's message, on standard error, says why, as the system words
// it. The report page is kept the same way, at the same checkpoints.
//
// Threadsafety: the thread of the run's recorder only.

#include <chrono>
#include <string>

class JsonCheckpoints {
 public:
  using Clock = std::chrono::steady_clock;

  // A run without errors is written at least this often, so its figures stay current.
  static constexpr auto kInterval = std::chrono::seconds(10);

  // `option` names the file in messages: "--json", "--html".
  explicit JsonCheckpoints(std::string path, const char* option = "--json")
      : m_path(std::move(path)), m_option(option) {}
  JsonCheckpoints(const JsonCheckpoints&) = delete;
  JsonCheckpoints& operator=(const JsonCheckpoints&) = delete;

  // Writes `json`, the first object or the final one. False, with the message printed
  // on standard error, when the file cannot be written.
  bool WriteOrReport(const std::string& json, Clock::time_point now);

  // Whether a checkpoint is due: after a drain that brought errors, or kInterval after
  // the last write.
  bool Due(bool errorsDrained, Clock::time_point now) const {
    return errorsDrained || now - m_lastWrite >= kInterval;
  }
  // Writes `json` during the run. The first failure is reported on standard error, once:
  // the run goes on, and the next checkpoint tries again.
  void Write(const std::string& json, Clock::time_point now);
  // Whether a write during the run failed: for a while the file did not hold what had
  // been announced, and a crash then would have lost it.
  bool MissedCheckpoint() const { return m_failureReported; }

 private:
  bool Replace(const std::string& json, Clock::time_point now, std::string& failure);

  const std::string m_path;
  const char* const m_option;
  Clock::time_point m_lastWrite{};
  bool m_failureReported = false;
};
