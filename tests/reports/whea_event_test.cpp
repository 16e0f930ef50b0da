// The WHEA-Logger's events, as the event log renders them, read as hardware error reports:
// samples built from the events' documented IDs and fields, and from the error record
// (CPER) layout their RawData holds.

#include "reports/whea_event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "diag/format.h"
#include "support/hardware_reports.h"

namespace {

// One event as EvtRender writes it, attributes in single quotes.
std::string Event(int id, const std::string& fields) {
  return "<Event xmlns='http://schemas.microsoft.com/win/2004/08/events/event'><System>"
         "<Provider Name='Microsoft-Windows-WHEA-Logger' "
         "Guid='{C26C4F3C-3F66-4E99-8F8A-39405CFED220}'/><EventID>" +
         std::to_string(id) +
         "</EventID><Version>0</Version><Level>3</Level><EventRecordID>36113</EventRecordID>"
         "<Channel>System</Channel></System><EventData>" +
         fields + "</EventData></Event>";
}

std::string Field(const std::string& name, const std::string& value) {
  return "<Data Name='" + name + "'>" + value + "</Data>";
}

void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint64_t value,
         std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[offset + i] = (value >> (8 * i)) & 0xff;
}

// The section types, as stored: platform memory error, and PCI Express.
const std::uint8_t kMemory[16] = {0x14, 0x11, 0xbc, 0xa5, 0x64, 0x6f, 0xde, 0x4e,
                                  0xb8, 0x63, 0x3e, 0x83, 0xed, 0x7c, 0x83, 0xb1};
const std::uint8_t kPciExpress[16] = {0x54, 0xe9, 0x95, 0xd9, 0xc1, 0xbb, 0x0f, 0x43,
                                      0xad, 0x91, 0xb4, 0x4d, 0xcb, 0x3c, 0x6f, 0x35};

// A RawData field: an error record with one section of `type` at `severity`, its FRU text
// and its memory section's valid bits, node 0, card 2 and module 3.
std::string RawData(const std::uint8_t (&type)[16], std::uint32_t severity,
                    const std::string& fruText, std::uint64_t memoryValid) {
  std::vector<std::uint8_t> record(128 + 72 + 80, 0);
  Put(record, 0, 0x52455043, 4);  // "CPER"
  Put(record, 4, 0x0210, 2);
  Put(record, 6, 0xffffffff, 4);
  Put(record, 10, 1, 2);  // one section
  Put(record, 12, severity, 4);
  Put(record, 20, record.size(), 4);
  Put(record, 128, 200, 4);  // its offset and length
  Put(record, 132, 80, 4);
  record[138] = fruText.empty() ? 0 : 2;
  std::copy(std::begin(type), std::end(type), record.begin() + 144);
  Put(record, 176, severity, 4);
  std::copy(fruText.begin(), fruText.end(), record.begin() + 180);
  Put(record, 200, memoryValid, 8);
  Put(record, 232, 0, 2);
  Put(record, 234, 2, 2);
  Put(record, 236, 3, 2);
  std::string hex;
  for (const std::uint8_t byte : record) hex += Format("%02X", byte);
  return Field("RawData", hex);
}

// Valid bits of the memory section: node (3), card (4), module (5).
constexpr std::uint64_t kNode = 1 << 3, kCard = 1 << 4, kModule = 1 << 5;
constexpr std::uint32_t kFatal = 1, kCorrected = 2;

std::string MachineCheck(const char* status) {
  return Field("ErrorSource", "1") + Field("ApicId", "2") + Field("MCABank", "7") +
         Field("MciStat", status) + Field("MciAddr", "0x12345000") + Field("ErrorType", "12");
}

TEST(WheaEvent, MemoryErrorsAreToldFromOtherHardwareByTheirOwnFields) {
  const struct {
    const char* name;
    std::string xml;
    const char* report;  // as Describe writes it; null: no report
  } cases[] = {
      {"corrected memory error with its record: on the DIMM its FRU text names",
       Event(47, Field("ErrorSource", "2") +
                     RawData(kMemory, kCorrected, "DIMM_A1", kNode | kCard | kModule)),
       "C1 DIMM_A1 @ node 0, card 2, module 3"},
      {"fatal memory error: uncorrected, on the module alone named",
       Event(1, RawData(kMemory, kFatal, "", kModule)), "U1  @ module 3"},
      {"memory section without a module: on no DIMM", Event(47, RawData(kMemory, 2, "", kNode)),
       "C1  at node 0"},
      {"corrected machine check of the memory controller",
       Event(19, MachineCheck("0x8c00004000010090")), "C1  at "},
      {"fatal machine check of the memory controller, filter bit set",
       Event(18, MachineCheck("0xbe00000000801090")), "U1  at "},
      {"corrected cache hierarchy error", Event(19, MachineCheck("0x9c00004000010135")), "O1  at "},
      {"fatal bus or interconnect error", Event(18, MachineCheck("0xfa00000000070f0f")), "O1  at "},
      {"corrected PCI Express error", Event(17, RawData(kPciExpress, kCorrected, "", 0)),
       "O1  at "},
      {"corrected memory error without a readable record: by its ID",
       Event(47, Field("RawData", "43504552ZZ")), "C1  at "},
      {"attributes in double quotes",
       "<Event><System><EventID>19</EventID></System>"
       "<EventData><Data Name=\"MciStat\">0x8c00000000000091"
       "</Data></EventData></Event>",
       "C1  at "},
      {"no event", "<Event><System></System></Event>", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto report = reports::ClassifyWheaEvent(c.xml);
    ASSERT_EQ(report.has_value(), c.report != nullptr);
    if (report) {
      EXPECT_EQ(test_support::Describe(*report), c.report);
    }
  }
  EXPECT_EQ(reports::WheaEventRecordId(Event(19, "")), 36113u);
  EXPECT_EQ(reports::WheaEventRecordId("<Event/>"), 0u);
}

}  // namespace
