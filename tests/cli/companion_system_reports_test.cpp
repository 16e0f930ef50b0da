// The companion over a fake EDAC tree: the hardware errors the system reports, and how
// they decide the run's result with its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/companion_process.h"

namespace cli_test {
namespace {

// The companion over a fake EDAC tree, raised while the run goes as the kernel raises it:
// memory errors the system reported fail a run that found none of its own, corrected
// ones pass with --allow-corrected, uncorrected ones never; without EDAC, nothing changes.
TEST_F(CompanionTest, MemoryErrorsTheSystemReportsDecideWithTheRunsOwn) {
  const std::filesystem::path tree = folder.Path() / "mc";
  const auto write = [&tree](const std::string& file, const std::string& text) {
    std::filesystem::create_directories((tree / file).parent_path());
    test_support::WriteFile((tree / file).string(), text);
  };
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> raised;  // in this order
    int exitCode;
    std::string line;  // the live line
    std::string counts;
    std::string summary;  // the result text's line
  } cases[] = {
      {"3 corrected on one DIMM",
       {},
       {{"mc0/dimm0/dimm_ce_count", "3\n"}, {"mc0/ce_count", "3\n"}},
       1,
       "Hardware: 3 corrected memory errors on DIMM_A1 (mc0, channel 0 slot 0)",
       "\"memoryCorrected\":3,\"memoryUncorrected\":0,\"otherHardware\":0,\"byDimm\":[{"
       "\"label\":\"DIMM_A1\",\"location\":\"mc0, channel 0 slot 0\",\"corrected\":3,"
       "\"uncorrected\":0}]",
       "System reports (edac): 3 corrected and 0 uncorrected memory errors, 0 other hardware "
       "errors\nVerdict: corrected (memory errors the system reported: 3)\n"},
      {"the same, corrected ones allowed",
       {"--allow-corrected"},
       {{"mc0/dimm0/dimm_ce_count", "3\n"}, {"mc0/ce_count", "3\n"}},
       0,
       "Hardware: 3 corrected memory errors on DIMM_A1 (mc0, channel 0 slot 0)",
       "\"memoryCorrected\":3,",
       "Named: DIMM_A1 (mc0, channel 0 slot 0)\n"},
      {"uncorrected on no DIMM, corrected ones allowed",
       {"--allow-corrected"},
       {{"mc0/ue_count", "1\n"}},
       1,
       "Hardware: 1 uncorrected memory error on mc0",
       "\"memoryCorrected\":0,\"memoryUncorrected\":1,\"otherHardware\":0,\"byDimm\":[]",
       "Verdict: corrected (memory errors the system reported: 1)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* file :
         {"mc0/ce_count", "mc0/ue_count", "mc0/dimm0/dimm_ce_count", "mc0/dimm0/dimm_ue_count"}) {
      write(file, "0\n");
    }
    write("mc0/dimm0/dimm_label", "DIMM_A1\n");
    write("mc0/dimm0/dimm_location", "channel 0 slot 0 \n");
    std::vector<std::string> args = {tree.string(), "--memory", "16",      "--delay",
                                     "100",         "--json",   JsonPath()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Companion companion(folder, args, "", SIEVELINE_EDAC_COMPANION);
    ASSERT_TRUE(companion.WaitUntilCycling()) << companion.Err();
    for (const auto& [file, text] : c.raised) write(file, text);
    for (int i = 0; i < 100 && companion.Err().find(c.line) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(companion.Err().find(c.line + "\n"), std::string::npos) << companion.Err();
    // Announced only once the JSON file holds it.
    const std::string running = ReadFile(JsonPath());
    EXPECT_NE(running.find("\"state\":\"running\""), std::string::npos) << running;
    EXPECT_NE(running.find(c.counts), std::string::npos) << running;

    kill(companion.Pid(), SIGINT);
    EXPECT_EQ(companion.Wait(), c.exitCode) << companion.Err();
    const std::string json = ReadFile(JsonPath());
    EXPECT_NE(json.find("\"diagnosis\":{\"verdict\":\"corrected\",\"advice\":\"The system "
                        "reported memory errors that ECC kept from this test"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"hardwareErrors\":{\"source\":\"edac\",\"note\":\"\"," + c.counts),
              std::string::npos)
        << json;
    EXPECT_EQ(Count(companion.Err(), std::regex("Hardware: ")), 1u) << companion.Err();
    EXPECT_NE(companion.Out().find(c.summary), std::string::npos) << companion.Out();
  }
  // Without EDAC: as before, and the note why nothing could be read.
  Companion without(
      folder, {(folder.Path() / "none").string(), "--memory", "16", "--cycles", "1", "--json", "-"},
      "", SIEVELINE_EDAC_COMPANION);
  EXPECT_EQ(without.Wait(), 0) << without.Err();
  EXPECT_NE(without.Out().find("\"diagnosis\":{\"verdict\":\"none\","), std::string::npos);
  EXPECT_NE(without.Out().find("\"hardwareErrors\":{\"source\":\"none\",\"note\":\"no EDAC "
                               "memory controller is loaded\",\"memoryCorrected\":0,"),
            std::string::npos)
      << without.Out();
  EXPECT_NE(without.Err().find("System reports: none can be read (no EDAC memory controller is "
                               "loaded)\n"),
            std::string::npos)
      << without.Err();
}

// Counters the system reports that no sum can hold: every total saturates, reads "at
// least" and is flagged, and the run fails as the errors announced say. What cannot be
// read without waiting (a FIFO) is passed over and named; a label's escape sequences
// show escaped.
TEST_F(CompanionTest, SystemCountsThatWouldWrapSaturateAndStillFail) {
  const std::filesystem::path tree = folder.Path() / "mc";
  const auto write = [&tree](const std::string& file, const std::string& text) {
    std::filesystem::create_directories((tree / file).parent_path());
    test_support::WriteFile((tree / file).string(), text);
  };
  const std::string half = "9223372036854775808\n", max = "18446744073709551615\n";
  const struct {
    const char* name;
    std::vector<std::vector<std::pair<std::string, std::string>>> steps;  // polled apart
    std::size_t lines;  // live lines of the system's reports
    std::string summary;
  } cases[] = {
      {"2^63 on two DIMMs, the total at the maximum",
       {{{"mc0/dimm0/dimm_ce_count", half},
         {"mc0/dimm1/dimm_ce_count", half},
         {"mc0/ce_count", max}}},
       2,
       "(edac): at least 18446744073709551615 corrected and 0 uncorrected"},
      {"2^64-1 plus 1",
       {{{"mc0/dimm0/dimm_ce_count", max}, {"mc0/dimm1/dimm_ce_count", "1\n"}}},
       2,
       "(edac): at least 18446744073709551615 corrected"},
      {"2^63 corrected and uncorrected",
       {{{"mc0/dimm0/dimm_ce_count", half}, {"mc0/dimm0/dimm_ue_count", half}}},
       2,
       "Verdict: corrected (memory errors the system reported: at least 18446744073709551615)"},
      {"a rise that wraps after a reset",
       {{{"mc0/dimm0/dimm_ce_count", max}}, {{"mc0/dimm0/dimm_ce_count", "5\n"}}},
       2,
       "(edac): at least 18446744073709551615 corrected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(tree);
    for (const char* file :
         {"mc0/ce_count", "mc0/ue_count", "mc0/dimm0/dimm_ce_count", "mc0/dimm0/dimm_ue_count",
          "mc0/dimm1/dimm_ce_count", "mc0/dimm1/dimm_ue_count"}) {
      write(file, "0\n");
    }
    write("mc0/dimm0/dimm_label", "DIMM\x1b[2J_A1\n");
    write("mc0/dimm1/dimm_location", "channel 1 slot 0\n");
    for (const char* file : {"mc0/ce_noinfo_count", "mc0/dimm1/dimm_label"}) {
      ASSERT_EQ(mkfifo((tree / file).c_str(), 0600), 0);
    }
    Companion companion(folder, {tree.string(), "--memory", "16", "--json", JsonPath()}, "",
                        SIEVELINE_EDAC_COMPANION);
    ASSERT_TRUE(companion.WaitUntilCycling()) << companion.Err();
    std::size_t lines = 0;
    for (const auto& step : c.steps) {
      for (const auto& [file, text] : step) write(file, text);
      for (int i = 0; i < 100 && Count(companion.Err(), std::regex("Hardware: ")) == lines; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      lines = Count(companion.Err(), std::regex("Hardware: "));
    }
    kill(companion.Pid(), SIGINT);
    EXPECT_EQ(companion.Wait(), 1) << companion.Err();
    EXPECT_EQ(Count(companion.Err(), std::regex("Hardware: ")), c.lines) << companion.Err();
    EXPECT_NE(companion.Err().find("on DIMM\\u001b[2J_A1 (mc0, dimm0)"), std::string::npos)
        << companion.Err();
    const std::string json = ReadFile(JsonPath());
    EXPECT_NE(json.find("\"verdict\":\"corrected\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"note\":\"passed over, not regular files: mc0/ce_noinfo_count, "
                        "mc0/dimm1/dimm_label\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(",\"saturated\":true}"), std::string::npos) << json;
    EXPECT_NE(companion.Out().find(c.summary), std::string::npos) << companion.Out();
    EXPECT_NE(companion.Out().find("; passed over, not regular files: "), std::string::npos);
  }
}

}  // namespace
}  // namespace cli_test
