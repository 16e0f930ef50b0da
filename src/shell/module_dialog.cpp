#include "shell/module_dialog.h"

#include <cstdint>

#include "language/language_module.h"
#include "shell/framework/dialog_init.h"

namespace {

AlignedResource ModuleTemplate(int templateId) {
  const LanguageModule* module = CurrentLanguageModule();
  return module ? module->DialogTemplate(static_cast<std::uint16_t>(templateId))
                : AlignedResource();
}

const DLGTEMPLATE* AsTemplate(const AlignedResource& resource) {
  return static_cast<const DLGTEMPLATE*>(resource.Data());
}

}  // namespace

HWND CreateModuleDialog(CDialog& dialog, int templateId, HWND parent) {
  const HINSTANCE program = GetModuleHandleA(nullptr);
  const AlignedResource fromModule = ModuleTemplate(templateId);
  if (!fromModule.Empty()) {
    if (HWND window = dialog.CreateIndirect(program, AsTemplate(fromModule), parent)) {
      return window;
    }
  }
  return dialog.Create(program, templateId, parent);
}

INT_PTR ShowModuleDialog(CDialog& dialog, int templateId, HWND owner) {
  const HINSTANCE program = GetModuleHandleA(nullptr);
  const AlignedResource fromModule = ModuleTemplate(templateId);
  if (!fromModule.Empty()) {
    const INT_PTR result = dialog.DoModalIndirect(program, AsTemplate(fromModule), owner);
    if (result != -1) return result;
  }
  return dialog.DoModal(program, templateId, owner);
}

bool ExecuteModuleDlgInit(HWND dialog, int id) {
  const HMODULE program = GetModuleHandleA(nullptr);
  if (const LanguageModule* module = CurrentLanguageModule()) {
    const ResourceBytes bytes =
        module->ListEntries(static_cast<std::uint16_t>(id), DlgInitResource(program, id));
    if (!bytes.empty()) return ExecuteDlgInit(bytes, dialog);
  }
  return ExecuteDlgInit(program, dialog, id);
}
