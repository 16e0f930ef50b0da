// 16 MB test runs driven from the panel: a refused field, Start, a burst of faults planted
// in the running program's memory found and logged, Stop, an exit during a run that asks; a
// run ended from outside right after it showed errors; the About box during a run; and
// twenty runs that leave nothing behind.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <vector>

#include "panel.h"
#include "planted_fault.h"
#include "program_copy.h"
#include "program_process.h"
#include "wait_until.h"

namespace program_driver {
namespace {

constexpr std::uint64_t kShareBytes = 16 << 20;
// One worker with the shuffling method, its second buffer high, a pause after each cycle;
// large pages asked for, which Wine refuses: the run goes on on normal pages, the same.
constexpr const char* kSettings =
    "[setup]\r\nerrlog=1\r\nsignal=0\r\ntopmem=1\r\nmethod=1\r\n"
    "[tweak]\r\ntimeout=2000\r\nlargepages=1\r\n";
constexpr WPARAM kAboutCommand = 0x4200;
constexpr const char* kConfirmExit =
    "Are you sure you want to stop testing and quit the application?";
const std::string kTime = R"(\d\d:\d\d:\d\d)";

std::string Hex(std::uint64_t word) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIX64, word);
  return text;
}

std::string StartEntry(const std::string& available) {
  return "Started " + kTime + "\r\nmemory: 16 of " + available +
         " Mb, method: 1, priority: normal, work threads: 1, errstop: 0, hrsstop: 0\r\n";
}

std::string FinishEntry() {
  return "Finished " + kTime + R"( \(reason: terminated by user\)\r\n)";
}

// The caption of a run's status, with its spinner, comes once a cycle has ended.
bool Running(const Panel& panel) {
  const std::string caption = panel.Caption();
  return panel.Text(kStartStop) == "Stop" && caption.starts_with("Sieveline: 0 errors ") &&
         caption != "Sieveline: 0 errors ";
}

bool Stopped(const Panel& panel) {
  return panel.Text(kStartStop) == "Start" && panel.Caption() == "Sieveline: 0 errors ";
}

// A copy of the program started with its settings from another folder, and its panel.
class TestRun : public ::testing::Test {
 protected:
  // Fatal when no panel appears.
  void Start(const char* settings) {
    program.WriteSettings(settings);
    m_process.emplace(program.Executable(), elsewhere.Path().string());
    m_panel.emplace(m_process->Id());
    ASSERT_TRUE(m_panel->Found()) << "no panel appeared";
  }

  const ProgramCopy program;
  const test_support::TempFolder elsewhere;
  std::optional<ProgramProcess> m_process;
  std::optional<Panel> m_panel;
};

TEST_F(TestRun, FindsABurstOfPlantedFaultsLogsThemAndAsksBeforeQuitting) {
  ASSERT_NO_FATAL_FAILURE(Start(kSettings));
  const ProgramProcess& process = *m_process;
  const Panel& panel = *m_panel;

  panel.Type(kMemToTest, "5");
  panel.Click(kStartStop);
  EXPECT_EQ(panel.Caption(), "Sieveline");
  EXPECT_EQ(panel.Text(kStartStop), "Start");
  EXPECT_TRUE(panel.Focused(kMemToTest));
  EXPECT_TRUE(program.LogFiles().empty());

  panel.Type(kMemToTest, "16");
  panel.Click(kStartStop);
  EXPECT_EQ(panel.Caption(), "Sieveline: initializing...");
  ASSERT_TRUE(WaitUntil([&] { return Running(panel); })) << panel.Caption();
  EXPECT_FALSE(panel.Enabled(kExit));
  const std::string available = panel.Text(kMemAvailable);

  // A burst: every record is counted, shown and logged.
  constexpr std::size_t kFaults = 500;
  std::vector<PlantedFault> faults;
  std::string why;
  ASSERT_TRUE(PlantFaults(process.Handle(), kShareBytes, kFaults, faults, why)) << why;
  EXPECT_TRUE(WaitUntil([&] { return panel.Text(kErrorsFound) == "500"; }))
      << "faults not found: " << panel.Text(kErrorsFound);
  EXPECT_TRUE(WaitUntil([&] { return panel.Caption().starts_with("Sieveline: 500 errors "); }));
  EXPECT_TRUE(std::regex_match(panel.Text(kTimeElapsed), std::regex(kTime)));

  panel.Click(kStartStop);
  EXPECT_TRUE(WaitUntil([&] { return panel.Caption() == "Sieveline: 500 errors "; }));
  EXPECT_EQ(panel.Text(kStartStop), "Start");
  EXPECT_TRUE(panel.Enabled(kExit));
  EXPECT_EQ(panel.Text(kErrorsFound), "500");

  // A second run, left by closing the panel: No keeps it going, Yes ends it and the program.
  panel.Click(kStartStop);
  ASSERT_TRUE(WaitUntil([&] { return Running(panel); })) << panel.Caption();
  std::string question;
  panel.PostSystemCommand(SC_CLOSE);
  ASSERT_TRUE(AnswerWarning(process.Id(), IDNO, question));
  EXPECT_EQ(question, kConfirmExit);
  const std::string cycles = panel.Text(kCycles);
  EXPECT_TRUE(WaitUntil([&] { return panel.Text(kCycles) != cycles; })) << "the run stopped";
  EXPECT_EQ(panel.Text(kStartStop), "Stop");
  panel.PostSystemCommand(SC_CLOSE);
  ASSERT_TRUE(AnswerWarning(process.Id(), IDYES, question));
  DWORD exitCode = 0;
  ASSERT_TRUE(process.WaitForExit(exitCode)) << "the program did not end";
  EXPECT_EQ(exitCode, 57665u);

  // Both runs' entries, in order; two runs in the same second share one file. The
  // records come in the order the cycle visits the words.
  std::string log;
  for (const std::string& file : program.LogFiles()) log += test_support::ReadFile(file);
  std::vector<std::string> entries;
  for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    entries.push_back(log.substr(at, end + 2 - at));
  }
  ASSERT_EQ(entries.size(), 2 + kFaults + 1 + 2 + 1) << log;
  EXPECT_TRUE(std::regex_match(entries[0] + entries[1], std::regex(StartEntry(available))));
  const std::regex errorEntry(R"(Error (\d+), out of (\d+) cycles, \((\d+)% checked\) - )"
                              R"(([0-9A-F]{16}) vs ([0-9A-F]{16}) \(([0-9A-F]{16})\), )" +
                              kTime + "\r\n");
  std::set<std::string> expected, found;
  for (const PlantedFault& fault : faults) {
    expected.insert(Hex(fault.first) + " " + Hex(fault.second) + " " +
                    Hex(fault.first ^ fault.second));
  }
  for (std::size_t i = 0; i < kFaults; ++i) {
    std::smatch error;
    ASSERT_TRUE(std::regex_match(entries[2 + i], error, errorEntry)) << entries[2 + i];
    EXPECT_EQ(std::stoul(error[1]), i + 1);
    // A cycle of one 16 MB worker checks its memory once: ten percent on the shown scale.
    EXPECT_EQ(std::stoul(error[3]), 10 * std::stoul(error[2]));
    found.insert(error[4].str() + " " + error[5].str() + " " + error[6].str());
  }
  EXPECT_EQ(found, expected);
  const std::string rest =
      entries[2 + kFaults] + entries[3 + kFaults] + entries[4 + kFaults] + entries[5 + kFaults];
  EXPECT_TRUE(
      std::regex_match(rest, std::regex(FinishEntry() + StartEntry(available) + FinishEntry())))
      << rest;
}

