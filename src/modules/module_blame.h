#pragma once
// Which module a run's errors lie in, from the physical addresses of their words and the
// ranges the firmware maps to each module. A module is named only when every record's
// words lie in that one module's ranges; a record whose address is unknown, lies in no
// single module's range, or in another module's, names none, and the reason is kept.
//
// Threadsafety: the companion's main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "diagnosis/error_diagnosis.h"
#include "modules/memory_modules.h"

namespace modules {

// The one module that holds the record's suspect words (both, when the suspect is
// unknown); nothing when a word's address is unknown or names no one module.
std::optional<std::size_t> ModuleOfRecord(const ModuleInventory& inventory,
                                          const LocatedError& record);

class ModuleBlame {
 public:
  void Add(const ModuleInventory& inventory, const LocatedError& record);

  // The module all the records lie in; nothing without records or when they do not.
  std::optional<std::size_t> module() const;
  // Why no module is named, for a run with records: "" when one is.
  std::string Reason(const ModuleInventory& inventory) const;

 private:
  std::uint64_t m_records = 0;
  std::uint64_t m_unlocated = 0;  // records without a physical address
  std::map<std::size_t, std::uint64_t> m_byModule;
  std::string m_unnamed;  // why the first record that names none does not
};

}  // namespace modules
