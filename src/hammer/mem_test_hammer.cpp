#include "hammer/mem_test_hammer.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/physical_address.h"

namespace {

using hammer::kPageBits;

constexpr std::uint64_t kBlockBytes = std::uint64_t{1} << kPageBits;
constexpr std::uint64_t kSmallPage = 4096;
// Blind: the row unit the memory is counted in, and the stride between neighbour rows of
// one bank on a DDR4 module of 16 banks.
constexpr std::uint64_t kRowBytes = 8192;
constexpr int kBlindStripeBit = 17;
constexpr std::uint64_t kBlindStride = std::uint64_t{1} << kBlindStripeBit;
constexpr std::size_t kLeastSetsPerRound = 8;

std::uint64_t Distance(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : b - a;
}

// Times pairs of the mapping's space on the blocks.
class BlockTimer final : public hammer::IPairTimer {
 public:
  BlockTimer(const std::vector<std::uint64_t*>& blocks, const std::vector<std::uint64_t>& spaces) {
    for (std::size_t i = 0; i < blocks.size(); ++i) m_blocks[spaces[i] >> kPageBits] = blocks[i];
  }
  std::uint64_t Time(std::uint64_t a, std::uint64_t b) override {
    return hammer::TimeUncachedPair(Word(a), Word(b));
  }

 private:
  const std::uint64_t* Word(std::uint64_t address) const {
    return m_blocks.at(address >> kPageBits) +
           (address & (kBlockBytes - 1)) / sizeof(std::uint64_t);
  }
  std::unordered_map<std::uint64_t, std::uint64_t*> m_blocks;
};

}  // namespace

HRESULT CMemTestHammer::Prepare() {
  if (m_memorySize / kBytesPerMirroredWord * sizeof(std::uint64_t) < 2 * kBlockBytes) {
    return E_INVALIDARG;
  }
  m_ticksPerNs = hammer::TicksPerNanosecond();
  m_random.seed(platform::ReadTimeStampCounter());
  m_rate = hammer::g_hammerRate.load(std::memory_order_relaxed);
  m_pass = 0;
  const std::uint64_t words = m_memorySize / kBytesPerMirroredWord;
  g_cycleIterations.store(static_cast<std::uint32_t>(std::min<std::uint64_t>(
                              words, std::numeric_limits<std::uint32_t>::max())),
                          std::memory_order_relaxed);
  return S_OK;
}

HRESULT CMemTestHammer::AllocateBuffers() {
  const HRESULT result = IMemTestImpl::AllocateBuffers();
  if (Failed(result)) return result;
  FindBlocks();
  FindMapping();
  m_round.reserve(std::max<std::size_t>(kLeastSetsPerRound, m_wordsA >> 19));
  return S_OK;
}

void CMemTestHammer::FindBlocks() {
  for (std::uint64_t* buffer : {m_bufferA, m_bufferB}) {
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t end = start + m_wordsA * sizeof(std::uint64_t);
    for (std::uintptr_t block = (start + kBlockBytes - 1) & ~(kBlockBytes - 1);
         block + kBlockBytes <= end; block += kBlockBytes) {
      m_blocks.push_back({reinterpret_cast<std::uint64_t*>(block), 0});
    }
  }
  // Physical addresses where the system tells them and every block is one contiguous
  // page; else offsets, where every block is on large pages; else none.
  const platform::PhysicalAddresses physical;
  bool contiguous = true;
  for (Block& block : m_blocks) {
    const auto base = reinterpret_cast<std::uintptr_t>(block.words);
    const std::optional<std::uint64_t> first = physical.Of(base);
    contiguous = contiguous && first && *first % kBlockBytes == 0;
    for (std::uint64_t page = kSmallPage; contiguous && page < kBlockBytes; page += kSmallPage) {
      contiguous = physical.Of(base + page) == *first + page;
    }
    if (contiguous) block.space = *first;
  }
  m_physical = contiguous;
  if (!m_physical) {
    for (Block& block : m_blocks) block.space = 0;
  }
}

