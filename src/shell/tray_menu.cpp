#include "shell/tray_menu.h"

#include <cstdint>
#include <string>

#include <shellapi.h>

#include "diag/text.h"
#include "language/language_module.h"
#include "platform/unforeseeable_name.h"
#include "platform/win32/file_handle.h"
#include "platform/win32/wide_text.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "run/run_log.h"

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

void InsertBeforeAbout(HMENU menu, UINT command, std::uint32_t text) {
  InsertMenuA(menu, ID_APP_ABOUT, MF_BYCOMMAND | MF_STRING, command,
              ResolveText(TextId(text)).c_str());
}

// `page` in a new file of the user's temporary folder, which this call creates itself
// under a name no one can foresee (never one found there, nor through a link); its path,
// or empty when it cannot be written whole.
std::wstring WriteTemporaryPage(const std::string& page) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return {};
  std::string name = platform::UnforeseeableName(platform::Utf8FromWide(folder) + "sieveline");
  if (name.empty()) return {};
  name.replace(name.size() - 4, 4, ".html");  // for the handler of pages, not of ".tmp"
  const std::wstring path = platform::WideFromUtf8(name);
  bool whole = false;
  {
    const platform::FileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return {};
    DWORD written = 0;
    whole =
        WriteFile(file.get(), page.data(), static_cast<DWORD>(page.size()), &written, nullptr) &&
        written == page.size();
  }
  if (whole) return path;
  DeleteFileW(path.c_str());
  return {};
}

// Started by its wide command line: the log's path is UTF-8, which WinExec would read in
// the ANSI code page.
void ViewLog(const std::string& logPath) {
  std::wstring command = platform::WideFromUtf8(ViewLogCommandLine(logPath));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION editor{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &editor)) {
    CloseHandle(editor.hThread);
    CloseHandle(editor.hProcess);
  }
}

// The local file only, never a URL: the handler gets a path the program made.
void ViewReport(const CTestRunController& controller) {
  const std::wstring page = controller.pagePath().empty()
                                ? WriteTemporaryPage(controller.Page())
                                : platform::WideFromUtf8(controller.pagePath());
  if (page.empty()) return;
  ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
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
    if (state.logWritten) InsertBeforeAbout(popup, ID_VIEW_LOG, string_id::kViewLog);
  } else {
    Gray(popup, ID_APP_EXIT);
  }
  if (state.hasRecord) InsertBeforeAbout(popup, ID_VIEW_REPORT, string_id::kViewReport);
  if (state.modalOpen) {
    Gray(popup, ID_APP_ABOUT);
    Gray(popup, ID_START_STOP);
  }
}

TrayMenuState TrayMenuStateOf(const CTestRunController& controller, bool modalOpen) {
  return {controller.running(), !controller.logPath().empty(), modalOpen, controller.hasRecord()};
}

void ViewFromTray(UINT command, const CTestRunController& controller) {
  if (command == ID_VIEW_LOG) ViewLog(controller.logPath());
  if (command == ID_VIEW_REPORT) ViewReport(controller);
}
