#include "shell/main_dlg.h"

#include <commctrl.h>

#include "diag/text.h"
#include "platform/win32/wide_text.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "settings/settings.h"
#include "shell/about_dlg.h"
#include "shell/compact_mem_dlg.h"
#include "shell/framework/message_loop.h"
#include "shell/language_choice.h"
#include "shell/module_dialog.h"
#include "shell/module_icon.h"
#include "shell/tray_menu.h"

namespace {

constexpr UINT kTrayIconId = IDR_TRAY_MENU;
constexpr int kHighPriorityIndex = 2;
constexpr int kWarningMaxWidth = 400;

// Guards the balloon's placement against the notification its own move sends.
int g_placingWarning = 0;

std::string Text(std::uint32_t number) {
  return ResolveText(TextId(number));
}

}  // namespace

void RegisterPanelClass(HINSTANCE instance) {
  WNDCLASSEXA panelClass{};
  panelClass.cbSize = sizeof panelClass;
  panelClass.style = CS_GLOBALCLASS | CS_DBLCLKS;
  panelClass.lpfnWndProc = DefDlgProcA;
  panelClass.cbWndExtra = DLGWINDOWEXTRA;
  panelClass.hInstance = instance;
  panelClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  panelClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  panelClass.lpszClassName = kPanelClassName;
  RegisterClassExA(&panelClass);
}

CMainDlg::CMainDlg(CAppModule& module, IExeModule& messages, std::string resourceModulePath)
    : m_module(module),
      m_messages(messages),
      m_resourceModulePath(std::move(resourceModulePath)),
      m_controller(m_panel, m_system, Text(string_id::kTitle), ProgramFolder()) {}

CMainDlg::~CMainDlg() {
  RemoveIcon();
  for (HICON icon : {normalIcon, busyIcon, largeIcon}) {
    if (icon) DestroyIcon(icon);
  }
}

HWND CMainDlg::Create() {
  return CreateModuleDialog(*this, IDD_MAIN, nullptr);
}

bool CMainDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      result = OnInitDialog();
      return true;
    case WM_SYSCOMMAND:
      return OnSysCommand(wParam);
    case WM_SHOWWINDOW:
      m_controller.OnShowWindow(wParam != 0);
      return false;
    case WM_ENTERIDLE:
      // Keeps the status running while a modal box of the panel's is open; menus do not.
      if (wParam == MSGF_DIALOGBOX) OnIdle();
      return true;
    case WM_HELP:
      OnHelp();
      result = TRUE;
      return true;
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY:
      result = OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
      return true;
    case WM_DESTROY:
      StopListening();
      return false;
  }
  if (message == trayMessage) {
    result = OnTrayIcon(wParam, lParam);
    return true;
  }
  if (message == taskbarCreatedMessage) {
    ReinstallIcon();
    return true;
  }
  return false;
}

bool CMainDlg::OnInitDialog() {
  Settings settings;
  LoadSettings(settings);
  TestParams& params = m_controller.params;
  params.memAvailableMb = settings.memAvailableMb;
  params.memTotalMb = settings.memTotalMb;
  params.memToTestMb = settings.memToTestMb;
  params.errorsLimit = settings.errorsLimit;
  params.hoursLimit = settings.hoursLimit;
  storedMethod = settings.methodIndex;
  params.methodIndex = PanelMethod(settings.methodIndex);
  params.threadsIndex = settings.threadsIndex;
  params.priorityIndex = settings.priorityIndex;
  params.logTesting = settings.logTesting;
  params.alarmOnError = settings.alarmOnError;
  params.highMemory = settings.highMemory;
  params.minimizeOnStart = settings.minimizeOnStart;
  params.hideWhenMinimized = settings.hideWhenMinimized;
  m_controller.flashOnError = settings.flashOnError;
  m_controller.cycleDelayMs = settings.cycleDelayMs;
  m_controller.largePages = settings.largePages;
  modalOpen = false;
  useThemes = settings.useThemes;
  allowCompact = settings.allowCompact;
  confirmActions = settings.confirmActions;
  allowThreadChoice = settings.allowThreadChoice;
  m_controller.allowThreadChoice = allowThreadChoice;

  if (useThemes) EnableThemeDialogTexture(m_hWnd);
  CenterWindow(nullptr);
  LoadIcons();
  title = Text(string_id::kTitle);
  SetWindowTextA(m_hWnd, title.c_str());
  InstallIcon(title.c_str(), normalIcon, kTrayIconId);
  SetTooltipText(title.c_str());
  AddSystemMenuItems();
  startButton = Item(ID_START_STOP);
  exitButton = Item(ID_APP_EXIT);
  priorityList = Item(IDC_PRIORITY_LIST);
  CreatePriorityTip();
  if (!allowThreadChoice) EnableWindow(Item(IDC_THREADS_LIST), FALSE);
  ExecuteModuleDlgInit(m_hWnd, IDD_MAIN);
  DoDataExchange();
  if (CMessageLoop* loop = m_module.GetMessageLoop()) {
    loop->AddMessageFilter(this);
    loop->AddIdleHandler(this);
  }
  return true;
}

