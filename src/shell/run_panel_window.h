#pragma once
// The main panel as the run controller sees it (IRunPanel): each control the run names is
// the dialog's control of that id (see PanelControlId), the tray is the panel's
// notification-area icon, and the halves of a start or stop are posted to the dialog as
// its ID_TEST_BEGIN and ID_TEST_END commands.
//
// Threadsafety: user-interface thread only.

#include <windows.h>

#include <cstdint>
#include <string>

#include "run/run_panel.h"

class CMainDlg;

class CRunPanelWindow final : public IRunPanel {
 public:
  // `dialog` outlives this adapter; its window is used only once it exists.
  explicit CRunPanelWindow(CMainDlg& dialog) : m_dialog(dialog) {}

  bool ReadNumber(PanelControl control, std::uint32_t& value) override;
  std::int32_t ReadSelection(PanelControl list) override;
  std::string ReadListEntry(PanelControl list, std::int32_t index) override;
  bool ReadChecked(PanelControl box) override;
  void SetCaption(const std::string& text) override;
  void SetControlText(PanelControl control, const std::string& text) override;
  void SetControlNumber(PanelControl control, std::uint32_t value) override;
  void EnableControl(PanelControl control, bool enabled) override;
  void Focus(PanelControl control) override;
  void SetMemorySpinRange(std::uint32_t low, std::uint32_t high) override;
  void EnableCompactMemory(bool enabled) override;
  void SetTrayTip(const std::string& text) override;
  void SetTrayIcon(TrayIcon icon) override;
  void ShowBalloon(const std::string& text, const std::string& title, BalloonIcon icon,
                   std::uint32_t timeoutMs) override;
  bool IsVisible() override;
  bool IsMinimized() override;
  void PostBeginTest() override;
  void PostEndTest(std::uint16_t reason) override;
  void PostMinimize() override;
  void Beep() override;
  void Flash() override;

 private:
  HWND Window() const;
  HWND Item(PanelControl control) const;

  CMainDlg& m_dialog;
};
