// The companion over fake EDAC and hwmon trees: the hardware errors the system reports and
// how they decide the run's result with its own, and the modules' temperatures beside the
// errors.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/changed_words.h"
#include "cli/companion_process.h"
#include "cli/rendered_page.h"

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
    ASSERT_TRUE(Eventually([&] {
      return companion.Err().find(c.line + "\n") != std::string::npos;
    })) << companion.Err();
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

// The companion over a fake hwmon tree whose module sensor is rewritten every 100 ms, as a
// driver would: the module crossing its max is told once per crossing, an error found
// while it is above carries the temperatures of that moment and its advice says so, and
// the result gives each module's range. The processor's sensor is left alone.
TEST_F(CompanionTest, ModuleTemperaturesAreReadBesideTheErrors) {
  const std::filesystem::path hwmon = folder.Path() / "hwmon";
  const auto device = [&](const std::string& folderName, const std::string& driver,
                          const std::string& address) {
    std::filesystem::create_directories(hwmon / folderName);
    std::filesystem::create_directories(hwmon / "devices" / address);
    std::filesystem::create_directory_symlink("../devices/" + address,
                                              hwmon / folderName / "device");
    test_support::WriteFile((hwmon / folderName / "name").string(), driver + "\n");
  };
  device("hwmon0", "spd5118", "0-0050");
  test_support::WriteFile((hwmon / "hwmon0/temp1_max").string(), "60000\n");
  test_support::WriteFile((hwmon / "hwmon0/temp1_crit").string(), "90000\n");
  device("hwmon1", "jc42", "0-0018");
  test_support::WriteFile((hwmon / "hwmon1/temp1_input").string(), "40000\n");
  device("hwmon2", "k10temp", "0000:00:18.3");
  test_support::WriteFile((hwmon / "hwmon2/temp1_input").string(), "99000\n");
  std::atomic<int> milli{45000};
  std::atomic<bool> writing{true};
  std::thread driver([&] {
    while (writing) {
      test_support::WriteFile((hwmon / "hwmon0/temp1_input").string(),
                              std::to_string(milli.load()) + "\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const std::string log = folder.File("run.log");
  const std::string page = folder.File("report.html");
  std::vector<std::string> args = SweepArgs(log, JsonPath());
  args.insert(args.begin(), (folder.Path() / "mc").string());
  args.insert(args.end(), {"--html", page});
  Companion companion(folder, args, "", SIEVELINE_EDAC_COMPANION);
  const auto waitFor = [&](const std::string& text, std::size_t count) {
    return Eventually([&] { return Count(companion.Err(), std::regex(text)) >= count; }) &&
           Count(companion.Err(), std::regex(text)) == count;
  };
  const std::string crossing =
      "Temperature: 0-0050 \\(spd5118\\) at 7[01] C, above its max of 60 C\n";
  EXPECT_TRUE(companion.WaitUntilCycling()) << companion.Err();
  milli = 70000;
  EXPECT_TRUE(waitFor(crossing, 1)) << companion.Err();
  ChangeWords(companion.Pid(), 0, 1, [](std::size_t, std::uint64_t word) { return word ^ 2; });
  EXPECT_TRUE(waitFor("Error 1: ", 1)) << companion.Err();
  // Held below the max until a checkpoint shows it read there, the file's rewrites being
  // read cut now and then.
  milli = 50000;
  EXPECT_TRUE(Eventually([&] {
    return ReadFile(JsonPath())
               .find(
                   "\"sensor\":\"0-0050\",\"driver\":\"spd5118\",\"limitMax\":60,"
                   "\"limitCrit\":90,\"first\":45,\"min\":45,\"max\":70,\"last\":50,") !=
           std::string::npos;
  })) << ReadFile(JsonPath());
  milli = 71000;
  EXPECT_TRUE(waitFor(crossing, 2)) << companion.Err();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(companion.Pid(), SIGINT);
  EXPECT_EQ(companion.Wait(), 1) << companion.Err();
  writing = false;
  driver.join();

  const std::string json = ReadFile(JsonPath());
  EXPECT_NE(json.find(",\"temperatures\":[{\"sensor\":\"0-0018\",\"celsius\":40},{\"sensor\":"
                      "\"0-0050\",\"celsius\":70}]}],"),
            std::string::npos)
      << json;
  const std::string advice = "The errors began with 0-0050 at 70 C, above its max of 60 C";
  EXPECT_NE(JsonText(json, "advice").find(advice), std::string::npos) << json;
  EXPECT_NE(companion.Out().find(advice), std::string::npos) << companion.Out();
  // Series of a reading every 10 s from the start: how many the run's length decides.
  EXPECT_NE(
      json.find("\"temperatureSource\":\"hwmon\",\"temperatureNote\":\"\",\"temperatures\":["
                "{\"sensor\":\"0-0018\",\"driver\":\"jc42\",\"limitMax\":null,\"limitCrit\":"
                "null,\"first\":40,\"min\":40,\"max\":40,\"last\":40,\"seriesStepSeconds\":10,"
                "\"series\":[[0,40]"),
      std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"sensor\":\"0-0050\",\"driver\":\"spd5118\",\"limitMax\":60,\"limitCrit\":"
                      "90,\"first\":45,\"min\":45,\"max\":71,\"last\":71,\"seriesStepSeconds\":10,"
                      "\"series\":[[0,45]"),
            std::string::npos)
      << json;
  EXPECT_NE(companion.Out().find("Temperatures (hwmon): 0-0018 40 to 40 C, 0-0050 45 to 71 C\n"),
            std::string::npos)
      << companion.Out();

  // The page, as a browser lays it out: the verdict, the figures, and the error's moment
  // on the plots of the errors and of the temperatures.
  std::string browser;
  const std::string dom = RenderedPage(page, browser);
  if (browser.empty()) GTEST_SKIP() << "no headless browser (chromium-headless-shell) installed";
  const std::string marked = "error at " + JsonText(json, "time").substr(1, 24);
  EXPECT_NE(
      Element(dom, "<section id=\"verdict\"", "</section>").find("Fail: 1 errors, verdict stuck"),
      std::string::npos)
      << dom;
  EXPECT_NE(
      Element(dom, "<table id=\"figures\"", "</table>").find("<th>Errors found</th><td>1</td>"),
      std::string::npos)
      << dom;
  EXPECT_NE(Element(dom, "<svg id=\"errors-cumulative\"", "</svg>").find(marked), std::string::npos)
      << marked << "\n"
      << dom;
  EXPECT_NE(Element(dom, "<svg id=\"temperatures\"", "</svg>").find(marked), std::string::npos)
      << dom;
  EXPECT_NE(dom.find("advice\">A few bad cells"), std::string::npos) << dom;
}

// Counters the system reports that no sum can hold: every total saturates, reads "at
// least" and is flagged, and the run fails as the errors announced say. What cannot be
// read without waiting (a FIFO) is passed over and named; a label's or a sensor's control
// characters (C0, DEL, C1) show escaped on every line and in the JSON, never raw.
TEST_F(CompanionTest, SystemCountsThatWouldWrapSaturateAndStillFail) {
  const std::filesystem::path tree = folder.Path() / "mc";
  const auto write = [&tree](const std::string& file, const std::string& text) {
    std::filesystem::create_directories((tree / file).parent_path());
    test_support::WriteFile((tree / file).string(), text);
  };
  const std::string half = "9223372036854775808\n", max = "18446744073709551615\n";
  const std::filesystem::path hwmon = folder.Path() / "hwmon";
  const std::string address = std::string("0-00\xc2\x9b") + "5\x7f" + "0";  // C1 and DEL
  std::filesystem::create_directories(hwmon / "hwmon0");
  std::filesystem::create_directories(hwmon / "devices" / address);
  std::filesystem::create_directory_symlink("../devices/" + address, hwmon / "hwmon0" / "device");
  test_support::WriteFile((hwmon / "hwmon0/name").string(), "jc42\n");
  test_support::WriteFile((hwmon / "hwmon0/temp1_input").string(), "40000\n");
  const std::regex raw("[\x01-\x08\x0b-\x1f\x7f]|\xc2[\x80-\x9f]");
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
    write("mc0/dimm0/dimm_label", std::string("DIMM\x1b[2J\xc2\x9b") + "2J\x7f_A1\n");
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
      ASSERT_TRUE(Eventually([&] {
        return Count(companion.Err(), std::regex("Hardware: ")) > lines;
      })) << companion.Err();
      lines = Count(companion.Err(), std::regex("Hardware: "));
    }
    // The lines of one poll may come in two writes.
    Eventually([&] { return Count(companion.Err(), std::regex("Hardware: ")) >= c.lines; });
    kill(companion.Pid(), SIGINT);
    EXPECT_EQ(companion.Wait(), 1) << companion.Err();
    EXPECT_EQ(Count(companion.Err(), std::regex("Hardware: ")), c.lines) << companion.Err();
    const std::string label = "DIMM\\u001b[2J\\u009b2J\\u007f_A1";
    EXPECT_NE(companion.Err().find("on " + label + " (mc0, dimm0)"), std::string::npos)
        << companion.Err();
    EXPECT_NE(companion.Out().find("Named: " + label), std::string::npos) << companion.Out();
    EXPECT_NE(companion.Out().find("Temperatures (hwmon): 0-00\\u009b5\\u007f0 40 to 40 C"),
              std::string::npos)
        << companion.Out();
    const std::string json = ReadFile(JsonPath());
    EXPECT_NE(json.find("\"label\":\"" + label + "\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"sensor\":\"0-00\\u009b5\\u007f0\""), std::string::npos) << json;
    for (const std::string& text : {companion.Out(), companion.Err(), json}) {
      EXPECT_EQ(Count(text, raw), 0u) << text;
    }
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
