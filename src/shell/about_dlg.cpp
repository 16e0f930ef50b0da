#include "shell/about_dlg.h"

#include <string>

#include "diag/format.h"
#include "diag/text.h"
#include "language/web_address.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "shell/module_icon.h"

namespace {

constexpr int kIconSize = 48;
// Wakes the box's modal loop once a second: each time its queue runs empty again it tells
// the panel it is idle, and the panel's status tick runs. Without it a box nobody touches
// would hold the status, the alarms and the limits of a running test.
constexpr UINT_PTR kIdleTimer = 1;
constexpr UINT kIdleTimerMs = 1000;

}  // namespace

CAboutDlg::~CAboutDlg() {
  if (m_icon) DestroyIcon(m_icon);
  if (m_boldFont) DeleteObject(m_boldFont);
}

bool CAboutDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_INITDIALOG:
      result = OnInitDialog();
      return true;
    case WM_TIMER:
      return true;
    case WM_COMMAND:
      // A module's OK button may notify of its focus too: only a click closes the box.
      if (HIWORD(wParam) != BN_CLICKED) return false;
      if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return false;
      KillTimer(m_hWnd, kIdleTimer);
      EndDialog(m_hWnd, LOWORD(wParam));
      return true;
    default:
      return false;
  }
}

bool CAboutDlg::OnInitDialog() {
  CenterWindow(GetParent(m_hWnd));
  ShowIcon();
  MakeTitleBold();
  SetBuildLine();
  // Any other text stays the link's label and opens nothing.
  const std::string webPage = ResolveText(TextId(string_id::kWebPage));
  m_link.SetHyperLink(IsWebAddress(webPage) ? webPage : std::string());
  if (!m_link.m_hWnd) m_link.SubclassWindow(Item(IDC_LINK));
  SetTimer(m_hWnd, kIdleTimer, kIdleTimerMs, nullptr);
  return true;
}

void CAboutDlg::ShowIcon() {
  HWND control = Item(IDC_ABOUT_ICON);
  SetWindowPos(control, nullptr, 0, 0, kIconSize, kIconSize,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_icon = LoadModuleIcon(IDI_NORMAL, kIconSize, kIconSize);
  if (m_icon) SendMessageA(control, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_icon));
}

void CAboutDlg::MakeTitleBold() {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTA description;
  if (GetObjectA(font, sizeof description, &description) != sizeof description) return;
  description.lfWeight = FW_BOLD;
  m_boldFont = CreateFontIndirectA(&description);
  if (m_boldFont) {
    SendMessageA(Item(IDC_ABOUT_TITLE), WM_SETFONT, reinterpret_cast<WPARAM>(m_boldFont), FALSE);
  }
}

void CAboutDlg::SetBuildLine() {
  const std::string builtOn = ResolveFormat(TextId(string_id::kBuiltOn));
  if (builtOn.empty()) return;
  const std::string line = Format(builtOn.c_str(), __DATE__) + ", 64bit";
  SetDlgItemTextA(m_hWnd, IDC_BUILD_LINE, line.c_str());
}
