#pragma once
// The memory modules the firmware lists (SMBIOS memory devices), as a technician replaces
// them: the slot printed on the board, the maker, part and serial numbers, and the
// physical address ranges each one answers, where the firmware maps them to one device.
//
// Threadsafety: plain values; ModuleAt is a pure function, any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modules {

// Physical addresses first .. last, both included.
struct AddressRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool interleaved = false;  // shared with other devices: names none of them alone
};

struct MemoryModule {
  std::string locator;                   // the slot: "DIMM_A2"
  std::string bank;                      // the bank locator: "P0 CHANNEL A"; may be empty
  std::uint64_t sizeMb = 0;              // 0 when the firmware does not tell
  std::string type;                      // "DDR4", "DDR5", ...; "unknown"
  std::uint32_t speedMts = 0;            // rated, in MT/s; 0 unknown
  std::uint32_t configuredSpeedMts = 0;  // as set up; 0 unknown
  std::string manufacturer;
  std::string partNumber;
  std::string serialNumber;
  std::uint32_t rank = 0;                 // 0 unknown
  std::uint32_t configuredVoltageMv = 0;  // 0 unknown
  std::vector<AddressRange> ranges;       // from the mapped address structures
};

struct ModuleInventory {
  std::string source = "none";  // "smbios" or "none"
  std::string note;             // with no source: why; with one: what was damaged, if anything
  std::vector<MemoryModule> modules;  // the populated devices, in the table's order
};

// "DIMM_A2 (Samsung, M378A1K43CB2-CTD, 12345678)": the slot, and what tells the module
// apart, those the firmware gives; texts shown escaped as the system's other labels are.
std::string ModuleName(const MemoryModule& module);

// The one module whose mapped ranges hold `physical`. Nothing when no range holds it,
// when ranges of two modules do (they overlap: interleaved channels), or when the range
// that holds it is interleaved.
std::optional<std::size_t> ModuleAt(const ModuleInventory& inventory, std::uint64_t physical);

// Why no module can be named for a physical address: "no module's mapped range holds
// 0x1234", "interleaved", or that the firmware maps no range at all.
std::string NoModuleReason(const ModuleInventory& inventory, std::uint64_t physical);

}  // namespace modules
