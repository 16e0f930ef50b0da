// Language modules come from anywhere, so the program survives broken ones: each kt1049.dll
// here is the English module with resources rewritten as a damaged or careless one would
// have them, or the file itself damaged below its resources. The panel still appears and
// runs tests; formats the program fills in come from the module only when they take the
// program's arguments; no module lets two copies run. Also: the status keeps running
// behind an About box that nobody touches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string_view>
#include <vector>

#include "damaged_module.h"
#include "language/module_resources.h"
#include "panel.h"
#include "planted_fault.h"
#include "program_copy.h"
#include "program_process.h"
#include "user_language_key.h"
#include "wait_until.h"

namespace program_driver {
namespace {

using namespace std::string_view_literals;

constexpr DWORD kRussian = 1049;
constexpr int kBuildLine = 1024;
constexpr int kLink = 1019;
constexpr int kLogTesting = 1008;
constexpr WPARAM kAboutCommand = 0x4200;
const std::string kTime = R"(\d\d:\d\d:\d\d)";

// The English panel template as a window of the Button class, which the system makes but
// the program can neither show as its panel nor find again. Class and title ("kt") give
// way to "Button" and "k", 20 bytes fewer, so the items keep their four-byte boundaries.
Bytes ButtonClassPanel(const Bytes& panel) {
  return Replaced(panel, Units(u"QV:WINDOW_CLASS\0kt\0"sv), Units(u"Button\0k\0"sv));
}

bool Running(const Panel& panel, const std::string& title) {
  const std::string caption = panel.Caption();
  return panel.Text(kStartStop) == "Stop" && caption.starts_with(title + ": 0 errors ") &&
         caption != title + ": 0 errors ";
}

std::string Log(const ProgramCopy& program) {
  std::string log;
  for (const std::string& file : program.LogFiles()) log += test_support::ReadFile(file);
  return log;
}

std::string Hex(std::uint64_t word) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIX64, word);
  return text;
}

