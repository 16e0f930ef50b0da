#include "random/mt19937.h"

#include <algorithm>
#include <cstring>

#include "random/word_lanes.h"

namespace {

constexpr int kN = CMT19937::kStateWords;
constexpr int kShift = CMT19937::kShift;

// Twists the group of words from state[i] on, with the group from state[iM] as their
// third words, and tempers them into `out` while they are still in registers.
template <class Lanes>
[[gnu::always_inline]] inline void DrawLanes(std::uint64_t* state, int i, int iM,
                                             std::uint64_t* out) {
  Lanes word;
  Lanes next;
  Lanes far;
  std::memcpy(&word, state + i, sizeof word);
  std::memcpy(&next, state + i + 1, sizeof next);
  std::memcpy(&far, state + iM, sizeof far);
  CMT19937::Twist(word, next, far);
  std::memcpy(state + i, &word, sizeof word);
  CMT19937::Temper(word);
  std::memcpy(out, &word, sizeof word);
}

// The same for the one word state[i], with its next word i1.
[[gnu::always_inline]] inline void DrawWord(std::uint64_t* state, int i, int i1, int iM,
                                            std::uint64_t* out) {
  CMT19937::Twist(state[i], state[i1], state[iM]);
  std::uint64_t y = state[i];
  CMT19937::Temper(y);
  *out = y;
}

// Twists words [from, to) of the state's round and tempers them into out. A word takes
// the next word of the last round and the word kShift on: of the last round below
// kN - kShift, of this one from there, already twisted; the last word takes the new
// word 0. So a group of words goes at once where all its next and third words are of
// one kind, and the words left over one by one.
template <class Lanes>
[[gnu::always_inline]] inline void DrawRange(std::uint64_t* state, int from, int to,
                                             std::uint64_t* out) {
  constexpr int kLanes = sizeof(Lanes) / sizeof(std::uint64_t);
  int i = from;
  for (const int end = std::min(to, kN - kShift); i < end;) {
    if (i + kLanes <= end) {
      DrawLanes<Lanes>(state, i, i + kShift, out + (i - from));
      i += kLanes;
    } else {
      DrawWord(state, i, i + 1, i + kShift, out + (i - from));
      ++i;
    }
  }
  for (const int end = std::min(to, kN - 1); i < to;) {
    if (i + kLanes <= end) {
      DrawLanes<Lanes>(state, i, i + kShift - kN, out + (i - from));
      i += kLanes;
    } else {
      DrawWord(state, i, i + 1 == kN ? 0 : i + 1, i + kShift - kN, out + (i - from));
      ++i;
    }
  }
}

void DrawRangeBaseline(std::uint64_t* state, int from, int to, std::uint64_t* out) {
  DrawRange<WordPair>(state, from, to, out);
}

[[gnu::target("avx2")]] void DrawRangeAvx2(std::uint64_t* state, int from, int to,
                                           std::uint64_t* out) {
  DrawRange<WordLanes>(state, from, to, out);
}

// With AVX-512 the compiler also folds the masks and exclusive ors into three-way
// logic instructions: fewer than half the instructions per word of the four-word path.
[[gnu::target("avx512f")]] void DrawRangeAvx512(std::uint64_t* state, int from, int to,
                                                std::uint64_t* out) {
  DrawRange<WordOctet>(state, from, to, out);
}

}  // namespace

CMT19937::CMT19937(VectorWidth width)
    : m_drawRange(width == VectorWidth::Avx512 ? &DrawRangeAvx512
                  : width == VectorWidth::Avx2 ? &DrawRangeAvx2
                                               : &DrawRangeBaseline) {}

HRESULT CMT19937::Seed(std::uint64_t seed) {
  m_state[0] = seed;
  for (int i = 1; i < kN; ++i) {
    const std::uint64_t previous = m_state[i - 1];
    m_state[i] = 6364136223846793005ull * (previous ^ (previous >> 62)) + static_cast<unsigned>(i);
  }
  m_position = kN;
  m_seeded = true;
  return S_OK;
}

HRESULT CMT19937::SeedArray(const std::uint64_t* key, std::int32_t length) {
  if (key == nullptr || length < 1) return E_INVALIDARG;
  Seed(19650218);
  int i = 1;
  int j = 0;
  for (int k = std::max(kN, length); k > 0; --k) {
    const std::uint64_t previous = m_state[i - 1];
    m_state[i] = (m_state[i] ^ ((previous ^ (previous >> 62)) * 3935559000370003845ull)) + key[j] +
                 static_cast<unsigned>(j);
    if (++i >= kN) {
      m_state[0] = m_state[kN - 1];
      i = 1;
    }
    if (++j >= length) j = 0;
  }
  for (int k = kN - 1; k > 0; --k) {
    const std::uint64_t previous = m_state[i - 1];
    m_state[i] = (m_state[i] ^ ((previous ^ (previous >> 62)) * 2862933555777941757ull)) -
                 static_cast<unsigned>(i);
    if (++i >= kN) {
      m_state[0] = m_state[kN - 1];
      i = 1;
    }
  }
  m_state[0] = 1ull << 63;  // keeps the state from being all zero
  return S_OK;
}

void CMT19937::Refill() {
  if (m_position == kUnseeded) Seed(5489);
  m_position = 0;
}

void CMT19937::DrawWords(std::uint64_t* out, int count) {
  while (count > 0) {
    if (m_position >= kN) Refill();
    const int n = std::min(count, kN - m_position);
    m_drawRange(m_state.data(), m_position, m_position + n, out);
    m_position += n;
    out += n;
    count -= n;
  }
}
