#pragma once
// The console companion's method "hammer": row hammer. It reads pairs or larger sets of
// aggressor rows as fast as the memory lets it (or at a set rate), each read past the
// caches, so that the DRAM opens those rows again and again; a susceptible module then
// flips bits in the rows between them, the victims. The method finds which addresses
// share a bank and which rows neighbour each other from the machine's own timing
// (hammer/mapping_solver.h); without that it hammers blind, random pairs of rows 128 KiB
// apart within a 2 MiB page, the usual stride between neighbour rows of one bank.
//
// The test memory is both buffers, each as whole 2 MiB blocks (physically contiguous on
// large pages) and the words around them. A pass:
//   write the stripes: words of rows of one parity hold P, the others its inverse, where
//   the parity is the lowest row bit's (P is 0 or all ones, changing every pass);
//   for every victim row (blind: as many random ones as the memory has 8 KiB rows), in
//   rounds of sets:
//     hammer each set for one refresh window: double-sided (the rows right above and
//     below the victim) and many-sided (those and every other row on, up to 8) in turn;
//     then check every word of the test memory against its stripe, record and repair
//     each flipped one, naming the round's set nearest to it.
// Passes alternate between full speed and the rate of g_hammerRate; one pass is a cycle.
// Its rates are published after every round and once more when a stop cuts a pass short.
// Its literal pieces are tested apart: the mapping in tests/hammer/mapping_test.cpp, the
// whole method from outside in tests/cli/companion_hammer_test.cpp.
//
// Threadsafety: as every worker; its figures are published for the front end
// (hammer/hammer_figures.h).

#include <optional>
#include <random>
#include <vector>

#include "engine/mem_test_impl.h"
#include "hammer/bank_mapping.h"
#include "hammer/hammer_figures.h"
#include "hammer/hammer_loop.h"

class CMemTestHammer final : public IMemTestImpl {
 public:
  // E_INVALIDARG for a share that leaves no whole 2 MiB block in each buffer.
  HRESULT Prepare() override;
  // The buffers as every method has them, then their blocks and the address mapping.
  HRESULT AllocateBuffers() override;
  HRESULT RunCycle() override;

 private:
  struct Block {
    std::uint64_t* words;
    std::uint64_t space;  // its first address in the mapping's space: physical, or 0
  };
  struct Set {
    std::size_t block;
    HammerPattern pattern;
    std::size_t count;
    std::uint64_t offsets[hammer::kMostLines];  // of the aggressors in the block
  };

  void FindBlocks();
  void FindMapping();
  // The set for the pass's victim `number`; false when it has too few aggressors.
  bool BuildSet(std::size_t number, HammerPattern pattern, Set& set);
  void Hammer(const Set& set, bool throttled);
  void WriteStripes();
  void CheckAndRepair();
  [[gnu::cold]] void RecordFlip(volatile std::uint64_t* word, std::uint64_t expected);
  HammerCause CauseOf(std::uintptr_t address) const;
  std::uint64_t StripeValue(std::uintptr_t address) const;
  std::size_t BlockOf(std::uintptr_t address) const;
  void PublishRates();

  std::vector<Block> m_blocks;
  std::optional<hammer::BankMapping> m_mapping;
  bool m_physical = false;
  int m_stripeBit = 17;
  std::vector<std::uint64_t> m_victims;  // mapped: block << 32 | offset
  std::vector<Set> m_round;
  std::uint64_t m_pass = 0;
  std::uint64_t m_invert = 0;  // the stripes' value of this pass: 0 or all ones
  double m_ticksPerNs = 1;
  std::uint32_t m_rate = 0;
  std::mt19937_64 m_random;
  hammer::HammerFigures m_figures;
  double m_fullIterations = 0, m_fullNs = 0;  // double-sided, full speed
  double m_pacedIterations = 0, m_pacedNs = 0;
};
