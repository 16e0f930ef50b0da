#include "hammer/mapping_solver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <random>

#include "diag/format.h"
#include "hammer/bit_basis.h"

namespace hammer {

namespace {

constexpr std::uint64_t kBlockBytes = std::uint64_t{1} << kPageBits;
constexpr int kRepeats = 7;
constexpr int kSamples = 3000;
constexpr int kRowTrials = 8;
constexpr int kVerifyPairs = 24;
// A sample that leaves more masks than this open has too few slow pairs to tell.
constexpr std::size_t kMostOpenMasks = 16;
constexpr std::size_t kMostFunctions = 8;
// The share of the sample left out of the split as the slowest: spikes of a busy machine.
constexpr double kSpikeShare = 0.02;

std::uint64_t Bits(int low, int high) {
  return high <= low ? 0 : (~std::uint64_t{0} >> (64 - (high - low))) << low;
}

double Median(std::vector<std::uint64_t> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return static_cast<double>(values[values.size() / 2]);
}

// The median absolute deviation from `median`, scaled to a normal spread.
double Spread(const std::vector<std::uint64_t>& values, double median) {
  std::vector<std::uint64_t> deviations;
  for (const std::uint64_t value : values) {
    deviations.push_back(
        static_cast<std::uint64_t>(std::fabs(static_cast<double>(value) - median)));
  }
  return 1.4826 * Median(deviations);
}

// The index that splits ascending `values` where the two groups part most (Otsu).
std::size_t SplitPoint(const std::vector<std::uint64_t>& values) {
  double total = 0;
  for (const std::uint64_t value : values) total += static_cast<double>(value);
  double below = 0, best = -1;
  std::size_t split = 1;
  const auto n = static_cast<double>(values.size());
  for (std::size_t k = 1; k < values.size(); ++k) {
    below += static_cast<double>(values[k - 1]);
    const double w = static_cast<double>(k);
    const double difference = below / w - (total - below) / (n - w);
    const double score = w * (n - w) * difference * difference;
    if (score > best) {
      best = score;
      split = k;
    }
  }
  return split;
}

class Solver {
 public:
  Solver(const std::vector<std::uint64_t>& blocks, IPairTimer& timer, std::uint64_t seed)
      : m_blocks(blocks), m_timer(timer), m_random(seed) {
    const std::uint64_t highest = *std::max_element(blocks.begin(), blocks.end()) + kBlockBytes - 1;
    m_domain = Bits(kLineBit, 64 - std::countl_zero(highest));
  }

  SolvedMapping Solve() {
    SolvedMapping solved;
    solved.note = Run();
    if (solved.note.empty()) solved.mapping = m_mapping;
    solved.confidence = m_confidence;
    return solved;
  }

 private:
  enum class Speed { Fast, Slow, Unclear };

  // The reason the mapping is unknown, or empty when it was found.
  std::string Run();
  std::string SplitSample(const std::vector<std::uint64_t>& times);
  std::string FindFunctions(std::uint64_t base, const std::vector<std::uint64_t>& partners,
                            const std::vector<std::uint64_t>& times);
  std::string FindRows();
  std::string Verify();

  std::uint64_t RandomLine() {
    const std::uint64_t block = m_blocks[m_random() % m_blocks.size()];
    return block + (m_random() % (kBlockBytes >> kLineBit) << kLineBit);
  }
  std::uint64_t MedianTime(std::uint64_t a, std::uint64_t b) {
    std::array<std::uint64_t, kRepeats> times{};
    for (std::uint64_t& time : times) time = m_timer.Time(a, b);
    m_confidence.pairsTimed += kRepeats;
    std::nth_element(times.begin(), times.begin() + kRepeats / 2, times.end());
    return times[kRepeats / 2];
  }
  Speed Classify(std::uint64_t time) const {
    const double gap = m_confidence.slowTime - m_confidence.fastTime;
    const auto t = static_cast<double>(time);
    // A third of the gap either side of each group: spikes above the slow one are unclear.
    if (std::fabs(t - m_confidence.fastTime) < gap / 3) return Speed::Fast;
    if (std::fabs(t - m_confidence.slowTime) < gap / 3) return Speed::Slow;
    return Speed::Unclear;
  }
  Speed PairSpeed(std::uint64_t a, std::uint64_t b) { return Classify(MedianTime(a, b)); }

