#include <span>

#include "modules/read_modules.h"
#include "modules/smbios_modules.h"
#include "platform/firmware_table.h"

namespace modules {

// The raw table's header: calling method, major and minor version, DMI revision (a byte
// each) and the table's length (a double word); the table follows.
constexpr std::size_t kRawHeaderBytes = 8;

ModuleInventory ReadMemoryModules() {
  std::vector<std::uint8_t> raw;
  std::string error;
  ModuleInventory none;
  if (!platform::ReadRawSmbios(raw, kRawHeaderBytes + kMaxTableBytes, error)) {
    none.note = error;
    return none;
  }
  if (raw.size() < kRawHeaderBytes) {
    none.note = "the SMBIOS table is shorter than its header";
    return none;
  }
  const std::size_t length = static_cast<std::size_t>(raw[4]) | std::size_t{raw[5]} << 8 |
                             std::size_t{raw[6]} << 16 | std::size_t{raw[7]} << 24;
  // The header's length bounds the table: beyond the bytes there are, it is cut short.
  return ParseSmbiosModules(std::span<const std::uint8_t>(raw).subspan(kRawHeaderBytes), length);
}

}  // namespace modules
