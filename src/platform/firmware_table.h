#pragma once
// The firmware's raw SMBIOS table as Windows hands it on (GetSystemFirmwareTable with the
// 'RSMB' provider): a small header (the SMBIOS version, the table's length) and the
// structure table itself. What the table says is read above this layer
// (modules/smbios_modules.h).
//
// Threadsafety: any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The whole 'RSMB' table, at most `limit` bytes, into `bytes`. False, with the system's
// reason in `error`, when there is none or it is larger.
bool ReadRawSmbios(std::vector<std::uint8_t>& bytes, std::size_t limit, std::string& error);

}  // namespace platform
