/*
 * Locates resources inside a module file held in memory without loading it. The constructor checks
 * the headers and records where the section table and the resource directory lie. Find then walks
 * the directory's type, name and language levels through Entry, mapping each address to file bytes
 * with FileRange. Every read goes through Read, and each offset is checked against the file or the
 * directory first. When a header check fails, the directory stays empty and Find gives nothing.
 */
#include "language/module_resources.h"

#include <utility>

namespace {

constexpr std::uint16_t kDosSignature = 0x5A4D;     // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kNewHeaderOffset = 0x3C;
constexpr std::size_t kFileHeaderSize = 4 + 20;  // signature and file header
constexpr std::uint16_t kPe32 = 0x10B;
constexpr std::uint16_t kPe32Plus = 0x20B;
constexpr std::size_t kResourceDirectoryIndex = 2;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::uint32_t kSubdirectory = 0x80000000;
constexpr std::uint32_t kNamed = 0x80000000;

}  // namespace

ModuleResources::ModuleResources(std::vector<std::uint8_t> file) : m_file(std::move(file)) {
  const std::size_t size = m_file.size();
  if (size < kDosHeaderSize || Read(0, 2) != kDosSignature) return;
  const std::size_t header = Read(kNewHeaderOffset, 4);
  // The new header's offset is compared with the size before the subtraction, so neither can wrap.
  // The signature and the 20-byte file header must fit after it.
  if (header > size || size - header < kFileHeaderSize || Read(header, 4) != kPeSignature) return;
  const std::size_t sections = Read(header + 6, 2);
  const std::size_t optionalSize = Read(header + 20, 2);
  const std::size_t optional = header + kFileHeaderSize;
  // The optional header must fit in the file and hold at least its 2-byte magic.
  if (size - optional < optionalSize || optionalSize < 2) return;
  // Where the count of data directories and the directories themselves lie differs
  // between the 32-bit and the 64-bit header.
  std::size_t countAt = 0;
  std::size_t directoriesAt = 0;
  switch (Read(optional, 2)) {
    case kPe32:
      countAt = 92;
      directoriesAt = 96;
      break;
    case kPe32Plus:
      countAt = 108;
      directoriesAt = 112;
      break;
    default:
      return;
  }
  const std::size_t resourceAt = directoriesAt + kResourceDirectoryIndex * 8;
  // The resource table is the third directory, 8 bytes of address and size. The header must reach
  // it, and the directory count must include it.
  if (optionalSize < resourceAt + 8 || Read(optional + countAt, 4) <= kResourceDirectoryIndex) {
    return;
  }
  m_sectionTable = optional + optionalSize;
  // Dividing rather than multiplying keeps a huge section count from overflowing this check.
  if (sections > (size - m_sectionTable) / kSectionHeaderSize) return;
  m_sections = sections;
  const Range directory =
      FileRange(Read(optional + resourceAt, 4), Read(optional + resourceAt + 4, 4));
  if (directory.size >= kDirectoryHeaderSize) m_directory = directory;
}

ResourceBytes ModuleResources::Find(std::uint16_t type, std::uint16_t id) const {
  if (m_directory.size == 0) return {};
  // Three levels, always: type, name, language; the first two lead to directories and
  // the last to a data entry, so no walk can go round in circles.
  std::uint32_t names = 0;
  std::uint32_t languages = 0;
  std::uint32_t data = 0;
  if (!Entry(0, type, false, names) || !(names & kSubdirectory)) return {};
  if (!Entry(names & ~kSubdirectory, id, false, languages) || !(languages & kSubdirectory)) {
    return {};
  }
  if (!Entry(languages & ~kSubdirectory, 0, true, data) || (data & kSubdirectory)) return {};
  // The directory is at least 16 bytes long, so this cannot wrap. A data entry's address and size
  // are its first two double words.
  if (data > m_directory.size - kDataEntrySize) return {};
  const std::size_t entry = m_directory.offset + data;
  const Range bytes = FileRange(Read(entry, 4), Read(entry + 4, 4));
  return ResourceBytes(m_file).subspan(bytes.offset, bytes.size);
}

ModuleResources::Range ModuleResources::FileRange(std::uint32_t address, std::uint32_t size) const {
  for (std::size_t i = 0; i < m_sections; ++i) {
    const std::size_t section = m_sectionTable + i * kSectionHeaderSize;
    const std::uint64_t start = Read(section + 12, 4);
    const std::uint64_t rawSize = Read(section + 16, 4);
    const std::uint64_t rawOffset = Read(section + 20, 4);
    // Only what the file holds counts: a section whose data is cut short, or lies beyond
    // the file's end, holds nothing here.
    if (address < start || address - start >= rawSize) continue;
    // The first section holding the address decides the result; a failed check here does not go on
    // to try later sections.
    if (rawOffset + rawSize > m_file.size()) return {};
    const std::uint64_t within = address - start;
    if (size > rawSize - within) return {};
    return {static_cast<std::size_t>(rawOffset + within), size};
  }
  return {};
}

bool ModuleResources::Entry(std::size_t offset, std::uint16_t id, bool first,
                            std::uint32_t& target) const {
  if (offset > m_directory.size - kDirectoryHeaderSize) return false;
  const std::size_t at = m_directory.offset + offset;
  const std::size_t named = Read(at + 12, 2);
  const std::size_t count = named + Read(at + 14, 2);
  if (count > (m_directory.size - offset - kDirectoryHeaderSize) / kDirectoryEntrySize) {
    return false;
  }
  const std::size_t entries = at + kDirectoryHeaderSize;
  if (first) {
    // At the language level, the first entry is taken whatever its language.
    if (count == 0) return false;
    target = Read(entries + 4, 4);
    return true;
  }
  // Named entries come before numbered ones, so the search starts after them.
  for (std::size_t i = named; i < count; ++i) {
    const std::uint32_t name = Read(entries + i * kDirectoryEntrySize, 4);
    if (name & kNamed || name != id) continue;
    target = Read(entries + i * kDirectoryEntrySize + 4, 4);
    return true;
  }
  return false;
}

// Little-endian, at any alignment; callers have checked that the bytes lie in the file.
std::uint32_t ModuleResources::Read(std::size_t offset, std::size_t width) const {
  std::uint32_t value = 0;
  // Reading from the highest byte down makes the value little-endian: bytes 4D 5A give 0x5A4D.
  for (std::size_t i = width; i-- > 0;) value = value << 8 | m_file[offset + i];
  return value;
}
