/*
 * Tallies a run's records by module: ModuleOfRecord names one module per record, Add counts it or
 * keeps why none is named, and module and Reason answer for the records added so far.
 */
#include "modules/module_blame.h"

namespace modules {

std::optional<std::size_t> ModuleOfRecord(const ModuleInventory& inventory,
                                          const LocatedError& record) {
  const MemTestBuffer suspect = record.error.suspect;
  std::optional<std::size_t> found;
  for (const auto& [buffer, physical] : {std::pair{MemTestBuffer::A, record.physicalA},
                                         std::pair{MemTestBuffer::B, record.physicalB}}) {
    // With an unknown suspect both words must have addresses in the same module; a known suspect
    // checks its own word only.
    if (suspect != MemTestBuffer::Unknown && suspect != buffer) continue;
    if (!physical) return std::nullopt;
    const std::optional<std::size_t> module = ModuleAt(inventory, *physical);
    if (!module || (found && *found != *module)) return std::nullopt;
    found = module;
  }
  return found;
}

void ModuleBlame::Add(const ModuleInventory& inventory, const LocatedError& record) {
  ++m_records;
  if (!record.physicalA && !record.physicalB) {
    ++m_unlocated;
    return;
  }
  if (const std::optional<std::size_t> module = ModuleOfRecord(inventory, record)) {
    ++m_byModule[*module];
    return;
  }
  // Only the first unnamed record's reason is kept; later ones are counted but leave it unchanged.
  if (!m_unnamed.empty()) return;
  for (const auto& physical : {record.physicalA, record.physicalB}) {
    if (physical && !ModuleAt(inventory, *physical)) {
      m_unnamed = NoModuleReason(inventory, *physical);
      return;
    }
  }
  m_unnamed = "the two words of a record, either of which may be the bad one, lie in two modules";
}

std::optional<std::size_t> ModuleBlame::module() const {
  // Records 3 in module 1 and 1 unlocated name none: every record must be located and agree.
  if (m_byModule.size() != 1 || m_unlocated != 0 || !m_unnamed.empty()) return std::nullopt;
  return m_byModule.begin()->first;
}

std::string ModuleBlame::Reason(const ModuleInventory& inventory) const {
  if (m_records == 0 || module()) return {};
  if (inventory.source == "none") return "the modules are not known: " + inventory.note;
  // Only when no record had an address; a mix falls through to the later reasons.
  if (m_unlocated == m_records) {
    return "the system tells no address of the failing words (Windows tells no program, Linux "
           "root alone), so no range tells the modules apart";
  }
  if (!m_unnamed.empty()) return m_unnamed;
  if (m_byModule.size() > 1)
    return "the errors lie in " + std::to_string(m_byModule.size()) + " modules";
  return "the system told the addresses of some errors only";
}

}  // namespace modules
