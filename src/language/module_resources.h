#pragma once
// The resources of a language module, read from the module file's own bytes. A module is
// a file from anywhere: the system's loaders trust the offsets, sizes and counts of its
// headers and resource directory, and read wherever they point. Here each one is checked
// against the file before anything is read through it, so a resource that does not lie
// whole within the file is simply missing.
//
// Threadsafety: none needed once constructed; lookups only read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "resources/resource_ids.h"

using ResourceBytes = std::span<const std::uint8_t>;

// The resource types the program takes from a module, by their numbers.
namespace resource_type {
inline constexpr std::uint16_t kIcon = 3;
inline constexpr std::uint16_t kMenu = 4;
inline constexpr std::uint16_t kDialog = 5;
inline constexpr std::uint16_t kString = 6;
inline constexpr std::uint16_t kIconGroup = 14;
inline constexpr std::uint16_t kDialogInit = RT_DLGINIT_TYPE;
}  // namespace resource_type

class ModuleResources {
 public:
  // Takes the whole module file. A file that is not a PE image with a resource directory
  // within it has no resources.
  explicit ModuleResources(std::vector<std::uint8_t> file);

  // The bytes of resource `id` of type `type` (both numbers), in the first language the
  // module has it in; empty when the module has none, when it is empty, or when any entry
  // on the way to it, or the data itself, does not lie within the file.
  ResourceBytes Find(std::uint16_t type, std::uint16_t id) const;

 private:
  struct Range {
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  // The file bytes of `size` bytes at relative virtual address `address`, when a section
  // holds them all in the file; empty otherwise.
  Range FileRange(std::uint32_t address, std::uint32_t size) const;
  // The entry of `id` in the directory at `offset` within the resource directory: its
  // target offset and whether it is a subdirectory; false when there is none.
  bool Entry(std::size_t offset, std::uint16_t id, bool first, std::uint32_t& target) const;
  std::uint32_t Read(std::size_t offset, std::size_t width) const;

  std::vector<std::uint8_t> m_file;
  std::size_t m_sectionTable = 0;
  std::size_t m_sections = 0;
  Range m_directory;  // the resource directory, within the file
};