void CMainDlg::StopListening() {
  if (CMessageLoop* loop = m_module.GetMessageLoop()) {
    loop->RemoveMessageFilter(this);
    loop->RemoveIdleHandler(this);
  }
}

void CMainDlg::LoadIcons() {
  const int smallWidth = GetSystemMetrics(SM_CXSMICON);
  const int smallHeight = GetSystemMetrics(SM_CYSMICON);
  largeIcon = LoadModuleIcon(IDI_NORMAL, 0, 0);
  normalIcon = LoadModuleIcon(IDI_NORMAL, smallWidth, smallHeight);
  busyIcon = LoadModuleIcon(IDI_BUSY, smallWidth, smallHeight);
  SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon));
  SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(normalIcon));
}

void CMainDlg::AddSystemMenuItems() {
  HMENU menu = GetSystemMenu(m_hWnd, FALSE);
  if (!menu) return;
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  if (allowCompact)
    AppendMenuA(menu, MF_STRING, ID_COMPACT_MEMORY, Text(string_id::kCompactItem).c_str());
  AppendMenuA(menu, MF_STRING, ID_SYS_ABOUT, Text(string_id::kAboutItem).c_str());
}

void CMainDlg::CreatePriorityTip() {
  priorityTip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr,
                                WS_POPUP | TTS_NOPREFIX | TTS_BALLOON | TTS_CLOSE, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                                m_module.GetModuleInstance(), nullptr);
}

// The load direction only: Start reads the controls through the run controller.
void CMainDlg::DoDataExchange() {
  TestParams& p = m_controller.params;
  const bool shown = DDX_UInt(IDC_MEM_AVAILABLE, p.memAvailableMb, false) &&
                     DDX_UInt(IDC_MEM_TOTAL, p.memTotalMb, false) &&
                     DDX_UIntSpin(IDC_MEM_TO_TEST, p.memToTestMb, 16, p.memAvailableMb, false) &&
                     DDX_UIntSpin(IDC_ERRORS_LIMIT, p.errorsLimit, 0, 100, false) &&
                     DDX_UIntSpin(IDC_HOURS_LIMIT, p.hoursLimit, 0, 100, false) &&
                     DDX_ComboIndex(IDC_METHOD_LIST, p.methodIndex, false) &&
                     DDX_ComboIndex(IDC_THREADS_LIST, p.threadsIndex, false) &&
                     DDX_ComboIndex(IDC_PRIORITY_LIST, p.priorityIndex, false);
  if (!shown) return;
  DDX_CheckBox(IDC_LOG_TESTING, p.logTesting, false);
  DDX_CheckBox(IDC_ALARM_ON_ERROR, p.alarmOnError, false);
  DDX_CheckBox(IDC_HIGH_MEMORY, p.highMemory, false);
  DDX_CheckBox(IDC_MINIMIZE_ON_START, p.minimizeOnStart, false);
  DDX_CheckBox(IDC_HIDE_WHEN_MINIMIZED, p.hideWhenMinimized, false);
}

bool CMainDlg::OnSysCommand(WPARAM command) {
  switch (command & 0xFFF0) {
    case ID_SYS_ABOUT:
      OnAbout();
      return true;
    case ID_COMPACT_MEMORY:
      OnCompactMemory();
      return true;
    case SC_MINIMIZE:
      // Hidden without a tray icon, the panel could never be brought back.
      if (!m_controller.params.hideWhenMinimized || !iconInstalled()) return false;
      ShowWindow(m_hWnd, SW_HIDE);
      return true;
    case SC_CLOSE:
      OnExit();
      return true;
    default:
      return false;
  }
}

// Menus, accelerators and the panel's own posted commands carry no control.
bool CMainDlg::OnCommand(WORD id, WORD code, HWND control) {
  if (control != nullptr) return OnControlCommand(id, code);
  switch (id) {
    case ID_APP_OPEN:
      OnOpen();
      return true;
    case ID_APP_ABOUT:
      OnAbout();
      return true;
    case ID_START_STOP:
      m_controller.OnStartStop();
      return true;
    case ID_APP_EXIT:
      OnExit();
      return true;
    case ID_VIEW_LOG:
    case ID_VIEW_REPORT:
      ViewFromTray(id, m_controller);
      return true;
    case ID_TEST_BEGIN:
      m_controller.BeginTest();
      return true;
    case ID_TEST_END:
      m_controller.EndTest(code);
      return true;
    default:
      return false;
  }
}