// Ended from outside the moment the panel shows errors, as a crash of the system would end
// it: the log already holds every error shown, and no finish entry.
TEST_F(TestRun, TerminatedRightAfterShowingErrorsLeavesThemInTheLog) {
  ASSERT_NO_FATAL_FAILURE(Start(kSettings));
  const ProgramProcess& process = *m_process;
  const Panel& panel = *m_panel;
  panel.Type(kMemToTest, "16");
  panel.Click(kStartStop);
  ASSERT_TRUE(WaitUntil([&] { return Running(panel); })) << panel.Caption();

  std::vector<PlantedFault> faults;
  std::string why;
  ASSERT_TRUE(PlantFaults(process.Handle(), kShareBytes, 40, faults, why)) << why;
  std::string shown;
  ASSERT_TRUE(WaitUntil([&] {
    shown = panel.Text(kErrorsFound);
    return shown != "0";
  }));
  TerminateProcess(process.Handle(), 1);
  WaitForSingleObject(process.Handle(), kDeadlineMs);

  ASSERT_EQ(program.LogFiles().size(), 1u);
  const std::string log = test_support::ReadFile(program.LogFiles()[0]);
  const std::regex errorEntry(R"(\r\nError \d+, out of )");
  const auto logged = std::distance(std::sregex_iterator(log.begin(), log.end(), errorEntry),
                                    std::sregex_iterator());
  EXPECT_GE(logged, std::stol(shown)) << log;
  EXPECT_EQ(log.find("Finished"), std::string::npos) << log;
}

TEST_F(TestRun, KeepsTickingBehindTheAboutBoxAndLeavesNothingBehindAfterTwentyRuns) {
  ASSERT_NO_FATAL_FAILURE(Start("[setup]\r\nerrlog=0\r\nsignal=0\r\n"));
  const ProgramProcess& process = *m_process;
  const Panel& panel = *m_panel;
  panel.Type(kMemToTest, "16");

  auto run = [&](bool openAbout) {
    panel.Click(kStartStop);
    ASSERT_TRUE(WaitUntil([&] { return Running(panel); })) << panel.Caption();
    if (openAbout) {
      panel.PostSystemCommand(kAboutCommand);
      HWND about = WaitForDialog(process.Id(), "About");
      ASSERT_TRUE(about) << "no About box";
      const std::string cycles = panel.Text(kCycles);
      // A modal box tells its owner that it is idle each time its queue runs empty, so the
      // pointer moves over it, as a user's would.
      EXPECT_TRUE(WaitUntil([&] {
        PostMessageA(about, WM_MOUSEMOVE, 0, 0);
        return panel.Text(kCycles) != cycles;
      })) << "no status behind the About box; owner "
          << GetWindow(about, GW_OWNER);
      ASSERT_TRUE(PressAndWaitClosed(about, IDOK));
    }
    panel.Click(kStartStop);
    ASSERT_TRUE(WaitUntil([&] { return Stopped(panel); })) << panel.Caption();
  };
  // What a first run and the About box set up once lasts for the process's life, so the
  // counts are taken after them.
  ASSERT_NO_FATAL_FAILURE(run(true));
  const DWORD handles = process.HandleCount();
  const DWORD threads = process.ThreadCount();
  const SIZE_T committed = process.CommittedBytes();
  ASSERT_GT(handles, 0u);
  ASSERT_GT(committed, 0u);
  for (int i = 0; i < 20; ++i) ASSERT_NO_FATAL_FAILURE(run(false));
  // One run's buffers alone are 16 MB.
  EXPECT_EQ(process.ThreadCount(), threads);
  EXPECT_LE(process.HandleCount(), handles + 10);
  EXPECT_LE(process.CommittedBytes(), committed + (8 << 20));
}

}  // namespace
}  // namespace program_driver
