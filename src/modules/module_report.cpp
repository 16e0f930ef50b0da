/*
 * Renders the module inventory as a JSON array for the record and as one summary line for the
 * result text, joining each module to the system's per-DIMM error counts through DimmOf.
 */
#include "modules/module_report.h"

#include "diagnosis/error_diagnosis.h"
#include "json/json_object.h"
#include "record/record_text.h"

namespace modules {
namespace {

// Each range becomes an object with its first and last addresses in hex and its interleaved flag,
// in the module's order.
JsonValue RangesJson(const MemoryModule& module) {
  JsonValue list = JsonArray();
  for (const AddressRange& range : module.ranges) {
    list.items.push_back(JsonObject()
                             .Add("first", HexAddress(range.first))
                             .Add("last", HexAddress(range.last))
                             .AddBool("interleaved", range.interleaved)
                             .Value());
  }
  return list;
}

}  // namespace

const reports::DimmErrors* DimmOf(const MemoryModule& module,
                                  const reports::HardwareTally& hardware) {
  // A module with no slot name matches no DIMM, even one the system labels with empty text.
  if (module.locator.empty()) return nullptr;
  for (const reports::DimmErrors& dimm : hardware.byDimm) {
    // The first DIMM whose label equals the slot exactly, case included, wins.
    if (dimm.label == module.locator) return &dimm;
  }
  return nullptr;
}

JsonValue ModulesJson(const ModuleInventory& inventory, const reports::HardwareTally& hardware) {
  JsonValue list = JsonArray();
  for (const MemoryModule& module : inventory.modules) {
    JsonObject object;
    object.Add("slot", module.locator)
        .Add("bank", module.bank)
        .Add("sizeMb", module.sizeMb)
        .Add("type", module.type)
        .Add("speedMts", module.speedMts)
        .Add("configuredSpeedMts", module.configuredSpeedMts)
        .Add("manufacturer", module.manufacturer)
        .Add("partNumber", module.partNumber)
        .Add("serialNumber", module.serialNumber)
        .Add("rank", module.rank)
        .Add("configuredVoltageMv", module.configuredVoltageMv)
        .Add("ranges", RangesJson(module));
    // Counts appear only for a matched module, so their absence means no match rather than zero
    // errors.
    if (const reports::DimmErrors* dimm = DimmOf(module, hardware)) {
      object.Add("systemCorrected", dimm->corrected).Add("systemUncorrected", dimm->uncorrected);
    }
    list.items.push_back(std::move(object).Value());
  }
  return list;
}

std::string ModulesSummary(const ModuleInventory& inventory,
                           const reports::HardwareTally& hardware) {
  if (inventory.source == "none") return "Modules: none can be read (" + inventory.note + ")\n";
  std::string text = "Modules (" + inventory.source + "):";
  if (inventory.modules.empty()) text += " none populated";
  for (const MemoryModule& module : inventory.modules) {
    // The first module follows the colon after a space, later ones a comma: "Modules (smbios): A,
    // B".
    text += (text.back() == ':' ? " " : ", ") + ModuleName(module);
    if (module.sizeMb != 0) text += " " + std::to_string(module.sizeMb) + " MB";
    text += " " + module.type;
    if (module.speedMts != 0) text += " " + std::to_string(module.speedMts) + " MT/s";
    if (const reports::DimmErrors* dimm = DimmOf(module, hardware)) {
      text += " [system: " + CountText(dimm->corrected) + " corrected, " +
              CountText(dimm->uncorrected) + " uncorrected]";
    }
  }
  // Kept even when modules were read, since a walk stopped at a broken structure loses those after
  // it.
  if (!inventory.note.empty()) text += "; damaged table: " + inventory.note;
  return text + "\n";
}

}  // namespace modules