void CMemTestHammer::FindMapping() {
  hammer::HammerFigures& figures = m_figures;
  const MemTestPages& backing = pages();
  const bool large = backing.largeBytes >= 2 * m_wordsA * sizeof(std::uint64_t);
  figures.addressSpace = m_physical ? "physical" : large ? "offsets" : "none";
  figures.physical = m_physical;
  if (m_physical || large) {
    std::vector<std::uint64_t*> words;
    std::vector<std::uint64_t> spaces;
    for (const Block& block : m_blocks) {
      words.push_back(block.words);
      spaces.push_back(block.space);
      if (!m_physical) break;  // offsets: the first block stands for every one
    }
    BlockTimer timer(words, spaces);
    hammer::SolvedMapping solved = hammer::SolveMapping(spaces, timer, m_random());
    figures.confidence = solved.confidence;
    figures.note = solved.note;
    m_mapping = solved.mapping;
  } else {
    figures.note =
        backing.askedLargeBytes == 0
            ? "the test memory was asked for on normal pages"
            : "no large pages could be had (on Windows they need the \"Lock pages in memory\" "
              "right)";
  }
  figures.blind = !m_mapping;
  if (m_mapping) {
    figures.functions = m_mapping->functions();
    figures.lowestRowBit = m_mapping->lowestRowBit();
    m_stripeBit = m_mapping->lowestRowBit();
    // Every row of every bank in each block is a victim once a pass.
    const std::uint32_t banks = 1u << m_mapping->functions().size();
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
      for (std::uint64_t row = 0; row < (kBlockBytes >> m_stripeBit); ++row) {
        const std::uint64_t rowStart = m_blocks[b].space + (row << m_stripeBit);
        for (std::uint32_t bank = 0; bank < banks; ++bank) {
          std::uint64_t victim = rowStart;
          const std::uint32_t change = m_mapping->Bank(rowStart) ^ bank;
          for (std::size_t i = 0; i < m_mapping->functions().size(); ++i) {
            if ((change >> i) & 1) victim ^= m_mapping->BankFlip(i);
          }
          m_victims.push_back(std::uint64_t{b} << 32 | (victim - m_blocks[b].space));
        }
      }
    }
  }
  figures.throttledTarget = m_rate;
  figures.settled = true;
  hammer::PublishHammerFigures(figures);
}

bool CMemTestHammer::BuildSet(std::size_t number, HammerPattern pattern, Set& set) {
  std::uint64_t victim = 0;
  if (m_mapping) {
    set.block = static_cast<std::size_t>(m_victims[number] >> 32);
    victim = m_blocks[set.block].space + (m_victims[number] & 0xffffffff);
  } else {
    set.block = static_cast<std::size_t>(m_random() % m_blocks.size());
    victim = m_blocks[set.block].space + m_random() % (kBlockBytes / kRowBytes) * kRowBytes +
             m_random() % (kRowBytes / 64) * 64;
  }
  const std::uint64_t space = m_blocks[set.block].space;
  // The address `rows` rows from the victim in its bank, when it lies in the block.
  const auto neighbour = [&](std::int64_t rows) -> std::optional<std::uint64_t> {
    std::optional<std::uint64_t> address;
    if (m_mapping) {
      address = m_mapping->InRow(victim, rows);
    } else {
      address = victim + static_cast<std::uint64_t>(rows) * kBlindStride;
    }
    if (!address || (*address - space) >= kBlockBytes) return std::nullopt;
    return *address - space;
  };
  set.pattern = pattern;
  set.count = 0;
  const auto add = [&](std::int64_t rows) {
    if (const auto offset = neighbour(rows)) set.offsets[set.count++] = *offset;
  };
  if (pattern == HammerPattern::DoubleSided) {
    add(-1);
    add(1);
    // A victim at the block's edge: its one neighbour, and the row three away on that side
    // so that the neighbour's row must be opened anew every time.
    if (set.count == 1) add(neighbour(-1) ? -3 : 3);
  } else {
    for (std::int64_t rows = -1; set.count < hammer::kMostLines && rows < 32; rows += 2) add(rows);
  }
  return set.count >= 2;
}

