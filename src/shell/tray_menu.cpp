#include "shell/tray_menu.h"

#include <cstdint>
#include <string>

#include "diag/text.h"
#include "language/language_module.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"

namespace {

// The module's menu; null when it hands out none.
HMENU LoadModuleMenu(UINT id) {
  const LanguageModule* module = CurrentLanguageModule();
  if (!module) return nullptr;
  const AlignedResource menu = module->TrayMenu(static_cast<std::uint16_t>(id));
  return menu.Empty() ? nullptr : LoadMenuIndirectA(menu.Data());
}

void Gray(HMENU menu, UINT command) {
  EnableMenuItem(menu, command, MF_BYCOMMAND | MF_GRAYED);
}

}  // namespace

HMENU LoadTrayMenu(UINT id) {
  if (HMENU menu = LoadModuleMenu(id)) return menu;
  return LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
}

void PrepareTrayMenu(HMENU popup, const TrayMenuState& state) {
  if (!IsMenu(popup)) return;
  const std::string startStop =
      ResolveText(TextId(state.running ? string_id::kStop : string_id::kStart));
  ModifyMenuA(popup, ID_START_STOP, MF_BYCOMMAND | MF_STRING, ID_START_STOP, startStop.c_str());
  if (!state.running) {
    if (state.logWritten) {
      const std::string viewLog = ResolveText(TextId(string_id::kViewLog));
      InsertMenuA(popup, ID_APP_ABOUT, MF_BYCOMMAND | MF_STRING, ID_VIEW_LOG, viewLog.c_str());
    }
  } else {
    Gray(popup, ID_APP_EXIT);
  }
  if (state.modalOpen) {
    Gray(popup, ID_APP_ABOUT);
    Gray(popup, ID_START_STOP);
  }
}
