#include "shell/module_dialog.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "resources/dialog_init_data.h"
#include "resources/dialog_needs.h"
#include "resources/dialog_template.h"
#include "shell/framework/dialog_init.h"
#include "shell/language_module.h"

namespace {

// A language module's template that is whole and one the program can drive, copied to
// four-byte aligned memory so the system finds its items where the walk found them (a
// module may place its resources anywhere); empty when the module has no such template.
class ModuleTemplate {
 public:
  explicit ModuleTemplate(int templateId) {
    const ModuleResources* module = LanguageResources();
    if (!module) return;
    const ResourceBytes bytes =
        module->Find(resource_type::kDialog, static_cast<std::uint16_t>(templateId));
    if (bytes.empty()) return;
    const std::size_t size = bytes.size();
    m_words.resize((size + 3) / 4);
    std::memcpy(m_words.data(), bytes.data(), size);
    const std::optional<DialogLayout> layout =
        ReadDialogTemplate(reinterpret_cast<const std::uint8_t*>(m_words.data()), size);
    if (!layout || !ProgramCanDrive(templateId, *layout)) m_words.clear();
  }

  const DLGTEMPLATE* Get() const {
    return m_words.empty() ? nullptr : reinterpret_cast<const DLGTEMPLATE*>(m_words.data());
  }

 private:
  std::vector<std::uint32_t> m_words;
};

}  // namespace

HWND CreateModuleDialog(CDialog& dialog, HINSTANCE resources, int templateId, HWND parent) {
  const ModuleTemplate fromModule(templateId);
  if (fromModule.Get()) {
    if (HWND window = dialog.CreateIndirect(resources, fromModule.Get(), parent)) return window;
  }
  return dialog.Create(GetModuleHandleA(nullptr), templateId, parent);
}

INT_PTR ShowModuleDialog(CDialog& dialog, HINSTANCE resources, int templateId, HWND owner) {
  const ModuleTemplate fromModule(templateId);
  if (fromModule.Get()) {
    const INT_PTR result = dialog.DoModalIndirect(resources, fromModule.Get(), owner);
    if (result != -1) return result;
  }
  return dialog.DoModal(GetModuleHandleA(nullptr), templateId, owner);
}

bool ExecuteModuleDlgInit(HWND dialog, int id) {
  const HMODULE program = GetModuleHandleA(nullptr);
  if (const ModuleResources* module = LanguageResources()) {
    const ResourceBytes bytes =
        module->Find(resource_type::kDialogInit, static_cast<std::uint16_t>(id));
    // The program takes a list's selection by its place: an entry lost or added would
    // leave nothing to select or select the wrong thing.
    const auto counts = CountListEntries(bytes);
    if (counts && counts == CountListEntries(DlgInitResource(program, id))) {
      return ExecuteDlgInit(bytes, dialog);
    }
  }
  return ExecuteDlgInit(program, dialog, id);
}
