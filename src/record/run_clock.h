#pragma once
// The moments of a run's events, as the companion reports them: the calendar time in UTC
// with milliseconds ("2026-12-13T18:45:12.345Z"), and the milliseconds since the run
// started, on a clock that no change of the system's time moves.
//
// Threadsafety: any thread.

#include <chrono>
#include <cstdint>
#include <string>

// `time` as ISO 8601 in UTC, with milliseconds: "2026-12-13T18:45:12.345Z".
std::string UtcTimeText(std::chrono::system_clock::time_point time);

// An elapsed time as every front end and the page show it: "HH:MM:SS", the hours as many
// as there are ("100:00:00"); a negative time (a calendar clock set back) shows 00:00:00.
std::string ElapsedText(std::int64_t seconds);

struct RunMoment {
  std::string time;  // UtcTimeText
  std::uint64_t elapsedMs;
};

class RunClock {
 public:
  using Steady = std::chrono::steady_clock;

  // The run starts now.
  RunClock() : m_steadyStart(Steady::now()), m_wallStart(std::chrono::system_clock::now()) {}

  Steady::time_point started() const { return m_steadyStart; }
  // The moment `now`, a time of the steady clock at or after the start.
  RunMoment At(Steady::time_point now) const;
  std::uint64_t ElapsedMs(Steady::time_point now) const;

 private:
  const Steady::time_point m_steadyStart;
  const std::chrono::system_clock::time_point m_wallStart;
};
