#include <windows.h>

#include "platform/firmware_table.h"

namespace platform {

bool ReadRawSmbios(std::vector<std::uint8_t>& bytes, std::size_t limit, std::string& error) {
  // 'RSMB', as the system's headers spell the provider's signature.
  constexpr DWORD kProvider = 0x52534D42;
  bytes.clear();
  const UINT size = GetSystemFirmwareTable(kProvider, 0, nullptr, 0);
  if (size == 0) {
    error = "the system gives no SMBIOS table (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (size > limit) {
    error = "the SMBIOS table is larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  bytes.resize(size);
  const UINT got = GetSystemFirmwareTable(kProvider, 0, bytes.data(), size);
  // The table cannot grow while the system runs; a different size is no table to trust.
  if (got != size) {
    error = "the SMBIOS table could not be read (error " + std::to_string(GetLastError()) + ")";
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace platform
