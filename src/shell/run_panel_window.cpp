#include "shell/run_panel_window.h"

#include <commctrl.h>

#include "resources/resource_ids.h"
#include "shell/main_dlg.h"
#include "shell/panel_controls.h"

HWND CRunPanelWindow::Window() const {
  return m_dialog.m_hWnd;
}

HWND CRunPanelWindow::Item(PanelControl control) const {
  return GetDlgItem(Window(), PanelControlId(control));
}

bool CRunPanelWindow::ReadNumber(PanelControl control, std::uint32_t& value) {
  value = 0;
  return CMainDlg::ReadNumber(Item(control), value);
}

std::int32_t CRunPanelWindow::ReadSelection(PanelControl list) {
  return static_cast<std::int32_t>(
      SendDlgItemMessageA(Window(), PanelControlId(list), CB_GETCURSEL, 0, 0));
}

std::string CRunPanelWindow::ReadListEntry(PanelControl list, std::int32_t index) {
  const LRESULT length =
      SendDlgItemMessageA(Window(), PanelControlId(list), CB_GETLBTEXTLEN, index, 0);
  if (length < 0) return {};
  std::string entry(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT copied = SendDlgItemMessageA(Window(), PanelControlId(list), CB_GETLBTEXT, index,
                                             reinterpret_cast<LPARAM>(entry.data()));
  entry.resize(copied < 0 ? 0 : static_cast<std::size_t>(copied));
  return entry;
}

bool CRunPanelWindow::ReadChecked(PanelControl box) {
  return IsDlgButtonChecked(Window(), PanelControlId(box)) == BST_CHECKED;
}

void CRunPanelWindow::SetCaption(const std::string& text) {
  SetWindowTextA(Window(), text.c_str());
}

void CRunPanelWindow::SetControlText(PanelControl control, const std::string& text) {
  SetDlgItemTextA(Window(), PanelControlId(control), text.c_str());
}

void CRunPanelWindow::SetControlNumber(PanelControl control, std::uint32_t value) {
  SetDlgItemInt(Window(), PanelControlId(control), value, FALSE);
}

void CRunPanelWindow::EnableControl(PanelControl control, bool enabled) {
  EnableWindow(Item(control), enabled);
}

void CRunPanelWindow::Focus(PanelControl control) {
  SendMessageA(Window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(control)), TRUE);
}

void CRunPanelWindow::SetMemorySpinRange(std::uint32_t low, std::uint32_t high) {
  if (HWND spin = m_dialog.SpinOf(IDC_MEM_TO_TEST)) SendMessageA(spin, UDM_SETRANGE32, low, high);
}

void CRunPanelWindow::EnableCompactMemory(bool enabled) {
  if (HMENU menu = GetSystemMenu(Window(), FALSE)) {
    EnableMenuItem(menu, ID_COMPACT_MEMORY, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  }
}

void CRunPanelWindow::SetTrayTip(const std::string& text) {
  m_dialog.SetTooltipText(text.c_str());
}

void CRunPanelWindow::SetTrayIcon(TrayIcon icon) {
  m_dialog.SetIcon(icon == TrayIcon::Busy ? m_dialog.busyIcon : m_dialog.normalIcon);
}

void CRunPanelWindow::ShowBalloon(const std::string& text, const std::string& balloonTitle,
                                  BalloonIcon icon, std::uint32_t timeoutMs) {
  m_dialog.CTrayIconImpl::ShowBalloon(text.c_str(), balloonTitle.c_str(), static_cast<DWORD>(icon),
                                      timeoutMs);
}

bool CRunPanelWindow::IsVisible() {
  return IsWindowVisible(Window());
}

bool CRunPanelWindow::IsMinimized() {
  return IsIconic(Window());
}

void CRunPanelWindow::PostBeginTest() {
  PostMessageA(Window(), WM_COMMAND, ID_TEST_BEGIN, 0);
}

void CRunPanelWindow::PostEndTest(std::uint16_t reason) {
  PostMessageA(Window(), WM_COMMAND, MAKEWPARAM(ID_TEST_END, reason), 0);
}

void CRunPanelWindow::PostMinimize() {
  PostMessageA(Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CRunPanelWindow::Beep() {
  MessageBeep(0xFFFFFFFF);
}

void CRunPanelWindow::Flash() {
  FLASHWINFO flash{sizeof flash, Window(), FLASHW_ALL, 2, 0};
  FlashWindowEx(&flash);
}
