#include "modules/smbios_modules.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace modules {
namespace {

constexpr std::uint8_t kMemoryDevice = 17;
constexpr std::uint8_t kDeviceMappedAddress = 20;
constexpr std::uint8_t kEndOfTable = 127;
constexpr std::size_t kHeaderBytes = 4;

// One structure: its formatted area and its strings, both within the table.
struct Structure {
  std::span<const std::uint8_t> formatted;
  std::vector<std::string_view> strings;
};

// Little-endian fields of a formatted area; 0 for a field the structure is too short for,
// as for a field an older version of the structure does not have.
std::uint64_t Field(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
  if (offset + size > bytes.size()) return 0;
  std::uint64_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[offset + i];
  return value;
}

// White space at either end is padding, not part of a name.
std::string Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

const char* MemoryTypeName(std::uint64_t type) {
  switch (type) {
    case 0x12:
      return "DDR";
    case 0x13:
      return "DDR2";
    case 0x14:
      return "DDR2 FB-DIMM";
    case 0x18:
      return "DDR3";
    case 0x19:
      return "FBD2";
    case 0x1A:
      return "DDR4";
    case 0x1B:
      return "LPDDR";
    case 0x1C:
      return "LPDDR2";
    case 0x1D:
      return "LPDDR3";
    case 0x1E:
      return "LPDDR4";
    case 0x1F:
      return "logical non-volatile device";
    case 0x20:
      return "HBM";
    case 0x21:
      return "HBM2";
    case 0x22:
      return "DDR5";
    case 0x23:
      return "LPDDR5";
    case 0x24:
      return "HBM3";
    case 0x03:
      return "DRAM";
    case 0x0F:
      return "SDRAM";
    case 0x01:
      return "other";
    default:
      return "unknown";
  }
}

class TableWalk {
 public:
  TableWalk(std::span<const std::uint8_t> table, std::size_t declaredBytes) : m_table(table) {
    if (declaredBytes != 0 && table.size() < declaredBytes) {
      Note("the table is cut short (" + std::to_string(table.size()) + " of " +
           std::to_string(declaredBytes) + " bytes)");
    } else if (declaredBytes != 0) {
      m_table = table.first(declaredBytes);
    }
  }

  ModuleInventory Walk();

 private:
  // The structure at `offset` and where the next one begins. False, with a note, when it
  // does not lie whole within the table.
  bool Next(std::size_t& offset, Structure& structure);
  // The structure's string `index` (from 1; 0 is none), trimmed. Empty, with a note, when
  // the index lies past its strings.
  std::string StringAt(const Structure& structure, std::size_t offset);
  void AddDevice(const Structure& structure);
  void AddRange(const Structure& structure);
  void LinkRanges();
  void Note(const std::string& note) {
    if (m_notes.insert(note).second) m_note += (m_note.empty() ? "" : "; ") + note;
  }

