#include "shell/tray_menu.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "diag/text.h"
#include "resources/menu_template.h"
#include "resources/resource_ids.h"
#include "run/run_strings.h"
#include "shell/language_module.h"

namespace {

constexpr std::uint32_t kViewLog = 3013;
// What PrepareTrayMenu and the panel's commands work with.
constexpr std::uint32_t kTrayCommands[] = {ID_APP_OPEN, ID_START_STOP, ID_APP_ABOUT, ID_APP_EXIT};

// The module's menu, copied to four-byte aligned memory for the same reason as a dialog
// template; null when it has none the program can use.
HMENU LoadModuleMenu(UINT id) {
  const ModuleResources* module = LanguageResources();
  if (!module) return nullptr;
  const ResourceBytes bytes = module->Find(resource_type::kMenu, static_cast<std::uint16_t>(id));
  if (bytes.empty()) return nullptr;
  std::vector<std::uint32_t> words((bytes.size() + 3) / 4);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  const std::optional<std::vector<MenuItem>> menu =
      ReadMenuTemplate(reinterpret_cast<const std::uint8_t*>(words.data()), bytes.size());
  if (!menu || !FirstPopupOffers(*menu, kTrayCommands)) return nullptr;
  return LoadMenuIndirectA(words.data());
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
      ResolveText(TextId(state.running ? run_strings::kStop : run_strings::kStart));
  ModifyMenuA(popup, ID_START_STOP, MF_BYCOMMAND | MF_STRING, ID_START_STOP, startStop.c_str());
  if (!state.running) {
    if (state.logWritten) {
      const std::string viewLog = ResolveText(TextId(kViewLog));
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
