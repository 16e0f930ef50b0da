/*
 * Reads the SMBIOS structure table and its entry point from a directory laid out as
 * /sys/firmware/dmi/tables and turns them into a module inventory. A table that cannot be read, or
 * that is not a regular file, gives an empty inventory with a note naming the path. Otherwise the
 * table is cut to kMaxTableBytes when larger and parsed with the length the entry point declares,
 * and the cut is added to the parser's note.
 */
#include "modules/sysfs_modules.h"

#include <span>
#include <string>

#include "modules/read_modules.h"
#include "modules/smbios_modules.h"
#include "platform/posix/system_file.h"

namespace modules {
namespace {

// Views the string's bytes as unsigned bytes without copying, so the span is usable only while
// `text` lives and is not changed.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

ModuleInventory ReadSysfsModules(const std::filesystem::path& root) {
  const std::string path = (root / "DMI").string();
  std::string table;
  // One byte beyond the largest table tells a table that is larger.
  switch (platform::ReadSystemFile(path, table, kMaxTableBytes + 1)) {
    case platform::SystemFileRead::Read:
      break;
    case platform::SystemFileRead::Unreadable: {
      ModuleInventory none;
      none.note = "no SMBIOS table can be read (" + path + ")";
      return none;
    }
    case platform::SystemFileRead::NotRegular: {
      ModuleInventory none;
      none.note = "the SMBIOS table is not a regular file (" + path + "): passed over";
      return none;
    }
  }
  std::string entryPoint;
  platform::ReadSystemFile((root / "smbios_entry_point").string(), entryPoint);
  // A read that returned kMaxTableBytes + 1 bytes means the file is larger than the cap. For
  // example, a 5 MiB file comes back as 4,194,305 bytes and is trimmed to 4,194,304 before it is
  // parsed.
  const bool tooLarge = table.size() > kMaxTableBytes;
  if (tooLarge) table.resize(kMaxTableBytes);
  ModuleInventory inventory =
      ParseSmbiosModules(Bytes(table), DeclaredTableBytes(Bytes(entryPoint)));
  if (tooLarge) {
    // Joined with "; " so that a note the parser already wrote is kept in front.
    inventory.note += (inventory.note.empty() ? "" : "; ") +
                      std::string("the table is larger than ") + std::to_string(kMaxTableBytes) +
                      " bytes: read that far";
  }
  return inventory;
}

ModuleInventory ReadMemoryModules() {
  return ReadSysfsModules("/sys/firmware/dmi/tables");
}

}  // namespace modules