void CMemTestHammer::Hammer(const Set& set, bool throttled) {
  hammer::AggressorLines lines{};
  for (std::size_t i = 0; i < set.count; ++i) {
    lines.lines[i] = m_blocks[set.block].words + set.offsets[i] / sizeof(std::uint64_t);
  }
  lines.count = set.count;
  const double windowTicks = hammer::kRefreshWindowNs * m_ticksPerNs;
  if (throttled) {
    const std::uint64_t ticks = hammer::HammerPaced(lines, m_rate, windowTicks / m_rate);
    if (set.pattern == HammerPattern::DoubleSided) {
      m_pacedIterations += m_rate;
      m_pacedNs += static_cast<double>(ticks) / m_ticksPerNs;
    }
    return;
  }
  const std::uint64_t start = platform::ReadTimeStampCounter();
  const std::uint64_t iterations =
      hammer::HammerFor(lines, static_cast<std::uint64_t>(windowTicks));
  const std::uint64_t ticks = platform::ReadTimeStampCounter() - start;
  if (set.pattern == HammerPattern::DoubleSided) {
    m_fullIterations += static_cast<double>(iterations);
    m_fullNs += static_cast<double>(ticks) / m_ticksPerNs;
  }
}

std::uint64_t CMemTestHammer::StripeValue(std::uintptr_t address) const {
  return ((address >> m_stripeBit) & 1) != 0 ? ~m_invert : m_invert;
}

void CMemTestHammer::WriteStripes() {
  const std::uint64_t run = (std::uint64_t{1} << m_stripeBit) / sizeof(std::uint64_t);
  for (std::uint64_t* buffer : {m_bufferA, m_bufferB}) {
    std::uint64_t* const end = buffer + m_wordsA;
    for (std::uint64_t* word = buffer; word < end;) {
      const auto address = reinterpret_cast<std::uintptr_t>(word);
      std::uint64_t* const runEnd =
          std::min(end, word + (run - address / sizeof(std::uint64_t) % run));
      std::fill(word, runEnd, StripeValue(address));
      word = runEnd;
    }
  }
}

void CMemTestHammer::CheckAndRepair() {
  const std::uint64_t run = (std::uint64_t{1} << m_stripeBit) / sizeof(std::uint64_t);
  for (std::uint64_t* buffer : {m_bufferA, m_bufferB}) {
    volatile std::uint64_t* word = buffer;
    volatile std::uint64_t* const end = buffer + m_wordsA;
    while (word < end) {
      const auto address = reinterpret_cast<std::uintptr_t>(word);
      volatile std::uint64_t* const runEnd =
          std::min(end, word + (run - address / sizeof(std::uint64_t) % run));
      const std::uint64_t expected = StripeValue(address);
      for (; word < runEnd; ++word) {
        if (*word != expected) [[unlikely]]
          RecordFlip(word, expected);
      }
    }
  }
}

void CMemTestHammer::RecordFlip(volatile std::uint64_t* word, std::uint64_t expected) {
  const auto address = reinterpret_cast<std::uintptr_t>(word);
  const bool inA = word >= m_bufferA && word < m_bufferA + m_wordsA;
  const std::uint64_t* const buffer = inA ? m_bufferA : m_bufferB;
  MemTestError error{*word,
                     expected,
                     static_cast<std::uint64_t>(const_cast<std::uint64_t*>(word) - buffer),
                     address,
                     address,
                     inA ? MemTestBuffer::A : MemTestBuffer::B,
                     0,
                     CauseOf(address)};
  // Written this pass, with its stripes or its repair, where the worker is now.
  QueueRecord(error, true);
  *word = expected;
}

std::size_t CMemTestHammer::BlockOf(std::uintptr_t address) const {
  for (std::size_t b = 0; b < m_blocks.size(); ++b) {
    if (address - reinterpret_cast<std::uintptr_t>(m_blocks[b].words) < kBlockBytes) return b;
  }
  return m_blocks.size();
}

