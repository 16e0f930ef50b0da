#include "engine/pace_tuner.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs one survey, each stretch taking ticksAt(pace, stretch of that pace); returns the
// pace chosen.
int Survey(PaceTuner& tuner, const std::function<std::uint64_t(int, int)>& ticksAt) {
  int pace = tuner.Pace();
  for (int p = 0; p <= PaceTuner::kMaxPace; ++p) {
    for (int s = 0; s < PaceTuner::kStretchesPerPace; ++s) {
      EXPECT_EQ(pace, p);
      pace = tuner.StretchEnded(ticksAt(p, s));
    }
  }
  return pace;
}

TEST(PaceTuner, KeepsTheFastestPaceUntilItSurveysAfreshWithoutTheOldFigures) {
  PaceTuner tuner;
  // Pace 10 is fastest, though an interrupt slowed one of its stretches; pace 4 is not,
  // though one of its stretches ran in a moment of less contention.
  const int chosen = Survey(tuner, [](int pace, int stretch) -> std::uint64_t {
    if (pace == 10) return stretch == 0 ? 9000 : 400;
    if (pace == 4 && stretch == 1) return 100;
    return 1000 - pace;
  });
  EXPECT_EQ(chosen, 10);
  for (int s = 1; s < PaceTuner::kStretchesBetweenSurveys; ++s) {
    ASSERT_EQ(tuner.StretchEnded(50), 10);
  }
  // The next survey starts from pace 0, and finds pace 3 fastest though it is slower
  // than pace 10 was.
  EXPECT_EQ(tuner.StretchEnded(50), 0);
  EXPECT_EQ(Survey(tuner, [](int pace, int) { return pace == 3 ? 600u : 800u; }), 3);
}

// Paces alike but for noise, and one a twentieth faster: too little to count for a
// longer pace. A fifth is enough.
TEST(PaceTuner, KeepsTheShorterOfPacesWithinItsMargin) {
  PaceTuner tuner;
  EXPECT_EQ(Survey(tuner, [](int pace, int) { return pace == 9 ? 950u : 1000u - pace; }), 0);
  for (int s = 0; s < PaceTuner::kStretchesBetweenSurveys; ++s) tuner.StretchEnded(50);
  EXPECT_EQ(Survey(tuner, [](int pace, int) { return pace < 5 ? 1000u : 800u - pace; }), 5);
}

// With one pass to a stretch, a survey's pace moves on after kStretchesPerPace measured
// stretches: a cycle's first pass begins its first stretch, which is not measured, and
// the stretch running when the next cycle begins is cut off, not measured either.
TEST(PaceTuner, MeasuresTheWholeStretchesOfACycleAfterItsFirst) {
  PaceTuner tuner;
  tuner.SetPassIterations(PaceTuner::kStretchIterations);
  for (int pace = 0; pace < 3; ++pace) {
    EXPECT_EQ(tuner.CycleBegins(), pace);
    for (int pass = 0; pass < 1 + PaceTuner::kStretchesPerPace; ++pass) {
      ASSERT_EQ(tuner.PassBegins(), pace) << pass;
    }
    EXPECT_EQ(tuner.PassBegins(), pace + 1);
  }
}

}  // namespace
