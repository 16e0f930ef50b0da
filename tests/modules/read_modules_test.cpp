// The modules as the system hands the firmware's table on: natively through files that
// stand for /sys/firmware/dmi/tables, on Windows (Wine) through the system's own table.

#include "modules/read_modules.h"

#include <gtest/gtest.h>

#ifdef _WIN32

namespace modules {
namespace {

// Whatever table the system has, it is read without damage, or said to be missing.
TEST(ReadModules, TheSystemsTableReadsWhole) {
  const ModuleInventory inventory = ReadMemoryModules();
  if (inventory.source == "none") {
    EXPECT_FALSE(inventory.note.empty());
    return;
  }
  EXPECT_EQ(inventory.source, "smbios");
  EXPECT_EQ(inventory.note, "");
  for (const MemoryModule& module : inventory.modules) EXPECT_FALSE(ModuleName(module).empty());
}

}  // namespace
}  // namespace modules

#else

#include <sys/stat.h>

#include "modules/sysfs_modules.h"
#include "support/temp_folder.h"

namespace modules {
namespace {

TEST(ReadModules, OnlyARegularTableIsRead) {
  const test_support::TempFolder folder;
  EXPECT_NE(ReadSysfsModules(folder.Path()).note.find("no SMBIOS table can be read"),
            std::string::npos);
  ASSERT_EQ(mkfifo(folder.File("DMI").c_str(), 0600), 0);
  const ModuleInventory fifo = ReadSysfsModules(folder.Path());
  EXPECT_EQ(fifo.source, "none");
  EXPECT_NE(fifo.note.find("not a regular file"), std::string::npos) << fifo.note;

  // A 2.x entry point declares 34 bytes: the device (20 bytes and its strings) and the end.
  std::remove(folder.File("DMI").c_str());
  std::string entry(0x1F, '\0');
  entry.replace(0, 4, "_SM_");
  entry[0x16] = 34;
  test_support::WriteFile(folder.File("smbios_entry_point"), entry);
  std::string table(20, '\0');
  table[0] = 17;
  table[1] = 20;
  table[0x0C] = 0;
  table[0x0D] = 0x10;  // 4096 MB
  table[0x10] = 1;
  table += std::string("DIMM 0\0\0", 8) + std::string("\x7f\x04\0\0\0\0", 6);
  test_support::WriteFile(folder.File("DMI"), table + "beyond the declared length");
  const ModuleInventory read = ReadSysfsModules(folder.Path());
  ASSERT_EQ(read.modules.size(), 1u) << read.note;
  EXPECT_EQ(read.note, "");
  EXPECT_EQ(ModuleName(read.modules[0]), "DIMM 0");
  EXPECT_EQ(read.modules[0].sizeMb, 4096u);
}

}  // namespace
}  // namespace modules

#endif