HammerCause CMemTestHammer::CauseOf(std::uintptr_t address) const {
  const std::size_t block = BlockOf(address);
  const std::uint64_t offset =
      block < m_blocks.size() ? address - reinterpret_cast<std::uintptr_t>(m_blocks[block].words)
                              : 0;
  const std::uint64_t victim = block < m_blocks.size() ? m_blocks[block].space + offset : 0;
  // Nearest: in the victim's block, of its bank by rows where they are known, else by
  // bytes; in another block, by its distance in the address space.
  const Set* nearest = nullptr;
  std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
  for (const Set& set : m_round) {
    for (std::size_t i = 0; i < set.count; ++i) {
      const std::uint64_t aggressor = m_blocks[set.block].space + set.offsets[i];
      std::uint64_t distance = 0;
      if (set.block != block) {
        distance = (std::uint64_t{1} << 62) +
                   Distance(reinterpret_cast<std::uintptr_t>(m_blocks[set.block].words), address);
      } else if (m_mapping) {
        distance = Distance(m_mapping->Row(aggressor), m_mapping->Row(victim)) +
                   (m_mapping->Bank(aggressor) == m_mapping->Bank(victim) ? 0 : kBlockBytes);
      } else {
        distance = Distance(set.offsets[i], offset);
      }
      if (distance < best) {
        best = distance;
        nearest = &set;
      }
    }
  }
  HammerCause cause;
  if (nearest == nullptr) return cause;
  cause.pattern = nearest->pattern;
  cause.physical = m_physical;
  cause.aggressorCount = static_cast<std::uint8_t>(nearest->count);
  for (std::size_t i = 0; i < nearest->count; ++i) {
    cause.aggressors[i] = m_blocks[nearest->block].space + nearest->offsets[i];
  }
  if (m_physical && m_mapping && block < m_blocks.size()) {
    cause.bank = static_cast<std::int32_t>(m_mapping->Bank(victim));
    cause.row = static_cast<std::int64_t>(m_mapping->Row(victim));
  }
  return cause;
}

void CMemTestHammer::PublishRates() {
  if (m_fullNs > 0) {
    m_figures.activationsPer64ms = m_fullIterations * hammer::kRefreshWindowNs / m_fullNs;
    // Both aggressors of a double-sided set are rows of one bank.
    m_figures.limitShare = 2 * m_figures.activationsPer64ms / hammer::kActivationsLimit;
  }
  if (m_pacedNs > 0) {
    m_figures.throttledPer64ms = m_pacedIterations * hammer::kRefreshWindowNs / m_pacedNs;
  }
  hammer::PublishHammerFigures(m_figures);
}

HRESULT CMemTestHammer::RunCycle() {
  // Full speed and throttled passes in turn; the stripes' value flips so that over four
  // passes each speed has hammered both.
  const bool throttled = m_rate != 0 && m_pass % 2 == 1;
  m_invert = ((m_pass ^ (m_pass >> 1)) & 1) != 0 ? ~std::uint64_t{0} : 0;
  WriteStripes();
  const std::size_t victims =
      m_mapping ? m_victims.size() : m_blocks.size() * (kBlockBytes / kRowBytes);
  std::size_t number = 0;
  while (number < victims) {
    m_round.clear();
    while (m_round.size() < m_round.capacity() && number < victims) {
      // A stop: the rates of the sets hammered so far are the run's last word, whatever
      // stopped it.
      if (g_cycleIterations.load(std::memory_order_relaxed) == 0) {
        PublishRates();
        return S_OK;
      }
      Set set{};
      const auto pattern = number % 2 == 0 ? HammerPattern::DoubleSided : HammerPattern::ManySided;
      if (BuildSet(number++, pattern, set)) {
        Hammer(set, throttled);
        m_round.push_back(set);
      }
    }
    CheckAndRepair();
    PublishRates();
  }
  ++m_pass;
  CountCycle();
  return S_OK;
}