// Read as the system reads them, a text running past its block shows the memory beyond it
// and faults on Start, a broken panel template ends the program before any window, and a
// whole one of the Button class leaves it running with none. List entries that leave a
// list empty keep Start from running, and one entry short they show one method and run
// another.
// With a stored method that has no list entry, the disabled work threads list is left
// without a selection, and must still let Start run.
TEST(BrokenLanguageModule, NeitherStopsThePanelFromRunningATest) {
  const ProgramCopy english;
  const Bytes panelTemplate = EnglishResource(english, RT_DIALOG, kPanelTemplate);
  Bytes garbage(panelTemplate.size());
  std::uint32_t state = 2024;
  for (std::uint8_t& byte : garbage) {
    state = state * 1103515245 + 12345;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  Bytes miscounted = panelTemplate;
  miscounted[16] = miscounted[17] = 0xFF;  // the extended template's item count
  // String 3003 says it runs for 0x7FFF characters; its block ends after "Sieveline".
  Resource runaway{RT_STRING, 3003 / 16 + 1, {}};
  for (std::uint32_t number = 2992; number < 3003; ++number) {
    const std::string_view text = kEnglish.contains(number) ? kEnglish.at(number) : "";
    PutText(runaway.bytes, text, static_cast<std::uint16_t>(text.size()));
  }
  PutText(runaway.bytes, "Sieveline", 0x7FFF);

  // The list entries of the English module without the method list's first: whole, and
  // one short.
  const Bytes lists = EnglishResource(english, MAKEINTRESOURCEA(kDialogInit), kPanelTemplate);
  const std::size_t firstRecord = 8 + std::strlen("random") + 1;

  const std::map<std::string, Resource> modules = {
      {"runaway string", runaway},
      {"list entries filling no list", {MAKEINTRESOURCEA(kDialogInit), kPanelTemplate, {0, 0}}},
      {"list entries one method short",
       {MAKEINTRESOURCEA(kDialogInit), kPanelTemplate,
        Bytes(lists.begin() + firstRecord, lists.end())}},
      {"garbage panel template", {RT_DIALOG, kPanelTemplate, garbage}},
      {"panel template cut to a third",
       {RT_DIALOG, kPanelTemplate,
        Bytes(panelTemplate.begin(), panelTemplate.begin() + panelTemplate.size() / 3)}},
      {"panel template of 0xFFFF items", {RT_DIALOG, kPanelTemplate, miscounted}},
      {"Button-class panel template", {RT_DIALOG, kPanelTemplate, ButtonClassPanel(panelTemplate)}},
  };
  const LanguageValueGuard language;
  SetLanguageValue(REG_DWORD, &kRussian, sizeof kRussian);
  for (const auto& [name, resource] : modules) {
    SCOPED_TRACE(name);
    const ProgramCopy program;
    ASSERT_NO_FATAL_FAILURE(AddRussianModule(program, {resource}));
    // "Work theads:" is disabled (no "threads" tweak) and method 2 has no entry.
    program.WriteSettings("[setup]\r\nmethod=2\r\n");
    const test_support::TempFolder elsewhere;
    const ProgramProcess process(program.Executable(), elsewhere.Path().string());
    const Panel panel(process.Id());
    ASSERT_TRUE(panel.Found()) << "no panel appeared";
    EXPECT_EQ(panel.Caption(), "Sieveline");
    // A stored method the panel has no entry for shows as the first, and the settings
    // after it as stored.
    EXPECT_EQ(panel.Text(kMethodList), "random");
    EXPECT_TRUE(panel.Checked(kLogTesting));
    EXPECT_FALSE(panel.Enabled(kThreadsList));

    panel.Type(kMemToTest, "16");
    panel.Click(kStartStop);
    ASSERT_TRUE(WaitUntil([&] { return Running(panel, "Sieveline"); })) << panel.Caption();
    panel.Click(kStartStop);
    EXPECT_TRUE(WaitUntil([&] { return panel.Caption() == "Sieveline: 0 errors "; }));
    panel.Click(kExit);
    DWORD exitCode = 0;
    ASSERT_TRUE(process.WaitForExit(exitCode)) << "Exit did not end the program";
    EXPECT_EQ(exitCode, 57665u);
    EXPECT_TRUE(std::regex_match(
        Log(program), std::regex("Started " + kTime +
                                 "\r\nmemory: 16 of \\d+ Mb, method: 0, priority: normal, work "
                                 "threads: 1, errstop: 0, hrsstop: 0\r\nFinished " +
                                 kTime + R"( \(reason: terminated by user\)\r\n)")))
        << Log(program);
  }
}

// Whatever a module file holds, the program reads no resource outside it, two copies never
// run, and the panel is shown, runs a test, shows About and exits as always.
class DamagedModule : public ::testing::Test {
 protected:
  void ExpectSurvived(const std::map<std::string, DamagedFile>& files) {
    const LanguageValueGuard language;
    SetLanguageValue(REG_DWORD, &kRussian, sizeof kRussian);
    for (const auto& [name, damaged] : files) {
      SCOPED_TRACE(name);
      const ProgramCopy program;
      Bytes bytes = damaged.make(file);
      WriteBytes(program.File("kt1049.dll"), bytes);

      const ModuleResources reader(bytes);
      for (const std::uint16_t type : {3, 4, 5, 6, 14, 240}) {
        for (std::uint16_t id = 0; id < 400; ++id) {
          const ResourceBytes found = reader.Find(type, id);
          if (found.empty()) continue;
          EXPECT_NE(std::search(bytes.begin(), bytes.end(), found.begin(), found.end()),
                    bytes.end())
              << "resource " << type << ":" << id << " is not bytes of the file";
        }
      }
      if (damaged.missingType) {
        EXPECT_TRUE(reader
                        .Find(static_cast<std::uint16_t>(
                                  reinterpret_cast<std::uintptr_t>(damaged.missingType)),
                              static_cast<std::uint16_t>(damaged.missingId))
                        .empty());
      }

      const test_support::TempFolder elsewhere;
      const ProgramProcess process(program.Executable(), elsewhere.Path().string());
      const Panel panel(process.Id());
      ASSERT_TRUE(panel.Found()) << "no panel appeared";
      panel.Type(kMemToTest, "16");
      const std::string idle = panel.Text(kStartStop);
      panel.Click(kStartStop);
      ASSERT_TRUE(WaitUntil([&] { return panel.Text(kStartStop) != idle; })) << "no run started";
      const std::string running = panel.Text(kStartStop);
      panel.Click(kStartStop);
      EXPECT_TRUE(WaitUntil([&] { return panel.Text(kStartStop) != running; }))
          << "the run went on";

      panel.PostSystemCommand(kAboutCommand);
      const HWND about = WaitForDialogWith(process.Id(), kBuildLine);
      ASSERT_TRUE(about) << "no About box";
      ASSERT_TRUE(PressAndWaitClosed(about, IDOK));
      panel.PostTrayDoubleClick();

      const ProgramProcess second(program.Executable(), elsewhere.Path().string());
      DWORD exitCode = 1;
      ASSERT_TRUE(second.WaitForExit(exitCode)) << "a second copy kept running";
      EXPECT_EQ(exitCode, 0u);
      panel.Click(kExit);
      ASSERT_TRUE(process.WaitForExit(exitCode)) << "Exit did not end the program";
      EXPECT_EQ(exitCode, 57665u);
    }
  }

  const ProgramCopy english;
  const EnglishFile file{english};
};

TEST_F(DamagedModule, ResourcesOutsideTheFile) {
  ExpectSurvived({
      {"panel template outside the file", WildEntry(RT_DIALOG, kPanelTemplate, 0, 0x7FFFFF00)},
      {"dialog-init data outside the file",
       WildEntry(MAKEINTRESOURCEA(kDialogInit), kPanelTemplate, 0, 0xFFFFFFF0)},
      {"string block 188 outside the file", WildEntry(RT_STRING, 188, 0, 0x40000000)},
      {"panel template of 256 MiB", WildEntry(RT_DIALOG, kPanelTemplate, 4, 256u << 20)},
      {"tray menu of 0 bytes", WildEntry(RT_MENU, kTrayMenu, 4, 0)},
      {"resource section shorter than its data", {[](const EnglishFile& f) {
         Bytes bytes = f.bytes;
         const IMAGE_SECTION_HEADER section = f.Section(bytes);
         Put32(bytes, f.resourceSection + offsetof(IMAGE_SECTION_HEADER, SizeOfRawData),
               section.SizeOfRawData / 2);
         bytes.resize(section.PointerToRawData + section.SizeOfRawData / 2);
         return bytes;
       }}},
  });
}

TEST_F(DamagedModule, TrayMenus) {
  Bytes deepPopups = Repeated(Words({0x90, 'p', 0}), 20000);
  const Bytes innermost = Words({0x80, 1, 'x', 0});
  deepPopups.insert(deepPopups.end(), innermost.begin(), innermost.end());
  ExpectSurvived({
      {"menu whose items never end",
       RewrittenFile(english, {Menu(Repeated(Bytes{0, 0, 0xC9, 0, 'x', 0, 0, 0}, 2000))})},
      {"extended menu cut short",
       RewrittenFile(english,
                     {{RT_MENU, kTrayMenu, Words({1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0x81, 'T', 0})}})},
      {"popups nested 20000 deep", RewrittenFile(english, {Menu(deepPopups)})},
      {"menu without the program's commands",
       RewrittenFile(english, {Menu(Words({0x90, 'T', 0, 0x80, 1, 'x', 0}))})},
  });
}

TEST_F(DamagedModule, InstanceNames) {
  const std::string longName(65535, 'k');
  ExpectSurvived({
      {"instance name beginning with a NUL",
       RewrittenFile(english, {StringBlock(128, {{128, std::string_view("\0kt", 3)}})})},
      {"instance name with a backslash",
       RewrittenFile(english, {StringBlock(128, {{128, "Local\\k\\t"}})})},
      {"instance name of 65535 characters",
       RewrittenFile(english, {StringBlock(128, {{128, longName}})})},
  });
}

TEST_F(DamagedModule, AboutBoxTemplates) {
  // The About box's OK button as the English template has it (style, rectangle, id), and
  // as one that also tells its dialog when it gains and loses the focus (BS_NOTIFY).
  const Bytes aboutTemplate = EnglishResource(english, RT_DIALOG, kAboutTemplate);
  const Bytes okButton = Words({0x0001, 0x5001, 163, 79, 50, 14, 1, 0});
  const Bytes notifyingOkButton = Words({0x4001, 0x5001, 163, 79, 50, 14, 1, 0});
  ExpectSurvived({
      // A class no window has: the system gives up making the box, and the program shows
      // its own.
      {"About box with a label of an unknown class",
       RewrittenFile(english, {{RT_DIALOG, kAboutTemplate,
                                Replaced(aboutTemplate, Units(u"STATIC\0Copyright"sv),
                                         Units(u"STATYC\0Copyright"sv))}})},
      {"About box whose OK button notifies of its focus",
       RewrittenFile(english, {{RT_DIALOG, kAboutTemplate,
                                Replaced(aboutTemplate, okButton, notifyingOkButton)}})},
  });
}

// Seeds that between them damage every kind of resource the program takes: the panel
// template made unreadable or one it cannot drive, templates, menu, icons, dialog-init
// data and string blocks lost, texts, labels and icon pixels changed.
TEST_F(DamagedModule, FlippedBits) {
  ExpectSurvived({
      {"8 bits flipped in the resource directory, seed 1", Flipped(1, 8, true)},
      {"8 bits flipped in the resource directory, seed 9", Flipped(9, 8, true)},
      {"8 bits flipped in the resource directory, seed 12", Flipped(12, 8, true)},
      {"8 bits flipped in the resource directory, seed 14", Flipped(14, 8, true)},
      {"16 bits flipped in the resource section, seed 2", Flipped(2, 16, false)},
      {"16 bits flipped in the resource section, seed 4", Flipped(4, 16, false)},
      {"16 bits flipped in the resource section, seed 7", Flipped(7, 16, false)},
  });
}

// Formatted as they come, a module's "%n" writes through an argument and an extra "%s"
// reads one that is not there. An About box that nobody touches must not hold the status:
// its modal loop tells the panel that it is idle only when a message has woken it. A link
// to a command file beside the module is shown, and a click on it runs nothing.
TEST(BrokenLanguageModule, ForeignFormatsGiveWayToTheProgramsAndTheAboutBoxKeepsTheStatus) {
  const std::string title = "Sieveline (1049)";
  const ProgramCopy program;
  const std::string ran = program.File("ran.txt");
  const std::string command = program.File("kt.cmd");
  std::ofstream(command) << "@echo ran> \"" << ran << "\"\n";
  ASSERT_NO_FATAL_FAILURE(AddRussianModule(
      program, {StringBlock(3003, {{3001, "Built on %s for %s"}, {3002, command}, {3003, title}}),
                StringBlock(5010, {{5010, "Started %n%s%s%s%s%s%s%s%s%s"},
                                   {5011, "Finished %s (reason: %s) %s\n"},
                                   {5013, "%s: %999999999i errors %s"},
                                   {5014, "%s%n"},
                                   {5015, "%s %s %s %s"},
                                   {5016, "Error %i, %s %s %s %s %s %s %s\n"}})}));
  // One worker with the shuffling method, its second buffer high, a pause after each
  // cycle: what planting a fault needs.
  program.WriteSettings(
      "[setup]\r\nerrlog=1\r\nsignal=0\r\ntopmem=1\r\nmethod=1\r\n[tweak]\r\ntimeout=2000\r\n");
  const LanguageValueGuard language;
  SetLanguageValue(REG_DWORD, &kRussian, sizeof kRussian);
  const test_support::TempFolder elsewhere;
  const ProgramProcess process(program.Executable(), elsewhere.Path().string());
  const Panel panel(process.Id());
  ASSERT_TRUE(panel.Found()) << "no panel appeared";
  EXPECT_EQ(panel.Caption(), title);

  panel.Type(kMemToTest, "16");
  panel.Click(kStartStop);
  ASSERT_TRUE(WaitUntil([&] { return Running(panel, title); })) << panel.Caption();

  panel.PostSystemCommand(kAboutCommand);
  const HWND about = WaitForDialog(process.Id(), "About");
  ASSERT_TRUE(about) << "no About box";
  // The box is found by its caption before it has filled its labels.
  char buildLine[128] = "";
  WaitUntil([&] {
    return SendMessageA(GetDlgItem(about, kBuildLine), WM_GETTEXT, sizeof buildLine,
                        reinterpret_cast<LPARAM>(buildLine)) > 0;
  });
  EXPECT_TRUE(std::regex_match(buildLine, std::regex(R"(Built on \w{3} [ \d]\d \d{4}, 64bit)")))
      << buildLine;
  // Nothing touches the box from here on: reading the panel's fields sends, and posts nothing.
  const std::string cycles = panel.Text(kCycles);
  EXPECT_TRUE(WaitUntil([&] { return panel.Text(kCycles) != cycles; })) << "the status stood still";
  std::vector<PlantedFault> faults;
  std::string why;
  ASSERT_TRUE(PlantFaults(process.Handle(), 16 << 20, 1, faults, why)) << why;
  const PlantedFault& fault = faults.front();
  EXPECT_TRUE(WaitUntil([&] { return panel.Text(kErrorsFound) == "1"; })) << "fault not counted";
  EXPECT_TRUE(panel.Caption().starts_with(title + ": 1 errors ")) << panel.Caption();
  const HWND link = GetDlgItem(about, kLink);
  SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  SendMessageA(link, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  ASSERT_TRUE(PressAndWaitClosed(about, IDOK));

  panel.Click(kStartStop);
  EXPECT_TRUE(WaitUntil([&] { return panel.Caption() == title + ": 1 errors "; }))
      << panel.Caption();
  panel.Click(kExit);
  DWORD exitCode = 0;
  ASSERT_TRUE(process.WaitForExit(exitCode)) << "Exit did not end the program";
  EXPECT_EQ(exitCode, 57665u);
  const std::regex expected(
      "Started " + kTime +
      "\r\nmemory: 16 of \\d+ Mb, method: 1, priority: normal, work threads: 1, errstop: 0, "
      "hrsstop: 0\r\nError 1, out of \\d+ cycles, \\(\\d+% checked\\) - " +
      Hex(fault.first) + " vs " + Hex(fault.second) + " \\(" + Hex(fault.first ^ fault.second) +
      "\\), " + kTime + "\r\nFinished " + kTime + R"( \(reason: terminated by user\)\r\n)");
  EXPECT_TRUE(std::regex_match(Log(program), expected)) << Log(program);
  EXPECT_FALSE(std::filesystem::exists(ran)) << "the About link ran " << command;
}

}  // namespace
}  // namespace program_driver
