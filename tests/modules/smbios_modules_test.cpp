// The memory modules of SMBIOS tables made here: whole ones, and ones damaged in each of
// the ways a firmware or a corrupted copy can damage them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/smbios_modules.h"
#include "support/smbios_table.h"

namespace modules {
namespace {

using namespace test_support::smbios;

TEST(SmbiosModules, TablesWholeAndDamaged) {
  const Bytes twoHalves =
      Join({Device(0x10, 8192, "DIMM_A1"), Device(0x11, 8192, "DIMM_B1", 0),
            Structure({17, 0x28, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0,  0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      {}),  // an empty slot
            Range(0x10, 0, 8 * 1024 * 1024 - 1), Range(0x11, 8 * 1024 * 1024, 16 * 1024 * 1024 - 1),
            kEnd});
  Bytes badString = Device(0x10, 4096, "DIMM_A1");
  badString[0x1A] = 9;  // the part number's index, past the five strings
  Bytes pastTable = Device(0x10, 4096, "DIMM_A1");
  pastTable[1] = 0xF0;
  Bytes zeroLength = Join({Device(0x10, 4096, "DIMM_A1"), Bytes(64, 0)});
  const Bytes interleaved = Join({Device(0x10, 8192, "DIMM_A1"), Device(0x11, 8192, "DIMM_B1"),
                                  Range(0x10, 0, 16 * 1024 * 1024 - 1, 1),
                                  Range(0x11, 0, 16 * 1024 * 1024 - 1, 2), kEnd});
  const Bytes overlapping =
      Join({Device(0x10, 8192, "DIMM_A1"), Device(0x11, 8192, "DIMM_B1"),
            Range(0x10, 0, 16 * 1024 * 1024 - 1), Range(0x11, 0, 16 * 1024 * 1024 - 1),
            Range(0x33, 0, 1023), kEnd});
  const struct {
    const char* name;
    Bytes table;
    std::size_t declared;
    std::size_t modules;
    const char* note;  // a part of it; empty: none
    std::vector<std::string> names;
    std::uint64_t physical;  // an address to look up
    std::int64_t moduleAt;   // -1: none
    const char* noModule;    // a part of why none
  } cases[] = {
      {"two modules splitting memory in halves",
       twoHalves,
       twoHalves.size(),
       2,
       "",
       {"DIMM_A1 (Samsung, M378A1K43CB2-CTD, 12345678)", "DIMM_B1 (Samsung, M378A1K43CB2-CTD)"},
       (std::uint64_t{12} << 30) + 5,
       1,
       ""},
      {"cut short",
       Bytes(twoHalves.begin(), twoHalves.begin() + 150),
       twoHalves.size(),
       1,
       "the table is cut short (150 of",
       {"DIMM_A1 (Samsung, M378A1K43CB2-CTD, 12345678)"},
       0,
       -1,
       "maps no address range"},
      {"a string index past its strings",
       Join({badString, kEnd}),
       0,
       1,
       "a string index lies past",
       {"DIMM_A1 (Samsung, 12345678)"},
       0,
       -1,
       "maps no"},
      {"a structure running past the table",
       pastTable,
       0,
       0,
       "runs past the table",
       {},
       0,
       -1,
       "lists no modules"},
      {"a loop of zero-length structures",
       zeroLength,
       0,
       1,
       "shorter than its header",
       {"DIMM_A1 (Samsung, M378A1K43CB2-CTD, 12345678)"},
       0,
       -1,
       "maps no"},
      {"interleaved", interleaved, 0, 2, "", {}, 1 << 20, -1, "interleaved"},
      {"overlapping, and a range of no device",
       overlapping,
       0,
       2,
       "names no memory device",
       {},
       1 << 20,
       -1,
       "the ranges of 2 modules"},
      {"no structures at all",
       Bytes(3, 0xFF),
       0,
       0,
       "ends inside a structure's header",
       {},
       0,
       -1,
       "lists no modules"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ModuleInventory inventory = ParseSmbiosModules(c.table, c.declared);
    EXPECT_EQ(inventory.source, "smbios");
    ASSERT_EQ(inventory.modules.size(), c.modules);
    if (*c.note == 0) {
      EXPECT_EQ(inventory.note, "");
    } else {
      EXPECT_NE(inventory.note.find(c.note), std::string::npos) << inventory.note;
    }
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(ModuleName(inventory.modules[i]), c.names[i]);
    }
    const auto at = ModuleAt(inventory, c.physical);
    EXPECT_EQ(at ? static_cast<std::int64_t>(*at) : -1, c.moduleAt);
    if (!at) {
      EXPECT_NE(NoModuleReason(inventory, c.physical).find(c.noModule), std::string::npos)
          << NoModuleReason(inventory, c.physical);
    }
  }

  // Every field of a whole device, the halves' edges, and an address past them.
  const ModuleInventory halves = ParseSmbiosModules(twoHalves, twoHalves.size());
  const MemoryModule& a = halves.modules[0];
  EXPECT_EQ(a.locator, "DIMM_A1");
  EXPECT_EQ(a.bank, "P0 CHANNEL A");
  EXPECT_EQ(a.sizeMb, 8192u);
  EXPECT_EQ(a.type, "DDR4");
  EXPECT_EQ(a.speedMts, 3200u);
  EXPECT_EQ(a.configuredSpeedMts, 2933u);
  EXPECT_EQ(a.rank, 2u);
  EXPECT_EQ(a.configuredVoltageMv, 1200u);
  EXPECT_EQ(halves.modules[1].serialNumber, "");
  EXPECT_EQ(ModuleAt(halves, (std::uint64_t{8} << 30) - 1), 0u);
  EXPECT_EQ(ModuleAt(halves, std::uint64_t{8} << 30), 1u);
  EXPECT_FALSE(ModuleAt(halves, std::uint64_t{16} << 30));
  EXPECT_NE(NoModuleReason(halves, std::uint64_t{16} << 30)
                .find("no module's mapped range holds 0x400000000"),
            std::string::npos);
}

TEST(SmbiosModules, ManyDevicesAndDamageAreReadQuickly) {
  std::vector<Bytes> parts;
  for (std::uint16_t i = 0; i < 4096; ++i) {
    parts.push_back(Device(i, 16384, "DIMM_" + std::to_string(i)));
    parts.push_back(Range(i, std::uint32_t{i} << 20, (std::uint32_t{i} << 20) + 0xFFFFF));
  }
  parts.push_back(kEnd);
  const Bytes many = Join(parts);
  // The largest table of the smallest structures, without an end, and one structure
  // whose strings never end.
  Bytes noEnd;
  while (noEnd.size() + 6 <= kMaxTableBytes) noEnd.insert(noEnd.end(), {1, 4, 0, 0, 0, 0});
  Bytes noNul(kMaxTableBytes, 'x');
  noNul[0] = 17;
  noNul[1] = 0x5C;
  const auto started = std::chrono::steady_clock::now();
  const ModuleInventory inventory = ParseSmbiosModules(many);
  EXPECT_EQ(ParseSmbiosModules(noEnd).modules.size(), 0u);
  EXPECT_NE(ParseSmbiosModules(noNul).note.find("run past the table"), std::string::npos);
  const auto spent = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(inventory.modules.size(), 4096u);
  EXPECT_EQ(inventory.note, "");
  EXPECT_EQ(inventory.modules[4095].locator, "DIMM_4095");
  EXPECT_EQ(ModuleAt(inventory, (std::uint64_t{4095} << 30) + 7), 4095u);
  std::printf(
      "[ figures  ] 4,096 devices and two damaged tables of %zu bytes parsed in %lld ms\n",
      kMaxTableBytes,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count()));
}

}  // namespace
}  // namespace modules
