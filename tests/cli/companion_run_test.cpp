// Whole runs of the companion: to their limit, to the user's stop, and without memory to
// test.

#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <string>

#include "cli/companion_process.h"
#include "support/huge_pages.h"

namespace cli_test {
namespace {

TEST_F(CompanionTest, CyclesRunPassesWithThePanelsLogAndItsJson) {
  Companion companion(folder, {"--memory", "16", "--cycles", "3", "--method", "shuffling",
                               "--errors-limit", "7", "--time-limit", "59m", "--no-large-pages",
                               "--log", LogPath(), "--json", JsonPath()});
  // With no errors found, ending at the cycles limit exits with 0; the 59m time limit shows in the
  // log as hrsstop 1 and in the JSON as 59 × 60 = 3540 seconds.
  ASSERT_EQ(companion.Wait(), 0) << companion.Err();

  const std::string json = ReadFile(JsonPath());
  // The available memory depends on the machine, so it is read from the JSON and spliced into the
  // expected log and JSON below.
  const std::string available = JsonNumber(json, "availableMb");
  const std::string cycles = JsonNumber(json, "cycles");
  ASSERT_FALSE(available.empty());
  // Only a lower bound: the count written may pass the limit of 3.
  ASSERT_GE(std::stoi(cycles), 3);
  EXPECT_EQ(WithoutTimes(ReadFile(LogPath())),
            "Started T\r\n"
            "memory: 16 of " +
                available +
                " Mb, method: 1, priority: normal, work threads: 1, errstop: 7, hrsstop: 1\r\n"
                "Finished T (reason: cycles limit was exceeded)\r\n");
  // With 16 MB, every cycle goes through the memory once: 10 per cycle.
  const std::string checked = std::to_string(std::stoi(cycles) * 10);
  // The log path's quotes and backslashes are escaped as a JSON string would carry them, so the
  // path can be matched inside the expected JSON.
  std::string escapedLog = std::regex_replace(LogPath(), std::regex(R"(["\\])"), "\\$&");
  // Each processor's cycles, as many as the run's give or take one still ending.
  std::int64_t onProcessors = 0;
  // Each processor's entry with no errors gives its cycles in group 1; their sum is then held
  // within one cycle of the run's total.
  const std::regex processor(R"("cycles":(\d+),"errors":0\})");
  for (std::sregex_iterator it(json.begin(), json.end(), processor), end; it != end; ++it) {
    onProcessors += std::stoll((*it)[1]);
  }
  EXPECT_LE(std::abs(onProcessors - std::stoll(cycles)), 1) << json;
  // The worker's pages on its processor's node.
  const std::regex onNode(
      R"("workers":\[\{"worker":0,"node":\d+,"pagesOnNodePercent":(99\.\d|100\.0)\}\])");
  // The workers' entry is checked here first, because the comparison below swaps it for W: the
  // page share varies between 99.x and 100.0.
  EXPECT_TRUE(std::regex_search(json, onNode)) << json;
  // The processors list and the workers entry are replaced by P and W so that the rest of the JSON
  // can be compared whole; the T, E and H in the expected text stand for what WithoutTimes leaves
  // there.
  EXPECT_EQ(std::regex_replace(std::regex_replace(WithoutTimes(json), onNode, "\"workers\":W"),
                               std::regex(R"("processors":\[[^\]]+\])"), "\"processors\":P"),
            "{\"version\":\"" SIEVELINE_VERSION
            "\",\"program\":\"sieveline-cli\",\"memoryMb\":16,\"availableMb\":" +
                available +
                ",\"method\":\"shuffling\",\"threads\":1,\"priority\":\"normal\","
                "\"highMemory\":false,\"delayMs\":0,\"errorsLimit\":7,\"timeLimitSeconds\":3540,"
                "\"cyclesLimit\":3,\"log\":\"" +
                escapedLog +
                "\",\"start\":\"T\",\"finish\":\"T\",\"state\":\"finished\",\"updated\":\"T\","
                "\"workersAsked\":1,\"workersStarted\":1,"
                "\"largePagesMb\":0,\"lockedMb\":0,\"errorsFound\":0,\"cycles\":" +
                cycles + ",\"checkedPercent\":" + checked +
                ".0,\"stopReason\":\"cycles limit was exceeded\","
                "\"failMask\":\"0000000000000000\",\"lostRecords\":0,\"elapsedMs\":E,"
                "\"errorsByMinute\":{},\"errorsByWorker\":{},\"errors\":[],"
                "\"diagnosis\":{\"verdict\":\"none\",\"advice\":\"No error was found: nothing "
                "to do.\",\"words\":0,\"bits\":{},\"byteLanes\":{},\"boundTo\":\"none\","
                "\"processorsWithErrors\":0,\"coresWithErrors\":0},\"hardwareErrors\":H,"
                "\"processors\":P,\"workers\":W}\n");
  // Each line matching kSystemReports becomes "S", and three such lines are expected after the
  // counts.
  EXPECT_EQ(std::regex_replace(companion.Out(), kSystemReports, "S\n"),
            "Test stopped (cycles limit was exceeded)\nErrors: 0\nCycles: " + cycles +
                "\nChecked: " + checked + "%\nS\nS\nS\n");
}

TEST_F(CompanionTest, InterruptEndsTheRunAsTheUsersStop) {
  Companion companion(folder,
                      {"--memory", "16", "--delay", "100", "--log", LogPath(), "--json", "-"});
  // Waiting until cycling makes SIGINT land during the test itself, not during its setup.
  ASSERT_TRUE(companion.WaitUntilCycling()) << companion.Err();
  kill(companion.Pid(), SIGINT);
  // An interrupt is the user's stop, not a failure, so the exit code is 0.
  EXPECT_EQ(companion.Wait(), 0);
  const std::string log = ReadFile(LogPath());
  EXPECT_TRUE(log.ends_with(" (reason: terminated by user)\r\n")) << log;
  EXPECT_NE(companion.Out().find("\"stopReason\":\"terminated by user\""), std::string::npos);
  EXPECT_NE(companion.Err().find("Test stopped (terminated by user)\n"), std::string::npos);
  // Large pages by default: huge ones where the system makes them, all locked as root.
  const std::string json = companion.Out();
  // Large pages are only asserted where transparent huge pages are advisable; elsewhere their
  // absence is allowed.
  if (test_support::TransparentHugePagesAdvisable()) {
    // More than 8 of the 16 MB must be in large pages.
    EXPECT_GT(std::stoi(JsonNumber(json, "largePagesMb")), 8) << json;
    EXPECT_EQ(companion.Err().find("No large pages"), std::string::npos) << companion.Err();
  }
// The sanitizers' runtimes turn mlock into nothing.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (geteuid() == 0) {
    // When running as root, all 16 MB must be locked.
    EXPECT_EQ(JsonNumber(json, "lockedMb"), "16") << json;
  }
#endif
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Sanitizers reserve more address space than the limit leaves.
TEST_F(CompanionTest, RunWithoutTestMemoryEndsWithItsOwnCode) {
  // ulimit -v 300000 caps the address space at 300000 KB, about 293 MB, which is far below the
  // 1024 MB asked for.
  Companion companion(folder, {"--memory", "1024", "--log", LogPath(), "--json", "-"},
                      "ulimit -v 300000");
  // Exit code 3 is kept for test memory that could not be allocated.
  EXPECT_EQ(companion.Wait(), 3) << companion.Err();
  const std::string json = companion.Out();
  // The log still gives the settings, then warns that 0 of 1 threads started before naming the
  // reason.
  EXPECT_EQ(WithoutTimes(ReadFile(LogPath())),
            "Started T\r\nmemory: 1024 of " + JsonNumber(json, "availableMb") +
                " Mb, method: 0, priority: normal, work threads: 1, errstop: 0, hrsstop: 0\r\n"
                "**Warning: 0 work thread(s) of 1 started\r\n"
                "Finished T (reason: test memory could not be allocated)\r\n");
  // The JSON counts the worker that was asked for but never started, and reports nothing large or
  // locked.
  EXPECT_NE(json.find("\"workersAsked\":1,\"workersStarted\":0,\"largePagesMb\":0,"
                      "\"lockedMb\":0,\"errorsFound\":0,"),
            std::string::npos)
      << json;
}
#endif

}  // namespace
}  // namespace cli_test