// A control notifies of more than its use: an edit field in a language module's template
// sends EN_CHANGE under the id of Start/Stop whenever its text changes, which would start
// and stop runs without end. Buttons act on a click only, the list on a new selection.
bool CMainDlg::OnControlCommand(WORD id, WORD code) {
  switch (id) {
    case ID_START_STOP:
      if (code != BN_CLICKED) return false;
      m_controller.OnStartStop();
      return true;
    case ID_APP_EXIT:
      if (code != BN_CLICKED) return false;
      OnExit();
      return true;
    case IDC_PRIORITY_LIST:
      if (code != CBN_SELCHANGE) return false;
      OnPriorityChanged();
      return true;
    case IDC_HIDE_WHEN_MINIMIZED:
      if (code != BN_CLICKED) return false;
      m_controller.params.hideWhenMinimized = m_panel.ReadChecked(PanelControl::HideWhenMinimized);
      return true;
    default:
      return false;
  }
}

LRESULT CMainDlg::OnNotify(const NMHDR& header) {
  switch (header.code) {
    case TTN_GETDISPINFOA:
      OnTooltipText(*reinterpret_cast<NMTTDISPINFOA*>(const_cast<NMHDR*>(&header)));
      return 0;
    case TTN_SHOW:
      return OnTooltipShow();
    default:
      return 0;
  }
}

void CMainDlg::OnOpen() {
  if (!IsWindowVisible(m_hWnd)) ShowWindow(m_hWnd, SW_SHOW);
  if (IsIconic(m_hWnd)) {
    ShowWindow(m_hWnd, SW_RESTORE);
  } else {
    BringWindowToTop(m_hWnd);
  }
  SetForegroundWindow(m_hWnd);
}

void CMainDlg::OnAbout() {
  modalOpen = true;
  CAboutDlg about;
  ShowModuleDialog(about, IDD_ABOUT, GetActiveWindow());
  modalOpen = false;
}

void CMainDlg::OnCompactMemory() {
  if (m_controller.running()) return;
  modalOpen = true;
  {
    // Its destruction stops and joins the worker and gives the memory back.
    CCompactMemDlg compact;
    ShowModuleDialog(compact, IDD_COMPACT_MEMORY, GetActiveWindow());
  }
  modalOpen = false;
}

void CMainDlg::OnExit() {
  if (m_controller.running() && confirmActions &&
      m_messages.ShowMessage(TextId(string_id::kConfirmExit), MB_YESNO) == IDNO) {
    return;
  }
  m_controller.EndRunForExit();

  Settings settings;
  const TestParams& params = m_controller.params;
  settings.methodIndex = MethodToSave(storedMethod, params.methodIndex);
  settings.alarmOnError = params.alarmOnError;
  settings.highMemory = params.highMemory;
  settings.logTesting = params.logTesting;
  SaveSettings(settings);

  DestroyWindow(m_hWnd);
  PostQuitMessage(ID_APP_EXIT);
}

void CMainDlg::OnHelp() {
  std::string path = m_resourceModulePath;
  if (path.empty()) return;
  const std::size_t dot = path.find_last_of('.');
  const std::size_t separator = path.find_last_of("\\/");
  if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
    path.erase(dot);
  }
  path += ".hlp";
  WinHelpW(m_hWnd, platform::WideFromUtf8(path).c_str(), HELP_CONTENTS, 0);
}

void CMainDlg::OnPriorityChanged() {
  TOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
  tool.hwnd = m_hWnd;
  tool.uId = reinterpret_cast<UINT_PTR>(priorityList);
  tool.lpszText = LPSTR_TEXTCALLBACKA;
  const LRESULT selection = SendMessageA(priorityList, CB_GETCURSEL, 0, 0);
  if (confirmActions && selection >= kHighPriorityIndex &&
      SendMessageA(priorityTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool))) {
    SendMessageA(priorityTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  } else {
    SendMessageA(priorityTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    SendMessageA(priorityTip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void CMainDlg::OnTooltipText(NMTTDISPINFOA& info) {
  warningText = Text(string_id::kPriorityWarning);
  info.lpszText = warningText.data();
  info.uFlags |= TTF_DI_SETITEM;
  const std::string caption = Text(string_id::kWarningCaption);
  SendMessageA(priorityTip, TTM_SETTITLEA, TTI_WARNING, reinterpret_cast<LPARAM>(caption.c_str()));
  SendMessageA(priorityTip, TTM_SETMAXTIPWIDTH, 0, kWarningMaxWidth);
}

LRESULT CMainDlg::OnTooltipShow() {
  RECT list;
  if (g_placingWarning != 0 || !GetWindowRect(priorityList, &list)) return 0;
  ++g_placingWarning;
  SetWindowPos(priorityTip, nullptr, (list.left + list.right) / 2, (list.top + list.bottom) / 2, 0,
               0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  --g_placingWarning;
  return TRUE;
}

bool CMainDlg::PreTranslateMessage(MSG* msg) {
  return IsDialogMessageA(m_hWnd, msg);
}

bool CMainDlg::OnIdle() {
  return m_controller.OnIdle();
}

void CMainDlg::PrepareMenu(HMENU popup) {
  PrepareTrayMenu(popup, TrayMenuStateOf(m_controller, modalOpen));
}
