#pragma once
// When and where a run's errors came, counted for every record, not only for those the
// report lists one by one: per minute since the start, and per worker. The report page
// draws the run's errors over time and per worker from them.
//
// Threadsafety: the thread of the run's recorder only (see record/run_recorder.h).

#include <cstdint>
#include <map>

class ErrorTimeline {
 public:
  void Add(std::uint32_t worker, std::uint64_t elapsedMs);

  // Records by the minute of the run they were drained in (0 is the first), only the
  // minutes that had any.
  const std::map<std::uint64_t, std::uint64_t>& byMinute() const { return m_byMinute; }
  const std::map<std::uint32_t, std::uint64_t>& byWorker() const { return m_byWorker; }

 private:
  std::map<std::uint64_t, std::uint64_t> m_byMinute;
  std::map<std::uint32_t, std::uint64_t> m_byWorker;
};
