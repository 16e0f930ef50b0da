#include "engine/pace_tuner.h"

#include <algorithm>

#include "platform/clock.h"

void PaceTuner::NextStretch() {
  const std::uint64_t now = platform::ReadTimeStampCounter();
  if (m_stretchesUntilMeasured == 0) {
    StretchEnded(now - m_stretchStart);
  } else {
    --m_stretchesUntilMeasured;
  }
  m_stretchStart = now;
  m_passesUntilStretchEnds = m_passesPerStretch;
}

int PaceTuner::StretchEnded(std::uint64_t ticks) {
  if (m_stretchesUntilSurvey != 0) {
    if (--m_stretchesUntilSurvey == 0) {
      m_pace = 0;
      m_fastestTicks = std::numeric_limits<std::uint64_t>::max();
    }
    return m_pace;
  }
  m_ticksAtPace[m_stretchesAtPace] = ticks;
  if (++m_stretchesAtPace < kStretchesPerPace) return m_pace;
  m_stretchesAtPace = 0;
  std::uint64_t* const middle = m_ticksAtPace + kStretchesPerPace / 2;
  std::nth_element(m_ticksAtPace, middle, m_ticksAtPace + kStretchesPerPace);
  // A longer chain has to win by a margin: where the paces are alike, the noise of the
  // host or of another worker would otherwise pick any of them, a longer one as often as
  // not, and each multiply costs a little.
  const std::uint64_t toBeat =
      m_pace > m_fastestPace ? m_fastestTicks - m_fastestTicks / kLongerPaceMargin : m_fastestTicks;
  if (*middle < toBeat) {
    m_fastestTicks = *middle;
    m_fastestPace = m_pace;
  }
  if (m_pace < kMaxPace) {
    ++m_pace;
  } else {
    m_pace = m_fastestPace;
    m_stretchesUntilSurvey = kStretchesBetweenSurveys;
  }
  return m_pace;
}
