#pragma once
// SMBIOS tables made for the tests: memory devices (type 17) of the 3.3 layout, the
// address ranges mapped to them (type 20), and the end of the table.

#include <cstdint>
#include <string>
#include <vector>

namespace test_support::smbios {

using Bytes = std::vector<std::uint8_t>;

inline void Put(Bytes& bytes, std::size_t offset, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> 8 * i);
}

// A structure: its formatted area, then its strings and the set's closing NUL.
inline Bytes Structure(Bytes formatted, const std::vector<std::string>& strings) {
  for (const std::string& text : strings) {
    formatted.insert(formatted.end(), text.begin(), text.end());
    formatted.push_back(0);
  }
  if (strings.empty()) formatted.push_back(0);
  formatted.push_back(0);
  return formatted;
}

// A populated DDR4 device of the 3.3 layout, strings 1 .. 5: locator, bank, maker,
// serial, part number; serial 0 for none.
inline Bytes Device(std::uint16_t handle, std::uint16_t sizeMb, const std::string& locator,
                    std::uint8_t serial = 4) {
  Bytes bytes(0x5C, 0);
  bytes[0] = 17;
  bytes[1] = 0x5C;
  Put(bytes, 2, handle, 2);
  Put(bytes, 0x0C, sizeMb, 2);
  bytes[0x10] = 1;
  bytes[0x11] = 2;
  bytes[0x12] = 0x1A;
  Put(bytes, 0x15, 3200, 2);
  bytes[0x17] = 3;
  bytes[0x18] = serial;
  bytes[0x1A] = 5;
  bytes[0x1B] = 2;
  Put(bytes, 0x20, 2933, 2);
  Put(bytes, 0x26, 1200, 2);
  return Structure(bytes, {locator, "P0 CHANNEL A", "Samsung", "12345678  ", "M378A1K43CB2-CTD"});
}

// A range of `first` .. `last` KB mapped to the device `handle`.
inline Bytes Range(std::uint16_t handle, std::uint32_t firstKb, std::uint32_t lastKb,
                   std::uint8_t interleave = 0) {
  Bytes bytes(0x23 + 2, 0);  // no strings: the two NULs that end the structure
  bytes[0] = 20;
  bytes[1] = 0x23;
  Put(bytes, 4, firstKb, 4);
  Put(bytes, 8, lastKb, 4);
  Put(bytes, 0x0C, handle, 2);
  bytes[0x11] = interleave;
  bytes[0x12] = interleave == 0 ? 0 : 2;
  return bytes;
}

inline Bytes Join(const std::vector<Bytes>& parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

inline const Bytes kEnd = Structure({127, 4, 0xFF, 0xFE}, {});

}  // namespace test_support::smbios
