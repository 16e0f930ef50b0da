#pragma once
// What the error records of a run point to, for the run's record: how
// many words and which bits failed, where, and the kind of fault that fits. It counts
// every record of the run, not only those the report lists one by one.
//
// The verdict:
//   stuck      every record lies in at most kStuckWords distinct words: a few bad cells;
//   data line  more words, and all differing bits in one bit position or one byte lane:
//              one data line or one chip of the module;
//   scattered  anything else: many words and many bits, as an unstable frequency,
//              timings, voltage or heat give.
//   row hammer any record of the row hammer method: the module flips under hammering.
// A run without records of its own, during which the system reported memory errors, gets
// the verdict corrected from its report: ECC hid those errors from the test.
//
// Threadsafety: the thread of the run's recorder only (see record/run_recorder.h).

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/mem_test.h"

// One record with the physical addresses of its words, where the system told them: of
// the suspect buffer's word, or of both when the suspect is unknown.
struct LocatedError {
  MemTestError error;
  std::optional<std::uint64_t> physicalA;
  std::optional<std::uint64_t> physicalB;
};

enum class Verdict { None, Stuck, DataLine, Scattered, Corrected, RowHammer };

// "none", "stuck", "data line", "scattered", "corrected", "row hammer".
const char* VerdictName(Verdict verdict);
// One plain sentence: what to do about it.
const char* VerdictAdvice(Verdict verdict);

// "0x1f3a8" : an address or offset in lower-case hexadecimal, no leading zeros.
std::string HexAddress(std::uint64_t value);

class ErrorDiagnosis {
 public:
  static constexpr std::size_t kStuckWords = 8;

  void Add(const LocatedError& record);

  Verdict verdict() const;
  std::uint64_t words() const { return m_words.size(); }
  // Records with each bit position set among their differing bits, bit 0 first.
  const std::array<std::uint64_t, 64>& bits() const { return m_bits; }
  // Records with differing bits in each byte lane, lane 0 (bits 0-7) first.
  const std::array<std::uint64_t, 8>& byteLanes() const { return m_lanes; }
  // The byte offsets of the failing words in their buffers; none without records.
  std::optional<std::uint64_t> lowestOffset() const { return m_lowestOffset; }
  std::optional<std::uint64_t> highestOffset() const { return m_highestOffset; }
  // The failing physical addresses known; none when the system told none.
  std::optional<std::uint64_t> lowestPhysical() const { return m_lowestPhysical; }
  std::optional<std::uint64_t> highestPhysical() const { return m_highestPhysical; }

  // The kernel parameters that keep the failing 4 KiB pages out of use, one per run of
  // adjacent pages ("memmap=8K$0x1a2b3000"), separated by blanks; empty when no
  // physical address is known. Row hammer records have none: their cells hold their
  // data unless hammered, and other rows would flip as well.
  std::string MemmapParameters() const;
  // The boot loader's list of the same pages, address and mask for each page:
  // "0x1a2b3000,0xfffffffffffff000,0x1a2b4000,0xfffffffffffff000".
  std::string BadRamList() const;

 private:
  void AddPhysical(std::uint64_t address);

  std::uint64_t m_records = 0;
  std::uint64_t m_hammered = 0;                               // row hammer records
  std::set<std::pair<std::uint32_t, std::uint64_t>> m_words;  // worker, index
  std::array<std::uint64_t, 64> m_bits{};
  std::array<std::uint64_t, 8> m_lanes{};
  std::optional<std::uint64_t> m_lowestOffset;
  std::optional<std::uint64_t> m_highestOffset;
  std::optional<std::uint64_t> m_lowestPhysical;
  std::optional<std::uint64_t> m_highestPhysical;
  std::set<std::uint64_t> m_pages;  // physical addresses of the failing 4 KiB pages
};