  std::span<const std::uint8_t> m_table;
  ModuleInventory m_inventory;
  std::map<std::uint64_t, std::size_t> m_deviceByHandle;         // populated devices only
  std::set<std::uint64_t> m_handles;                             // of every memory device
  std::vector<std::pair<std::uint64_t, AddressRange>> m_ranges;  // device handle, range
  std::set<std::string> m_notes;
  std::string m_note;
};

bool TableWalk::Next(std::size_t& offset, Structure& structure) {
  const std::size_t left = m_table.size() - offset;
  if (left < kHeaderBytes) {
    Note("the table ends inside a structure's header");
    return false;
  }
  const std::size_t length = m_table[offset + 1];
  if (length < kHeaderBytes) {
    // A length below its own header would never move the walk on.
    Note("a structure at byte " + std::to_string(offset) + " is shorter than its header");
    return false;
  }
  if (length > left) {
    Note("a structure at byte " + std::to_string(offset) + " runs past the table");
    return false;
  }
  structure.formatted = m_table.subspan(offset, length);
  structure.strings.clear();
  // The strings follow, each ended by a NUL, the set by a second NUL (two NULs for none).
  std::size_t at = offset + length;
  const std::size_t end = m_table.size();
  if (at + 1 < end && m_table[at] == 0 && m_table[at + 1] == 0) {
    offset = at + 2;
    return true;
  }
  while (at < end) {
    std::size_t stop = at;
    while (stop < end && m_table[stop] != 0) ++stop;
    if (stop == end) break;
    structure.strings.emplace_back(reinterpret_cast<const char*>(m_table.data() + at), stop - at);
    at = stop + 1;
    if (at < end && m_table[at] == 0) {
      offset = at + 1;
      return true;
    }
  }
  Note("the strings of a structure at byte " + std::to_string(offset) + " run past the table");
  return false;
}

std::string TableWalk::StringAt(const Structure& structure, std::size_t offset) {
  const std::uint64_t index = Field(structure.formatted, offset, 1);
  if (index == 0) return {};
  if (index > structure.strings.size()) {
    Note("a string index lies past its structure's strings");
    return {};
  }
  return Trimmed(structure.strings[index - 1]);
}

void TableWalk::AddDevice(const Structure& structure) {
  const std::span<const std::uint8_t> bytes = structure.formatted;
  const std::uint64_t handle = Field(bytes, 2, 2);
  if (!m_handles.insert(handle).second) {
    Note("two memory devices have the handle " + std::to_string(handle));
    return;
  }
  const std::uint64_t size = Field(bytes, 0x0C, 2);
  if (size == 0) return;  // an empty slot
  MemoryModule module;
  if (size == 0x7FFF) {
    module.sizeMb = Field(bytes, 0x1C, 4) & 0x7FFFFFFF;
  } else if (size != 0xFFFF) {
    // Bit 15 set: the size is in KB.
    module.sizeMb = (size & 0x8000) != 0 ? (size & 0x7FFF) >> 10 : size;
  }
  module.locator = StringAt(structure, 0x10);
  module.bank = StringAt(structure, 0x11);
  module.type = MemoryTypeName(Field(bytes, 0x12, 1));
  // 0xFFFF: the speed is in the double word of a later version.
  const std::uint64_t speed = Field(bytes, 0x15, 2);
  module.speedMts = static_cast<std::uint32_t>(speed == 0xFFFF ? Field(bytes, 0x54, 4) : speed);
  const std::uint64_t configured = Field(bytes, 0x20, 2);
  module.configuredSpeedMts =
      static_cast<std::uint32_t>(configured == 0xFFFF ? Field(bytes, 0x58, 4) : configured);
  module.manufacturer = StringAt(structure, 0x17);
  module.serialNumber = StringAt(structure, 0x18);
  module.partNumber = StringAt(structure, 0x1A);
  module.rank = static_cast<std::uint32_t>(Field(bytes, 0x1B, 1) & 0x0F);
  module.configuredVoltageMv = static_cast<std::uint32_t>(Field(bytes, 0x26, 2));
  m_deviceByHandle.emplace(handle, m_inventory.modules.size());
  m_inventory.modules.push_back(std::move(module));
}

void TableWalk::AddRange(const Structure& structure) {
  const std::span<const std::uint8_t> bytes = structure.formatted;
  if (bytes.size() < 0x13) {
    Note("a mapped address structure is too short");
    return;
  }
  AddressRange range;
  const std::uint64_t startKb = Field(bytes, 0x04, 4), endKb = Field(bytes, 0x08, 4);
  if (startKb == 0xFFFFFFFF) {
    if (bytes.size() < 0x23) {
      Note("a mapped address structure is too short for its extended addresses");
      return;
    }
    range.first = Field(bytes, 0x13, 8);
    range.last = Field(bytes, 0x1B, 8);
  } else {
    // Kilobytes: the last address is that of the range's last byte.
    range.first = startKb << 10;
    range.last = (endKb << 10) | 0x3FF;
  }
  if (range.last < range.first) {
    Note("a mapped address range ends before it starts");
    return;
  }
  // Position 0 is "not interleaved", 0xFF "unknown"; a depth of 2 or more rows is shared.
  const std::uint64_t position = Field(bytes, 0x11, 1), depth = Field(bytes, 0x12, 1);
  range.interleaved = (position != 0 && position != 0xFF) || (depth > 1 && depth != 0xFF);
  m_ranges.emplace_back(Field(bytes, 0x0C, 2), range);
}

void TableWalk::LinkRanges() {
  for (const auto& [handle, range] : m_ranges) {
    const auto device = m_deviceByHandle.find(handle);
    if (device != m_deviceByHandle.end()) {
      m_inventory.modules[device->second].ranges.push_back(range);
    } else if (m_handles.count(handle) == 0) {
      Note("a mapped address range names no memory device");
    }
  }
}

ModuleInventory TableWalk::Walk() {
  m_inventory.source = "smbios";
  std::size_t offset = 0;
  Structure structure;
  while (offset < m_table.size() && Next(offset, structure)) {
    const std::uint8_t type = structure.formatted[0];
    if (type == kEndOfTable) break;
    if (type == kMemoryDevice) AddDevice(structure);
    if (type == kDeviceMappedAddress) AddRange(structure);
  }
  LinkRanges();
  m_inventory.note = m_note;
  return std::move(m_inventory);
}

}  // namespace

ModuleInventory ParseSmbiosModules(std::span<const std::uint8_t> table, std::size_t declaredBytes) {
  return TableWalk(table, declaredBytes).Walk();
}

std::size_t DeclaredTableBytes(std::span<const std::uint8_t> entryPoint) {
  const auto starts = [&entryPoint](std::string_view anchor) {
    return entryPoint.size() >= anchor.size() &&
           std::equal(anchor.begin(), anchor.end(), entryPoint.begin());
  };
  if (starts("_SM_") && entryPoint.size() >= 0x1F) return Field(entryPoint, 0x16, 2);
  return 0;
}

}  // namespace modules
