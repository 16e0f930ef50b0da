// The EDAC reader over trees of counter files built in a temporary folder, changed between
// polls as the kernel would change them while a test runs.

#include "reports/edac_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "support/hardware_reports.h"
#include "support/temp_folder.h"

namespace {

using reports::HardwareErrorReport;
using test_support::Describe;

// File contents by path under the root; kFolder makes a folder where a file should be,
// kFifo a FIFO.
using Files = std::map<std::string, std::string>;
constexpr char kFolder[] = "<folder>";
constexpr char kFifo[] = "<fifo>";

void Write(const test_support::TempFolder& root, const Files& files) {
  for (const auto& [path, text] : files) {
    const std::filesystem::path file = root.Path() / path;
    std::filesystem::create_directories(file.parent_path());
    if (text == kFolder || text == kFifo) {
      std::filesystem::remove(file);
      const bool made = text == kFolder ? std::filesystem::create_directory(file)
                                        : mkfifo(file.c_str(), 0600) == 0;
      EXPECT_TRUE(made) << path;
    } else {
      test_support::WriteFile(file.string(), text);
    }
  }
}

// A controller of the present layout with one DIMM, all counters at `count`.
Files Controller(const std::string& mc, const std::string& count, const std::string& label) {
  Files files = {{mc + "/ce_count", count},
                 {mc + "/ue_count", "0\n"},
                 {mc + "/ce_noinfo_count", "0\n"},
                 {mc + "/ue_noinfo_count", "0\n"},
                 {mc + "/dimm0/dimm_ce_count", count},
                 {mc + "/dimm0/dimm_ue_count", "0\n"},
                 {mc + "/dimm0/dimm_location", "channel 0 slot 0 \n"}};
  if (!label.empty()) files[mc + "/dimm0/dimm_label"] = label + "\n";
  return files;
}

struct Step {
  Files changes;
  std::vector<std::string> reports;  // of the poll after the changes
};

struct Case {
  const char* name;
  Files tree;  // at the start: the baseline
  std::vector<Step> steps;
};

TEST(EdacWatch, CountsOnlyWhatRisesDuringTheRunByDimm) {
  const Files oldLayout = {{"mc0/ce_count", "1\n"},
                           {"mc0/ue_count", "0\n"},
                           {"mc0/csrow0/ue_count", "0\n"},
                           {"mc0/csrow0/ch0_ce_count", "1\n"},
                           {"mc0/csrow0/ch1_ce_count", "0\n"},
                           {"mc0/csrow0/ch0_dimm_label", "CPU0_DIMM_A\n"},
                           {"mc0/csrow0/ch1_dimm_label", "\n"}};
  Files twoControllers = Controller("mc0", "0\n", "DIMM_A1");
  twoControllers.merge(Controller("mc1", "4\n", ""));
  const std::vector<Case> cases = {
      {"present layout, 3 corrected on one DIMM",
       Controller("mc0", "5\n", "DIMM_A1"),
       {{{{"mc0/dimm0/dimm_ce_count", "8\n"}, {"mc0/ce_count", "8\n"}},
         {"C3 DIMM_A1 @ mc0, channel 0 slot 0"}},
        {{}, {}},
        // Read between the DIMM's rise and the total's: counted once.
        {{{"mc0/dimm0/dimm_ce_count", "9\n"}}, {"C1 DIMM_A1 @ mc0, channel 0 slot 0"}},
        {{{"mc0/ce_count", "9\n"}}, {}},
        // Read while the total is being written: made up from the DIMM, and not counted
        // again once it can be read.
        {{{"mc0/dimm0/dimm_ce_count", "10\n"}, {"mc0/ce_count", ""}},
         {"C1 DIMM_A1 @ mc0, channel 0 slot 0"}},
        {{{"mc0/ce_count", "10\n"}}, {}}}},
      {"older layout: corrected on a row's channel, uncorrected on the controller",
       oldLayout,
       {{{{"mc0/csrow0/ch1_ce_count", "2\n"}, {"mc0/ce_count", "3\n"}, {"mc0/ue_count", "1\n"}},
         {"C2  @ mc0, csrow 0 channel 1", "U1  at mc0"}}}},
      {"a reset starts from 0: what it counts after is new",
       Controller("mc0", "10\n", "DIMM_A1"),
       {{{{"mc0/dimm0/dimm_ce_count", "0\n"}, {"mc0/ce_count", "0\n"}}, {}},
        {{{"mc0/dimm0/dimm_ce_count", "2\n"}, {"mc0/ce_count", "2\n"}},
         {"C2 DIMM_A1 @ mc0, channel 0 slot 0"}},
        {{{"mc0/dimm0/dimm_ce_count", "1\n"}, {"mc0/ce_count", "1\n"}},
         {"C1 DIMM_A1 @ mc0, channel 0 slot 0"}}}},
      {"garbage and unreadable files are passed over; the total is made up without them",
       Controller("mc0", "1\n", "DIMM_A1"),
       {{{{"mc0/ce_count", "x9\n"},
          {"mc0/dimm0/dimm_ce_count", "2\n"},
          {"mc0/ce_noinfo_count", "3\n"},
          {"mc0/dimm0/dimm_ue_count", ""},
          {"mc0/ue_count", "-1\n"}},
         {"C1 DIMM_A1 @ mc0, channel 0 slot 0", "C3  at mc0"}},
        {{{"mc0/dimm0/dimm_ce_count", "99 errors\n"}, {"mc0/ce_noinfo_count", kFolder}}, {}},
        // Readable again: the rise since it was last read.
        {{{"mc0/dimm0/dimm_ce_count", "5\n"}}, {"C3 DIMM_A1 @ mc0, channel 0 slot 0"}}}},
      {"several controllers, one without labels, one loaded during the run",
       twoControllers,
       {{{{"mc1/dimm0/dimm_ue_count", "1\n"},
          {"mc1/ue_count", "1\n"},
          {"mc0/ce_count", "2\n"},
          {"mc2/ce_count", "7\n"}},
         {"C2  at mc0", "U1  @ mc1, channel 0 slot 0"}},
        {{{"mc2/ce_count", "9\n"}}, {"C2  at mc2"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::TempFolder root;
    Write(root, c.tree);
    std::string note;
    const auto watch = reports::WatchEdac(root.Path(), note);
    ASSERT_NE(watch, nullptr) << note;
    EXPECT_STREQ(watch->source(), "edac");
    for (std::size_t step = 0; step < c.steps.size(); ++step) {
      Write(root, c.steps[step].changes);
      std::vector<std::string> reports;
      for (const HardwareErrorReport& report : watch->Poll()) reports.push_back(Describe(report));
      EXPECT_EQ(reports, c.steps[step].reports) << "step " << step;
    }
  }

  // A FIFO at every file the reader opens, in both layouts: never waited on, passed over
  // as no regular file, and named.
  const test_support::TempFolder fifos;
  Files everyFile = Controller("mc0", "", "DIMM_A1");
  for (const char* file : {"mc1/ce_count", "mc1/csrow0/ch0_ce_count", "mc1/csrow0/ch0_dimm_label"})
    everyFile[file] = "";
  for (auto& [path, text] : everyFile) text = kFifo;
  Write(fifos, everyFile);
  std::string note;
  const auto watch = reports::WatchEdac(fifos.Path(), note);
  ASSERT_NE(watch, nullptr);
  EXPECT_TRUE(watch->Poll().empty());
  EXPECT_EQ(note,
            "passed over, not regular files: mc0/ce_count, mc0/ce_noinfo_count, "
            "mc0/dimm0/dimm_ce_count, mc0/dimm0/dimm_label, mc0/dimm0/dimm_location, "
            "mc0/dimm0/dimm_ue_count, mc0/ue_count, mc0/ue_noinfo_count, mc1/ce_count, "
            "mc1/csrow0/ch0_ce_count, mc1/csrow0/ch0_dimm_label");

  // No controller, or no tree at all: no watch, and why.
  const test_support::TempFolder empty;
  for (const std::filesystem::path& root : {empty.Path(), empty.Path() / "missing"}) {
    std::string note;
    EXPECT_EQ(reports::WatchEdac(root, note), nullptr);
    EXPECT_EQ(note, "no EDAC memory controller is loaded");
  }
}

}  // namespace
