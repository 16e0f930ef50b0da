#pragma once
// What the test run controller and the status tick do to the panel: its fields, lists,
// check boxes and buttons, its caption, its notification-area icon and its window. The
// Windows panel implements it over its dialog; tests implement it with a recording fake.
//
// Threadsafety: called on the user-interface thread only.

#include <cstdint>
#include <string>

// The panel's controls the run reads and writes; the panel knows which of its own each is.
enum class PanelControl {
  MemAvailable,
  MemTotal,
  MemToTest,
  ErrorsLimit,
  HoursLimit,
  MethodList,
  PriorityList,
  ThreadsList,
  LogTesting,
  AlarmOnError,
  HighMemory,
  HideWhenMinimized,
  MinimizeOnStart,
  ErrorsFound,
  TimeElapsed,
  Cycles,
  Checked,
  StartStop,
  Exit,
};

enum class TrayIcon { Normal, Busy };

// Notification-area balloon icons, as the system numbers them.
enum class BalloonIcon : std::uint32_t { Info = 1, Error = 3 };

class IRunPanel {
 public:
  // Reading controls. ReadNumber is false, with value 0, when the text is not an unsigned
  // decimal number; ReadSelection is -1 when the list has no selection; ReadChecked is
  // true only for a fully checked box.
  virtual bool ReadNumber(PanelControl control, std::uint32_t& value) = 0;
  virtual std::int32_t ReadSelection(PanelControl list) = 0;
  virtual std::string ReadListEntry(PanelControl list, std::int32_t index) = 0;
  virtual bool ReadChecked(PanelControl box) = 0;

  // Writing controls.
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetControlText(PanelControl control, const std::string& text) = 0;
  virtual void SetControlNumber(PanelControl control, std::uint32_t value) = 0;
  virtual void EnableControl(PanelControl control, bool enabled) = 0;
  virtual void Focus(PanelControl control) = 0;
  virtual void SetMemorySpinRange(std::uint32_t low, std::uint32_t high) = 0;
  // The system menu's "Compact memory..." command, where the menu has it.
  virtual void EnableCompactMemory(bool enabled) = 0;

  // The notification-area icon. The controller keeps texts within the icon's limits.
  virtual void SetTrayTip(const std::string& text) = 0;
  virtual void SetTrayIcon(TrayIcon icon) = 0;
  virtual void ShowBalloon(const std::string& text, const std::string& title, BalloonIcon icon,
                           std::uint32_t timeoutMs) = 0;

  // The panel window.
  virtual bool IsVisible() = 0;
  virtual bool IsMinimized() = 0;
  // The second half of a start, and of a stop for `reason` (a StopReason), posted to the
  // panel itself for its message loop to hand back (see CTestRunController).
  virtual void PostBeginTest() = 0;
  virtual void PostEndTest(std::uint16_t reason) = 0;
  virtual void PostMinimize() = 0;
  virtual void Beep() = 0;
  // Flashes caption and taskbar button twice.
  virtual void Flash() = 0;

 protected:
  ~IRunPanel() = default;
};
