// Settings files as users leave them, each through a start of the program, an optional
// 16 MB run and Exit: what the panel shows, that it ignores notifications other than a
// click, its exit code, and the settings and logs left on disk.

#include <gtest/gtest.h>

#include "panel.h"
#include "program_copy.h"
#include "program_process.h"
#include "wait_until.h"

namespace program_driver {
namespace {

struct SettingsCase {
  const char* name;
  const char* file;
  int runMethod;  // the list entry a run is started with; -1 for no run
  const char* methodShown;
  bool logTesting, alarmOnError, highMemory;  // the boxes as shown
  const char* savedMethod;
  std::size_t logs;
};

// The method the companion sweeps with (2), or one above it, is not on the panel's list.
const SettingsCase kCases[] = {
    {"sweeping kept through a run", "[setup]\r\nmethod=2\r\nerrlog=1\r\nsignal=1\r\n", 0, "random",
     true, true, false, "2", 1},
    {"above sweeping read as it", "[setup]\r\nmethod=7\r\nerrlog=0\r\nsignal=1\r\ntopmem=1\r\n", -1,
     "random", false, true, true, "2", 0},
    {"sweeping replaced by a run", "[setup]\r\nmethod=2\r\nerrlog=0\r\nsignal=0\r\n", 1, "random",
     false, false, false, "1", 0},
    {"shuffling", "[setup]\r\nmethod=1\r\nerrlog=0\r\nsignal=0\r\ntopmem=1\r\n", -1, "shuffling",
     false, false, true, "1", 0},
};

TEST(SettingsFile, ShownKeptAndWrittenBack) {
  for (const SettingsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProgramCopy program;
    program.WriteSettings(c.file);
    const test_support::TempFolder elsewhere;
    const ProgramProcess process(program.Executable(), elsewhere.Path().string());
    const Panel panel(process.Id());
    ASSERT_TRUE(panel.Found()) << "no panel appeared";

    EXPECT_EQ(panel.Text(kMethodList), c.methodShown);
    EXPECT_EQ(panel.Text(kPriorityList), "normal");
    EXPECT_EQ(panel.Checked(kLogTesting), c.logTesting);
    EXPECT_EQ(panel.Checked(kAlarmOnError), c.alarmOnError);
    EXPECT_EQ(panel.Checked(kHighMemory), c.highMemory);

    // An edit's change under a button's id is no click: nothing starts, nothing ends.
    panel.Notify(kStartStop, EN_CHANGE);
    panel.Notify(kExit, EN_CHANGE);
    EXPECT_EQ(panel.Caption(), "Sieveline");
    EXPECT_TRUE(process.Running());

    if (c.runMethod >= 0) {
      panel.Type(kMemToTest, "16");
      panel.Select(kMethodList, c.runMethod);
      panel.Click(kStartStop);
      ASSERT_TRUE(WaitUntil([&] { return panel.Text(kStartStop) == "Stop"; })) << panel.Caption();
      panel.Click(kStartStop);
      ASSERT_TRUE(WaitUntil([&] { return panel.Enabled(kExit); })) << panel.Caption();
    }
    panel.Click(kExit);
    DWORD exitCode = 0;
    ASSERT_TRUE(process.WaitForExit(exitCode)) << "Exit did not end the program";
    EXPECT_EQ(exitCode, 57665u);
    const std::string settings = program.SettingsPath();
    EXPECT_EQ(ProfileText(settings, "setup", "method"), c.savedMethod);
    EXPECT_EQ(ProfileText(settings, "setup", "errlog"), c.logTesting ? "1" : "0");
    EXPECT_EQ(ProfileText(settings, "setup", "signal"), c.alarmOnError ? "1" : "0");
    EXPECT_EQ(ProfileText(settings, "setup", "topmem"), c.highMemory ? "1" : "0");
    EXPECT_EQ(program.LogFiles().size(), c.logs);
  }
}

}  // namespace
}  // namespace program_driver
