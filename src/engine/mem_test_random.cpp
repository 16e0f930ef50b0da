/*
 * Runs the random method. A generator seeded from the clock's seconds gives outputs in pairs: the
 * first picks a word of the buffers and the second is the value written there. Pairs are drawn a
 * fixed number of visits ahead into a ring, and both words are prefetched, so each iteration
 * checks a word whose cache lines were requested earlier. Outputs come from the table form until a
 * lag period starts, and from LaggedShuffleGenerator after that, with the same sequence either
 * way.
 */
#include "engine/mem_test_random.h"

#include <cstdio>

#include "platform/clock.h"

namespace {

constexpr std::string_view kSeedFixedText =
    "Two mirrored buffers, one word at a time:\n"
    "read, compare, rewrite.";
static_assert(kSeedFixedText.size() == 65);

}  // namespace

std::string CMemTestRandom::MakeSeedText(std::uint32_t seconds) {
  char lead[32];
  std::snprintf(lead, sizeof lead, "QuIlTeDpOnD:)%u ", static_cast<unsigned>(seconds));
  std::string text = lead;
  text += kSeedFixedText;
  while (text.size() < kTableEntries) text += "Q#";
  return text;
}

void CMemTestRandom::SeedGenerator(std::string_view seedText) {
  std::vector<std::uint64_t>& entry = m_generatorTable;
  // Entry 0 is a zero placeholder, so that entry i sits at index i, as the algorithm numbers the
  // entries.
  entry.assign(1, 0);
  for (int i = 1; i < kTableEntries; ++i) {
    const auto c = static_cast<std::int8_t>(seedText[i]);
    // Signed 32-bit arithmetic with wrap-around, done unsigned to keep it defined.
    const auto mixed = static_cast<std::int32_t>(static_cast<std::uint32_t>(c) * 9999991u +
                                                 1999u * static_cast<std::uint32_t>(i));
    entry.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(mixed)));
  }
  int j = kTableEntries - 1;
  int k = 11;
  // 1999 rounds of lagged subtraction stir the table: j starts at the top and k at 11, and each
  // wraps to the top when it reaches 0, before it is used.
  for (int round = 0; round < 1999; ++round) {
    if (j == 0) j = kTableEntries - 1;
    if (k == 0) k = kTableEntries - 1;
    entry[j] -= entry[k];
    --j;
    --k;
  }
  m_lagA = kLagRing;
  m_lagB = 22;
  m_lastOutput = 107;
  m_handedOver = false;
  m_aheadDrawn = false;
}

CMemTestRandom::CMemTestRandom(VectorWidth width) : m_generator(width) {}

std::uint64_t CMemTestRandom::Next() {
  std::uint64_t* const entry = m_generatorTable.data();
  const std::int32_t k = m_lagB--;
  const std::int32_t j = m_lagA--;
  const std::uint64_t x = entry[j] - entry[k];
  entry[j] = x;
  if (m_lagA == 0) m_lagA = kLagRing;
  if (m_lagB == 0) m_lagB = kLagRing;
  // On the first call, last output 107 picks slot 53 + 107 % 36 = 88.
  const std::uint64_t slot = kLagRing + m_lastOutput % kShuffleSlots;
  m_lastOutput = entry[slot];
  entry[slot] = x;
  return m_lastOutput;
}

HRESULT CMemTestRandom::Prepare() {
  SeedGenerator(MakeSeedText(static_cast<std::uint32_t>(platform::CalendarSeconds())));
  g_cycleIterations.store(CycleIterationsFor(m_memorySize), std::memory_order_relaxed);
  return S_OK;
}

std::uint64_t CMemTestRandom::NextAhead() {
  // The handover waits until lag A is back at 53, as Load requires. From then on only m_generator
  // advances, and the table is left behind.
  if (!m_handedOver && m_lagA == kLagRing) {
    m_generator.Load(m_generatorTable.data(), m_lastOutput);
    m_handedOver = true;
  }
  return m_handedOver ? m_generator.Next() : Next();
}

void CMemTestRandom::DrawAhead() {
  // Takes two outputs per slot, word first and then value, in the same order RunCycle draws them,
  // so all visits follow the one sequence.
  m_words.emplace(m_wordsA);
  for (Ahead& ahead : m_ahead) {
    ahead.word = m_words->Remainder(NextAhead());
    ahead.value = NextAhead();
    __builtin_prefetch(m_bufferA + ahead.word, 1);
    __builtin_prefetch(m_bufferB + ahead.word, 1);
  }
  m_aheadSlot = 0;
  m_aheadDrawn = true;
}

HRESULT CMemTestRandom::RunCycle() {
  if (!m_aheadDrawn) {
    // A cycle that runs no iteration draws nothing: the generator and the buffers need
    // not exist yet.
    if (g_cycleIterations.load(std::memory_order_relaxed) == 0) return S_OK;
    DrawAhead();
  }
  // Locals, so that they stay in registers across the possible mismatch calls.
  const WordDivisor words = *m_words;
  LaggedShuffleGenerator& generator = m_generator;
  Ahead* const ahead = m_ahead.data();
  std::uint32_t slot = m_aheadSlot;
  std::uint64_t* const a = m_bufferA;
  std::uint64_t* const b = m_bufferB;
  RunCycleFrame([&] {
    // Visits the pair drawn kAhead iterations ago, then refills its slot with a new pair whose
    // words are prefetched now.
    const Ahead visit = ahead[slot];
    const LaggedShuffleGenerator::Pair drawn = generator.NextPair();
    const std::uint64_t later = words.Remainder(drawn.first);
    ahead[slot] = {later, drawn.second};
    __builtin_prefetch(a + later, 1);
    __builtin_prefetch(b + later, 1);
    CheckAndRewrite(a, b, visit.word, [&] { return visit.value; });
    slot = (slot + 1) % kAhead;
  });
  // Saved so that the next cycle continues the ring where this one stopped.
  m_aheadSlot = slot;
  return S_OK;
}
