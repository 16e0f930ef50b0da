#include "engine/lagged_shuffle_generator.h"

#include <gtest/gtest.h>

#include <memory>

#include "literal_random.h"
#include "support/vector_widths.h"

namespace {

// Each way of drawing a lag period's differences, scalar and in 512-bit vectors, must
// give the literal generator's outputs, one at a time and in pairs that straddle the
// parts, from the first period after the seeding and from a later one: the parts, the
// entry that the lag ring and the shuffle buffer share, and the links that every
// difference is parked with.
class LaggedShuffleGeneratorDrawing : public testing::TestWithParam<VectorWidth> {};

TEST_P(LaggedShuffleGeneratorDrawing, GivesTheLiteralOutputsFromAnyPeriodStart) {
  for (const int periodsBefore : {0, 7}) {
    LiteralRandomGenerator literal(1700000000);
    for (int n = 0; n < periodsBefore * LaggedShuffleGenerator::kLagRing; ++n) literal.Next();
    auto generator = std::make_unique<LaggedShuffleGenerator>(GetParam());
    generator->Load(literal.Table(), literal.LastOutput());
    // In pairs, as a cycle draws them, with a single output now and then to shift them.
    for (int n = 0; n < 500'000; ++n) {
      if (n % 97 == 0) {
        ASSERT_EQ(generator->Next(), literal.Next()) << n << " after " << periodsBefore;
        continue;
      }
      const LaggedShuffleGenerator::Pair pair = generator->NextPair();
      ASSERT_EQ(pair.first, literal.Next()) << n << " after " << periodsBefore;
      ASSERT_EQ(pair.second, literal.Next()) << n << " after " << periodsBefore;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, LaggedShuffleGeneratorDrawing,
                         testing::ValuesIn(test_support::RunnableVectorWidths()),
                         test_support::VectorWidthTestName);

}  // namespace
