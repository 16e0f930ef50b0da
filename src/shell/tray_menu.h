#pragma once
// The tray icon's popup menu, fitted to what the panel is doing each time it opens.
//
// Threadsafety: user-interface thread only.

#include <windows.h>

#include <string>

#include "run/run_controller.h"

struct TrayMenuState {
  bool running = false;     // a run is in progress (or stopping)
  bool logWritten = false;  // the last run wrote a log
  bool modalOpen = false;   // the About box or the compaction dialog is open
  bool hasRecord = false;   // a run has begun: its record has a page
};

// Menu `id` of the language module when it hands it out (see LanguageModule::TrayMenu),
// else the program's own. The caller
// destroys it; null when neither can be made.
HMENU LoadTrayMenu(UINT id);

// Start becomes Stop during a run, which grays Exit; after a logged run "View log" is
// offered before About; once a run has begun, "View report" too, during the run and after
// it; an open dialog grays About and Start/Stop. Not a menu: nothing.
void PrepareTrayMenu(HMENU popup, const TrayMenuState& state);

// The menu's state as `controller` and the panel's open dialog make it.
TrayMenuState TrayMenuStateOf(const CTestRunController& controller, bool modalOpen);

// The menu's viewing commands. "View log" (ID_VIEW_LOG) opens the last run's log in the
// text editor. "View report" (ID_VIEW_REPORT) opens the page of the run's record with the
// system's handler for .html files: a logged run's page beside its log, else the page
// written now to a new file of its own under a name no one can foresee in the user's
// temporary folder.
void ViewFromTray(UINT command, const CTestRunController& controller);
