#include "diagnosis/error_diagnosis.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::uint64_t kPageBytes = 4096;
constexpr std::uint64_t kPageMask = ~(kPageBytes - 1);

// Widens [low, high] to take in `value`.
void Extend(std::optional<std::uint64_t>& low, std::optional<std::uint64_t>& high,
            std::uint64_t value) {
  low = std::min(low.value_or(value), value);
  high = std::max(high.value_or(value), value);
}

}  // namespace

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::None:
      return "none";
    case Verdict::Stuck:
      return "stuck";
    case Verdict::DataLine:
      return "data line";
    case Verdict::Corrected:
      return "corrected";
    case Verdict::RowHammer:
      return "row hammer";
    case Verdict::Scattered:
      break;
  }
  return "scattered";
}

const char* VerdictAdvice(Verdict verdict) {
  switch (verdict) {
    case Verdict::None:
      return "No error was found: nothing to do.";
    case Verdict::Stuck:
      return "A few bad cells: replace the module, or exclude their pages and keep using it.";
    case Verdict::DataLine:
      return "One data line or chip fails: reseat the module, and replace it if the errors stay.";
    case Verdict::Corrected:
      return "The system reported memory errors that ECC kept from this test: a module is "
             "failing. Replace the one named, or test the modules one at a time if none is.";
    case Verdict::RowHammer:
      return "The module flips bits when its rows are hammered: it is susceptible to row "
             "hammer. Replace it, or raise the refresh rate in the firmware (a shorter tREFI); "
             "this says nothing about stuck cells.";
    case Verdict::Scattered:
      break;
  }
  return "Errors all over, typical of unstable settings: back the overclock off or raise the "
         "voltage, check the cooling, then test again.";
}

std::string HexAddress(std::uint64_t value) {
  char digits[16];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
  return "0x" + std::string(digits, end);
}

void ErrorDiagnosis::Add(const LocatedError& record) {
  const MemTestError& error = record.error;
  const std::uint64_t differing = error.first ^ error.second;
  ++m_records;
  m_words.emplace(error.worker, error.index);
  for (int bit = 0; bit < 64; ++bit) m_bits[bit] += (differing >> bit) & 1;
  for (int lane = 0; lane < 8; ++lane) m_lanes[lane] += ((differing >> (8 * lane)) & 0xff) != 0;
  Extend(m_lowestOffset, m_highestOffset, error.index * sizeof(std::uint64_t));
  if (error.hammer.aggressorCount != 0) {
    ++m_hammered;
    return;
  }
  if (record.physicalA) AddPhysical(*record.physicalA);
  if (record.physicalB) AddPhysical(*record.physicalB);
}

void ErrorDiagnosis::AddPhysical(std::uint64_t address) {
  Extend(m_lowestPhysical, m_highestPhysical, address);
  m_pages.insert(address & kPageMask);
}

Verdict ErrorDiagnosis::verdict() const {
  if (m_records == 0) return Verdict::None;
  if (m_hammered != 0) return Verdict::RowHammer;
  if (m_words.size() <= kStuckWords) return Verdict::Stuck;
  // One bit position lies in one byte lane too.
  const bool oneLane = std::count_if(m_lanes.begin(), m_lanes.end(),
                                     [](std::uint64_t records) { return records != 0; }) == 1;
  return oneLane ? Verdict::DataLine : Verdict::Scattered;
}

std::string ErrorDiagnosis::MemmapParameters() const {
  std::string parameters;
  for (auto page = m_pages.begin(); page != m_pages.end();) {
    const std::uint64_t start = *page;
    std::uint64_t pages = 0;
    for (; page != m_pages.end() && *page == start + pages * kPageBytes; ++page) ++pages;
    if (!parameters.empty()) parameters += ' ';
    parameters += "memmap=" + std::to_string(pages * kPageBytes / 1024) + "K$" + HexAddress(start);
  }
  return parameters;
}

std::string ErrorDiagnosis::BadRamList() const {
  std::string list;
  for (const std::uint64_t page : m_pages) {
    if (!list.empty()) list += ',';
    list += HexAddress(page) + "," + HexAddress(kPageMask);
  }
  return list;
}