  const std::vector<std::uint64_t>& m_blocks;
  IPairTimer& m_timer;
  std::mt19937_64 m_random;
  std::uint64_t m_domain = 0;
  std::vector<std::uint64_t> m_functions;
  BankMapping m_mapping;
  MappingConfidence m_confidence;
};

std::string Solver::Run() {
  const std::uint64_t base = RandomLine();
  std::vector<std::uint64_t> partners, times;
  for (int i = 0; i < kSamples; ++i) {
    partners.push_back(RandomLine());
    times.push_back(MedianTime(base, partners.back()));
  }
  std::string fault = SplitSample(times);
  if (fault.empty()) fault = FindFunctions(base, partners, times);
  if (fault.empty()) fault = FindRows();
  if (fault.empty()) fault = Verify();
  return fault;
}

std::string Solver::SplitSample(const std::vector<std::uint64_t>& times) {
  std::vector<std::uint64_t> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  sorted.resize(sorted.size() - static_cast<std::size_t>(kSpikeShare * sorted.size()));
  const std::size_t split = SplitPoint(sorted);
  const std::vector<std::uint64_t> fast(sorted.begin(), sorted.begin() + split);
  const std::vector<std::uint64_t> slow(sorted.begin() + split, sorted.end());
  m_confidence.fastTime = Median(fast);
  m_confidence.slowTime = Median(slow);
  const double spread =
      std::max({Spread(fast, m_confidence.fastTime), Spread(slow, m_confidence.slowTime), 1.0});
  m_confidence.separation = (m_confidence.slowTime - m_confidence.fastTime) / spread;
  m_confidence.slowShare = static_cast<double>(slow.size()) / static_cast<double>(times.size());
  if (m_confidence.separation < kMinSeparation) {
    return Format("no slow group of pairs stands out (separation %.1f, needs %.0f)",
                  m_confidence.separation, kMinSeparation);
  }
  return {};
}

std::string Solver::FindFunctions(std::uint64_t base, const std::vector<std::uint64_t>& partners,
                                  const std::vector<std::uint64_t>& times) {
  BitBasis slowDifferences, allDifferences;
  std::size_t slowCount = 0, classified = 0;
  for (std::size_t i = 0; i < partners.size(); ++i) {
    const Speed speed = Classify(times[i]);
    if (speed == Speed::Unclear) continue;
    ++classified;
    const std::uint64_t difference = (base ^ partners[i]) & m_domain;
    allDifferences.Add(difference);
    if (speed == Speed::Slow) {
      ++slowCount;
      slowDifferences.Add(difference);
    }
  }
  const BitBasis open = slowDifferences.Complement(m_domain);
  if (open.rank() > kMostOpenMasks) return "too few slow pairs to tell the bank functions";
  // Masks every difference seen keeps even tell nothing of the banks.
  BitBasis chosen = allDifferences.Complement(m_domain);
  std::vector<std::uint64_t> masks;
  for (std::uint64_t pick = 1; pick < (std::uint64_t{1} << open.rank()); ++pick) {
    std::uint64_t mask = 0;
    for (std::size_t j = 0; j < open.rank(); ++j) {
      if ((pick >> j) & 1) mask ^= open.vectors()[j].bits;
    }
    masks.push_back(mask);
  }
  std::sort(masks.begin(), masks.end(), [](std::uint64_t a, std::uint64_t b) {
    return std::popcount(a) != std::popcount(b) ? std::popcount(a) < std::popcount(b) : a < b;
  });
  for (const std::uint64_t mask : masks) {
    if (chosen.Add(mask)) m_functions.push_back(mask);
  }
  if (m_functions.empty() || m_functions.size() > kMostFunctions) {
    return Format("%u bank functions do not fit", static_cast<unsigned>(m_functions.size()));
  }
  // One pair in 2^functions lies in the base's bank; nearly all of those in another row.
  const double expected = std::ldexp(1.0, -static_cast<int>(m_functions.size()));
  const double share = static_cast<double>(slowCount) / static_cast<double>(classified);
  if (share < 0.4 * expected || share > 1.6 * expected) {
    return Format("the slow share %.4f does not fit %u bank functions", share,
                  static_cast<unsigned>(m_functions.size()));
  }
  return {};
}

std::string Solver::FindRows() {
  int lowest = 0;
  for (int bit = kLineBit; bit < std::min(kPageBits, 64 - std::countl_zero(m_domain)); ++bit) {
    const std::uint64_t flip = std::uint64_t{1} << bit;
    std::uint32_t syndrome = 0;
    for (std::size_t i = 0; i < m_functions.size(); ++i) {
      syndrome |= Parity(m_functions[i] & flip) << i;
    }
    const std::optional<std::uint64_t> repair =
        BankRepair(m_functions, Bits(kLineBit, lowest != 0 ? lowest : bit), syndrome);
    if (!repair) {
      if (lowest != 0) return Format("row bit %d cannot be tested", bit);
      continue;  // a bit of the lowest bank functions: no row bit below it to test
    }
    int slow = 0, fast = 0;
    for (int trial = 0; trial < kRowTrials; ++trial) {
      const std::uint64_t a = RandomLine();
      const Speed speed = PairSpeed(a, a ^ flip ^ *repair);
      slow += speed == Speed::Slow;
      fast += speed == Speed::Fast;
    }
    if (slow >= kRowTrials - 1) {
      if (lowest == 0) lowest = bit;
    } else if (fast < kRowTrials - 1) {
      return Format("bit %d is neither clearly a row bit nor not one", bit);
    } else if (lowest != 0) {
      return Format("the row bits are not contiguous at bit %d", bit);
    }
  }
  if (lowest == 0) return "no row bit below 2 MiB";
  m_mapping = BankMapping(m_functions, lowest);
  if (!m_mapping.Complete()) return "the bank cannot be kept by the bits below the row";
  return {};
}

std::string Solver::Verify() {
  // Each group: a partner of a random line, and whether the pair should be slow.
  struct Group {
    std::optional<std::uint64_t> (*partner)(Solver&, std::uint64_t a, std::size_t function);
    std::size_t function;
    bool slow;
  };
  std::vector<Group> groups;
  groups.push_back({[](Solver& s, std::uint64_t a, std::size_t) {
                      return s.m_mapping.InRow(a, s.m_random() % 2 == 0 ? 1 : -1);
                    },
                    0, true});
  for (std::size_t i = 0; i < m_functions.size(); ++i) {
    groups.push_back({[](Solver& s, std::uint64_t a, std::size_t function) {
                        return s.m_mapping.InRow(a ^ s.m_mapping.BankFlip(function), 1);
                      },
                      i, false});
  }
  groups.push_back({[](Solver& s, std::uint64_t a, std::size_t) -> std::optional<std::uint64_t> {
                      const int low = s.m_mapping.lowestRowBit();
                      const std::uint64_t moved = a ^ (s.m_random() & Bits(kLineBit, low));
                      const auto repair = BankRepair(s.m_functions, Bits(kLineBit, low),
                                                     s.m_mapping.Bank(moved) ^ s.m_mapping.Bank(a));
                      if (!repair || (moved ^ *repair) == a) return std::nullopt;
                      return moved ^ *repair;
                    },
                    0, false});
  m_confidence.verifiedShare = 1;
  for (const Group& group : groups) {
    int agreed = 0, tried = 0;
    for (int attempt = 0; tried < kVerifyPairs && attempt < 8 * kVerifyPairs; ++attempt) {
      const std::uint64_t a = RandomLine();
      const std::optional<std::uint64_t> b = group.partner(*this, a, group.function);
      if (!b || (*b >> kPageBits) != (a >> kPageBits)) continue;
      ++tried;
      agreed += PairSpeed(a, *b) == (group.slow ? Speed::Slow : Speed::Fast);
    }
    const double share = tried == 0 ? 0 : static_cast<double>(agreed) / kVerifyPairs;
    m_confidence.verifiedShare = std::min(m_confidence.verifiedShare, share);
  }
  if (m_confidence.verifiedShare < kMinAgreement) {
    return Format("fresh pairs did not bear the mapping out (%.2f agreed, needs %.2f)",
                  m_confidence.verifiedShare, kMinAgreement);
  }
  return {};
}

}  // namespace

SolvedMapping SolveMapping(const std::vector<std::uint64_t>& blocks, IPairTimer& timer,
                           std::uint64_t seed) {
  if (blocks.empty()) return {std::nullopt, {}, "no 2 MiB block to time"};
  return Solver(blocks, timer, seed).Solve();
}

}  // namespace hammer
