#pragma once
// The main panel: the program's only top-level window, a modeless dialog on which the
// user sets up a memory test, starts and stops it and watches its status. It owns the
// test run controller, which reads and writes the panel through CRunPanelWindow and asks
// the system through CRunSystem, and keeps the notification-area icon for its whole life.
// This file keeps the dialog's messages and their handlers.
//
// Typical use, by the module:
//   CMainDlg panel(module, messages, resourceModulePath);
//   panel.Create();  ... message loop ...  // the panel posts the quit message on Exit
//
// Threadsafety: user-interface thread only.

#include <windows.h>

#include <cstdint>
#include <string>

#include "language/dialog_needs.h"
#include "run/run_controller.h"
#include "shell/exe_module.h"
#include "shell/framework/app_module.h"
#include "shell/framework/data_exchange.h"
#include "shell/framework/dialog.h"
#include "shell/framework/idle_handler.h"
#include "shell/framework/message_filter.h"
#include "shell/framework/theme.h"
#include "shell/framework/tray_icon.h"
#include "shell/run_panel_window.h"
#include "shell/run_system.h"
#include "shell/tray_menu.h"

// Registers the panel's class for dialog templates of any module (a language module's
// template names it too).
void RegisterPanelClass(HINSTANCE instance);

class CMainDlg : public CDialog,
                 public CMessageFilter,
                 public CIdleHandler,
                 public CTrayIconImpl<CMainDlg>,
                 public CWinDataExchangeEx<CMainDlg>,
                 public CThemeImpl {
 public:
  // The module supplies the resources and the loop to register with, and asks the exit
  // question; `resourceModulePath` names the file the resources come from, for help.
  CMainDlg(CAppModule& module, IExeModule& messages, std::string resourceModulePath);
  ~CMainDlg() override;

  // Creates the (hidden) panel from template 101 of the resource module, or from the
  // program's own when the module's is broken.
  HWND Create();
  // The tray's popup menu, from the language module when it offers what the program needs.
  HMENU LoadMenuResource(UINT id) const { return LoadTrayMenu(id); }

  bool PreTranslateMessage(MSG* msg) override;
  // The status tick.
  bool OnIdle() override;
  // Adjusts the tray's popup menu to the run and to open dialogs.
  void PrepareMenu(HMENU popup) override;

 private:
  // The run's view of the panel reaches its controls, icons and tray.
  friend class CRunPanelWindow;

  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool OnInitDialog();
  bool OnSysCommand(WPARAM command);
  bool OnCommand(WORD id, WORD code, HWND control);
  bool OnControlCommand(WORD id, WORD code);
  LRESULT OnNotify(const NMHDR& header);
  void OnHelp();
  void OnOpen();
  void OnAbout();
  void OnCompactMemory();
  void OnExit();
  void OnPriorityChanged();
  void OnTooltipText(NMTTDISPINFOA& info);
  LRESULT OnTooltipShow();

  void LoadIcons();
  void AddSystemMenuItems();
  void CreatePriorityTip();
  void DoDataExchange();
  void StopListening();

  CAppModule& m_module;
  IExeModule& m_messages;
  const std::string m_resourceModulePath;
  // What the run controller reads and writes: the panel's window and the system.
  CRunPanelWindow m_panel{*this};
  CRunSystem m_system;
  CTestRunController m_controller;

  bool modalOpen = false;
  bool useThemes = true;
  bool allowCompact = false;
  bool confirmActions = true;
  bool allowThreadChoice = false;
  // "method" as read: Exit writes it back unless a run used another method.
  std::uint32_t storedMethod = 0;
  HWND startButton = nullptr;
  HWND exitButton = nullptr;
  HWND priorityList = nullptr;
  HWND priorityTip = nullptr;
  std::string warningText;
  std::string title;
  HICON normalIcon = nullptr;
  HICON busyIcon = nullptr;
  HICON largeIcon = nullptr;
};
