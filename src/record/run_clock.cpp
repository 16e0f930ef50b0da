/*
 * Formats wall-clock moments and elapsed times. RunClock stamps each event by adding the steady
 * clock's elapsed milliseconds to the wall time captured at the start, so events stay in order
 * even if the system's time changes.
 */
#include "record/run_clock.h"

#include "diag/format.h"

std::string UtcTimeText(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(time);
  const auto day = floor<days>(ms);
  const year_month_day date(day);
  // The time of day is what remains after flooring to whole days; at millisecond precision its
  // subseconds are 0 to 999, which fits %03d.
  const hh_mm_ss clock(ms - day);
  return Format("%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()),
                static_cast<int>(clock.subseconds().count()));
}

std::string ElapsedText(std::int64_t seconds) {
  const std::uint64_t elapsed = seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
  // Hours are not wrapped: 360000 seconds gives 100:00:00, and 3725 gives 01:02:05.
  return Format("%02llu:%02u:%02u", static_cast<unsigned long long>(elapsed / 3600),
                static_cast<unsigned>(elapsed / 60 % 60), static_cast<unsigned>(elapsed % 60));
}

std::uint64_t RunClock::ElapsedMs(Steady::time_point now) const {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_steadyStart);
  // A `now` earlier than the start yields 0 instead of a huge wrapped value.
  return elapsed.count() < 0 ? 0 : static_cast<std::uint64_t>(elapsed.count());
}

RunMoment RunClock::At(Steady::time_point now) const {
  const std::uint64_t elapsed = ElapsedMs(now);
  // The wall clock of the start moved on by the steady clock: a change of the system's
  // time during the run does not reorder its errors.
  return {UtcTimeText(m_wallStart + std::chrono::milliseconds(elapsed)), elapsed};
}
