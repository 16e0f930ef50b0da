#pragma once
// The memory modules of an SMBIOS structure table, as the firmware gives it to the system
// (Linux: /sys/firmware/dmi/tables/DMI; Windows: the 'RSMB' firmware table). The table
// is outside input: every structure's length, every string index and every handle is
// checked against the bytes there are. A damaged table gives the modules that could be
// read whole, and a note of the damage; nothing in it can make the walk run past its
// bytes or loop, and the walk is linear in the table's size.
//
// Threadsafety: pure functions, any thread.

#include <cstddef>
#include <cstdint>
#include <span>

#include "modules/memory_modules.h"

namespace modules {

// The largest table read: far above what any firmware lists (4,096 modules take some
// 600 KB), and small enough to read at the start without a delay.
inline constexpr std::size_t kMaxTableBytes = std::size_t{4} << 20;

// The populated memory devices (type 17) of `table`, with the address ranges mapped to
// each (type 20). `declaredBytes`, when not 0, is the table's length as its entry point
// says: a table shorter than that is noted as cut short, and bytes beyond it are not read.
ModuleInventory ParseSmbiosModules(std::span<const std::uint8_t> table,
                                   std::size_t declaredBytes = 0);

// The table's length as a 2.x SMBIOS entry point ("_SM_") declares it: the word at 0x16.
// 0 for any other: a 3.x entry point gives only an upper bound, and the table ends with
// its end-of-table structure.
std::size_t DeclaredTableBytes(std::span<const std::uint8_t> entryPoint);

}  // namespace modules
