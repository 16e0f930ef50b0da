#include "reports/whea_event.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace reports {
namespace {

// The text of the first element `name` ("<EventID Qualifiers="">19</EventID>": "19").
std::optional<std::string_view> ElementText(std::string_view xml, std::string_view name) {
  const std::string open = "<" + std::string(name);
  for (auto at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
    const char next = at + open.size() < xml.size() ? xml[at + open.size()] : '\0';
    if (next != '>' && next != ' ') continue;  // another element whose name starts alike
    const auto start = xml.find('>', at);
    const auto end = xml.find('<', start);
    if (start == std::string_view::npos || end == std::string_view::npos) return std::nullopt;
    return xml.substr(start + 1, end - start - 1);
  }
  return std::nullopt;
}

// The text of the EventData field `name`. The event log quotes attributes with '; other
// writers of the same XML with ".
std::optional<std::string_view> Field(std::string_view xml, std::string_view name) {
  for (const char quote : {'\'', '"'}) {
    const std::string open = "<Data Name=" + (quote + std::string(name)) + quote + ">";
    const auto at = xml.find(open);
    if (at == std::string_view::npos) continue;
    const auto start = at + open.size();
    const auto end = xml.find('<', start);
    if (end == std::string_view::npos) return std::nullopt;
    return xml.substr(start, end - start);
  }
  return std::nullopt;
}

// A decimal number, or a hexadecimal one after "0x".
std::optional<std::uint64_t> Number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  int base = 10;
  if (text->starts_with("0x") || text->starts_with("0X")) {
    text->remove_prefix(2);
    base = 16;
  }
  std::uint64_t value = 0;
  const auto [end, fault] = std::from_chars(text->data(), text->data() + text->size(), value, base);
  if (text->empty() || fault != std::errc{} || end != text->data() + text->size()) {
    return std::nullopt;
  }
  return value;
}

// The bytes of a field written as hexadecimal digits, two a byte.
std::vector<std::uint8_t> HexBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    std::uint8_t byte = 0;
    const auto [end, fault] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
    if (fault != std::errc{} || end != text.data() + i + 2) return {};
    bytes.push_back(byte);
  }
  return bytes;
}

// A little-endian number of `size` bytes at `offset`; nothing past the end.
std::optional<std::uint64_t> Read(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                                  std::size_t size) {
  if (offset > bytes.size() || size > bytes.size() - offset) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[offset + i];
  return value;
}

// The error record's layout (WHEA_ERROR_RECORD_HEADER and _SECTION_DESCRIPTOR).
constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kDescriptorBytes = 72;
constexpr std::uint64_t kSignature = 0x52455043;  // "CPER"
// WHEA_MEMORY_ERROR_SECTION_GUID {a5bc1114-6f64-4ede-b863-3e83ed7c83b1}, as stored.
constexpr std::array<std::uint8_t, 16> kMemorySection = {
    0x14, 0x11, 0xbc, 0xa5, 0x64, 0x6f, 0xde, 0x4e, 0xb8, 0x63, 0x3e, 0x83, 0xed, 0x7c, 0x83, 0xb1};
// Section severities (WHEA_ERROR_SEVERITY): recoverable and fatal are uncorrected.
constexpr std::uint64_t kRecoverable = 0;
constexpr std::uint64_t kFatal = 1;

// The memory error in the record `raw`, the first when there are several; nothing when
// `raw` is no error record or holds no memory error section.
std::optional<HardwareErrorReport> MemorySectionReport(const std::vector<std::uint8_t>& raw) {
  if (Read(raw, 0, 4) != kSignature) return std::nullopt;
  const std::uint64_t sections = Read(raw, 10, 2).value_or(0);
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::size_t descriptor = kHeaderBytes + i * kDescriptorBytes;
    if (descriptor + kDescriptorBytes > raw.size()) break;
    if (!std::equal(kMemorySection.begin(), kMemorySection.end(), raw.begin() + descriptor + 16)) {
      continue;
    }
    const std::uint64_t severity = *Read(raw, descriptor + 48, 4);
    HardwareErrorReport report{severity == kRecoverable || severity == kFatal
                                   ? HardwareErrorKind::MemoryUncorrected
                                   : HardwareErrorKind::MemoryCorrected,
                               1, false, "", ""};
    // The FRU text, where valid (bit 1), names the part: "DIMM_A1", padded with NULs.
    if ((raw[descriptor + 10] & 2) != 0) {
      const auto text = raw.begin() + descriptor + 52;
      report.label.assign(text, std::find(text, text + 20, 0));
    }
    // Node, card and module, each where its valid bit (3, 4, 5) says so.
    const std::size_t section = Read(raw, descriptor, 4).value_or(0);
    const std::uint64_t valid = Read(raw, section, 8).value_or(0);
    const char* const parts[] = {"node ", "card ", "module "};
    for (std::size_t part = 0; part < 3; ++part) {
      const auto value = Read(raw, section + 32 + 2 * part, 2);
      if ((valid >> (3 + part) & 1) == 0 || !value) continue;
      if (!report.location.empty()) report.location += ", ";
      report.location += parts[part] + std::to_string(*value);
    }
    report.onDimm = !report.label.empty() || (valid >> 5 & 1) != 0;
    return report;
  }
  return std::nullopt;
}

// The machine check's status register: bits 15:0 are the compound error code, whose
// memory controller form is 000F 0000 1MMM CCCC (F, bit 12, only filters); bit 61 (UC)
// marks an error the processor did not correct.
HardwareErrorKind MachineCheckKind(std::uint64_t status) {
  const bool memoryController = (status & 0xef80) == 0x0080;
  if (!memoryController) return HardwareErrorKind::OtherHardware;
  return (status >> 61 & 1) != 0 ? HardwareErrorKind::MemoryUncorrected
                                 : HardwareErrorKind::MemoryCorrected;
}

constexpr std::uint64_t kCorrectedMemoryEvent = 47;

}  // namespace

std::optional<HardwareErrorReport> ClassifyWheaEvent(std::string_view xml) {
  const std::optional<std::uint64_t> id = Number(ElementText(xml, "EventID"));
  if (!id) return std::nullopt;
  if (const auto raw = Field(xml, "RawData")) {
    if (auto report = MemorySectionReport(HexBytes(*raw))) return report;
  }
  if (const auto status = Number(Field(xml, "MciStat"))) {
    return HardwareErrorReport{MachineCheckKind(*status), 1, false, "", ""};
  }
  return HardwareErrorReport{*id == kCorrectedMemoryEvent ? HardwareErrorKind::MemoryCorrected
                                                          : HardwareErrorKind::OtherHardware,
                             1, false, "", ""};
}

std::uint64_t WheaEventRecordId(std::string_view xml) {
  return Number(ElementText(xml, "EventRecordID")).value_or(0);
}

}  // namespace reports
