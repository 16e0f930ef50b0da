#include "language/dialog_needs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>

#include "resources/resource_ids.h"

namespace {

// Window styles, as the system defines them.
constexpr std::uint32_t kChild = 0x40000000;     // WS_CHILD
constexpr std::uint32_t kVisible = 0x10000000;   // WS_VISIBLE
constexpr std::uint32_t kDisabled = 0x08000000;  // WS_DISABLED
constexpr std::uint32_t kLayered = 0x00080000;   // WS_EX_LAYERED: unseen until drawn for
constexpr std::uint32_t kButtonKind = 0x0F;      // BS_TYPEMASK
constexpr std::uint32_t kPushButton = 0x00, kDefaultPushButton = 0x01;  // BS_(DEF)PUSHBUTTON
constexpr std::uint32_t kAutoCheckBox = 0x03, kAuto3State = 0x06;  // check themselves on a click
constexpr std::uint32_t kOkButton = 1;                             // IDOK

// How the program works a control, which decides the class it must be of.
enum class Kind {
  kLabel,        // a static text or icon the program writes
  kNumberField,  // an edit field the program reads a number from
  kDropList,     // a combo box the program fills and reads the selection of
  kCheckBox,     // a button the user checks and the program reads
  kPushButton,   // a button the user clicks
  kProgressBar,  // a progress bar the program moves
};

struct NeededControl {
  std::uint32_t id;
  Kind kind;
};

constexpr NeededControl kPanelControls[] = {
    {IDC_MEM_AVAILABLE, Kind::kLabel},
    {IDC_MEM_TOTAL, Kind::kLabel},
    {IDC_MEM_TO_TEST, Kind::kNumberField},
    {IDC_ERRORS_LIMIT, Kind::kNumberField},
    {IDC_HOURS_LIMIT, Kind::kNumberField},
    {IDC_METHOD_LIST, Kind::kDropList},
    {IDC_PRIORITY_LIST, Kind::kDropList},
    {IDC_THREADS_LIST, Kind::kDropList},
    {IDC_LOG_TESTING, Kind::kCheckBox},
    {IDC_ALARM_ON_ERROR, Kind::kCheckBox},
    {IDC_HIGH_MEMORY, Kind::kCheckBox},
    {IDC_MINIMIZE_ON_START, Kind::kCheckBox},
    {IDC_HIDE_WHEN_MINIMIZED, Kind::kCheckBox},
    {IDC_ERRORS_FOUND, Kind::kLabel},
    {IDC_TIME_ELAPSED, Kind::kLabel},
    {IDC_CYCLES, Kind::kLabel},
    {IDC_CHECKED, Kind::kLabel},
    {ID_START_STOP, Kind::kPushButton},
    {ID_APP_EXIT, Kind::kPushButton},
};

constexpr NeededControl kAboutControls[] = {
    {IDC_ABOUT_ICON, Kind::kLabel}, {IDC_ABOUT_TITLE, Kind::kLabel}, {IDC_BUILD_LINE, Kind::kLabel},
    {IDC_LINK, Kind::kLabel},       {kOkButton, Kind::kPushButton},
};

constexpr NeededControl kCompactionControls[] = {
    {IDC_MEM_AVAILABLE, Kind::kLabel},
    {IDC_MEM_TOTAL, Kind::kLabel},
    {IDC_PROGRESS, Kind::kProgressBar},
    {kOkButton, Kind::kPushButton},
};

struct DialogNeeds {
  int templateId;
  const char* windowClass;  // empty: the system's dialog class
  std::span<const NeededControl> controls;
};

constexpr DialogNeeds kDialogs[] = {
    {IDD_MAIN, kPanelClassName, kPanelControls},
    {IDD_ABOUT, "", kAboutControls},
    {IDD_COMPACT_MEMORY, "", kCompactionControls},
};

// Window classes are looked up without regard to case (the resource compiler writes them
// in capitals).
bool SameClass(const TemplateClassName& name, const char* windowClass) {
  return std::equal(name.begin(), name.end(), windowClass, windowClass + std::strlen(windowClass),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

// A window the user can see and reach once it is shown: not a child window (an About box
// made a child of the panel is drawn inside it, cut to nothing), not disabled, not layered
// (a layered window stays unseen until its owner draws it, which the program never does).
bool ShowsAsAWindowOfItsOwn(const DialogLayout& layout) {
  return !(layout.style & (kChild | kDisabled)) && !(layout.exStyle & kLayered);
}

bool OfTheKindTheProgramWorks(const DialogControl& control, Kind kind) {
  const std::uint32_t buttonKind = control.style & kButtonKind;
  switch (kind) {
    case Kind::kLabel:
      return SameClass(control.windowClass, "Static");
    case Kind::kNumberField:
      return SameClass(control.windowClass, "Edit");
    case Kind::kDropList:
      return SameClass(control.windowClass, "ComboBox");
    case Kind::kCheckBox:
      return SameClass(control.windowClass, "Button") &&
             (buttonKind == kAutoCheckBox || buttonKind == kAuto3State);
    case Kind::kPushButton:
      return SameClass(control.windowClass, "Button") &&
             (buttonKind == kPushButton || buttonKind == kDefaultPushButton);
    case Kind::kProgressBar:
      return SameClass(control.windowClass, "msctls_progress32");
  }
  return false;
}

// A visible, enabled child of the dialog, with a size, wholly inside it.
bool ShowsInsideTheDialog(const DialogControl& control, const DialogLayout& layout) {
  return (control.style & (kChild | kVisible | kDisabled)) == (kChild | kVisible) &&
         !(control.exStyle & kLayered) && control.width > 0 && control.height > 0 &&
         control.x >= 0 && control.y >= 0 && control.x + control.width <= layout.width &&
         control.y + control.height <= layout.height;
}

bool CanWork(const NeededControl& needed, const DialogLayout& layout) {
  const auto isIt = [&](const DialogControl& control) { return control.id == needed.id; };
  const auto found = std::find_if(layout.controls.begin(), layout.controls.end(), isIt);
  return found != layout.controls.end() &&
         std::count_if(layout.controls.begin(), layout.controls.end(), isIt) == 1 &&
         OfTheKindTheProgramWorks(*found, needed.kind) && ShowsInsideTheDialog(*found, layout);
}

}  // namespace

bool ProgramCanDrive(int templateId, const DialogLayout& layout) {
  for (const DialogNeeds& needs : kDialogs) {
    if (needs.templateId != templateId) continue;
    return SameClass(layout.windowClass, needs.windowClass) && ShowsAsAWindowOfItsOwn(layout) &&
           std::all_of(needs.controls.begin(), needs.controls.end(),
                       [&](const NeededControl& needed) { return CanWork(needed, layout); });
  }
  return false;
}
