/*
 * Names modules and answers for a physical address: ModuleAt gives the one module whose ranges
 * hold it, and NoModuleReason tells why none can be named when ModuleAt gives nothing.
 */
#include "modules/memory_modules.h"

#include "diag/shown_text.h"
#include "diagnosis/error_diagnosis.h"

namespace modules {
namespace {

bool Holds(const AddressRange& range, std::uint64_t physical) {
  return range.first <= physical && physical <= range.last;
}

}  // namespace

std::string ModuleName(const MemoryModule& module) {
  std::string details;
  for (const std::string* part : {&module.manufacturer, &module.partNumber, &module.serialNumber}) {
    if (part->empty()) continue;
    // Only the parts the firmware gave are joined, so missing ones leave no empty commas.
    details += (details.empty() ? "" : ", ") + ShownText(*part);
  }
  const std::string slot = module.locator.empty() ? "an unnamed slot" : ShownText(module.locator);
  return details.empty() ? slot : slot + " (" + details + ")";
}

std::optional<std::size_t> ModuleAt(const ModuleInventory& inventory, std::uint64_t physical) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < inventory.modules.size(); ++i) {
    for (const AddressRange& range : inventory.modules[i].ranges) {
      if (!Holds(range, physical)) continue;
      // An interleaved range, or a second module's range holding the same address, makes the
      // answer ambiguous at once; two ranges of the same module do not.
      if (range.interleaved || (found && *found != i)) return std::nullopt;
      found = i;
    }
  }
  return found;
}

std::string NoModuleReason(const ModuleInventory& inventory, std::uint64_t physical) {
  std::size_t holding = 0, mapped = 0;
  bool interleaved = false;
  for (const MemoryModule& module : inventory.modules) {
    bool holds = false;
    for (const AddressRange& range : module.ranges) {
      ++mapped;
      if (!Holds(range, physical)) continue;
      holds = true;
      interleaved = interleaved || range.interleaved;
    }
    holding += holds ? 1 : 0;
  }
  // Counts are taken first, so these checks go from the widest cause to the narrowest: no modules,
  // no ranges, overlap, interleaving.
  if (inventory.modules.empty()) return "the firmware lists no modules";
  if (mapped == 0) return "the firmware maps no address range to a module";
  if (holding > 1) {
    return HexAddress(physical) + " lies in the ranges of " + std::to_string(holding) +
           " modules (interleaved)";
  }
  if (interleaved) return HexAddress(physical) + " lies in a range interleaved over modules";
  return "no module's mapped range holds " + HexAddress(physical);
}

}  // namespace modules
