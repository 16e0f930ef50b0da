#pragma once
// The random method's generator step by step as the method defines it, from the seed
// text of a calendar time: the yardstick for the worker's faster ways of drawing it.

#include <cstdint>
#include <string>

#include "engine/mem_test_random.h"

class LiteralRandomGenerator {
 public:
  explicit LiteralRandomGenerator(std::uint32_t seconds) {
    const std::string text = CMemTestRandom::MakeSeedText(seconds);
    m_entry[0] = 0;
    for (int i = 1; i < 90; ++i) {
      const auto c = static_cast<std::int8_t>(text[i]);
      const auto mixed = static_cast<std::int32_t>(static_cast<std::uint32_t>(c) * 9999991u +
                                                   1999u * static_cast<std::uint32_t>(i));
      m_entry[i] = static_cast<std::uint64_t>(static_cast<std::int64_t>(mixed));
    }
    int j = 89;
    int k = 11;
    for (int round = 0; round < 1999; ++round) {
      if (j == 0) j = 89;
      if (k == 0) k = 89;
      m_entry[j] = m_entry[j] - m_entry[k];
      j -= 1;
      k -= 1;
    }
  }

  std::uint64_t Next() {
    const std::int32_t k = m_lagB;
    m_lagB -= 1;
    const std::int32_t j = m_lagA;
    const std::uint64_t x = m_entry[j] - m_entry[k];
    m_lagA = j - 1;
    m_entry[j] = x;
    if (m_lagA == 0) m_lagA = 53;
    if (m_lagB == 0) m_lagB = 53;
    const std::uint64_t s = 53 + m_last % 36;
    m_last = m_entry[s];
    m_entry[s] = x;
    return m_last;
  }

  const std::uint64_t* Table() const { return m_entry; }
  std::uint64_t LastOutput() const { return m_last; }

 private:
  std::uint64_t m_entry[90];
  std::int32_t m_lagA = 53;
  std::int32_t m_lagB = 22;
  std::uint64_t m_last = 107;
};
