// Which module a run's records lie in: named only when every record lies in one module's
// range alone, and otherwise the reason, never a guess.

#include "modules/module_blame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace modules {
namespace {

LocatedError Record(MemTestBuffer suspect, std::optional<std::uint64_t> a,
                    std::optional<std::uint64_t> b) {
  LocatedError record{};
  record.error.suspect = suspect;
  record.physicalA = a;
  record.physicalB = b;
  return record;
}

TEST(ModuleBlame, NamesOneModuleOrSaysWhyNot) {
  ModuleInventory halves;
  halves.source = "smbios";
  halves.modules.resize(2);
  halves.modules[0].locator = "DIMM_A1";
  halves.modules[0].ranges = {{0, 0xFFFF}};
  halves.modules[1].locator = "DIMM_B1";
  halves.modules[1].ranges = {{0x10000, 0x1FFFF}};
  ModuleInventory none;
  none.note = "no SMBIOS table can be read";
  const auto A = MemTestBuffer::A, B = MemTestBuffer::B, either = MemTestBuffer::Unknown;
  const struct {
    const char* name;
    const ModuleInventory& inventory;
    std::vector<LocatedError> records;
    std::optional<std::size_t> module;
    const char* reason;  // a part of it
  } cases[] = {
      {"both records in DIMM_B1",
       halves,
       {Record(B, std::nullopt, 0x10008), Record(either, 0x10010, 0x1F000)},
       1,
       ""},
      {"the suspect alone counts", halves, {Record(A, 0x8, std::nullopt)}, 0, ""},
      {"either word, in two modules",
       halves,
       {Record(either, 0x8, 0x10008)},
       std::nullopt,
       "lie in two modules"},
      {"records in two modules",
       halves,
       {Record(A, 0x8, std::nullopt), Record(A, 0x10008, std::nullopt)},
       std::nullopt,
       "the errors lie in 2 modules"},
      {"past every range",
       halves,
       {Record(A, 0x20000, std::nullopt)},
       std::nullopt,
       "no module's mapped range holds 0x20000"},
      {"no physical address",
       halves,
       {Record(A, std::nullopt, std::nullopt)},
       std::nullopt,
       "the system tells no address of the failing words"},
      {"no table",
       none,
       {Record(A, 0x8, std::nullopt)},
       std::nullopt,
       "the modules are not known: no SMBIOS table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleBlame blame;
    for (const LocatedError& record : c.records) blame.Add(c.inventory, record);
    EXPECT_EQ(blame.module(), c.module);
    const std::string reason = blame.Reason(c.inventory);
    if (*c.reason == 0) {
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
}

}  // namespace
}  // namespace modules
