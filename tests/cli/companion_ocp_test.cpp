// The companion's OCP test output, checked line by line against the OCP output
// schema, over a fake SMBIOS table of two modules that split the physical addresses in
// halves: a clean run, a run with a planted error, runs stopped by a signal and killed,
// and runs refused before they start.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli/changed_words.h"
#include "cli/companion_process.h"
#include "cli/rendered_page.h"
#include "support/smbios_table.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;
using namespace test_support::smbios;

// Each module answers a terabyte: DIMM_A1 the first, DIMM_B1 (which has no serial) the
// second.
constexpr std::uint64_t kHalf = std::uint64_t{1} << 40;

// The fake trees the test companion reads: no EDAC, one module sensor (0-0050, max 85
// C), and the table. Returns the EDAC tree's folder, the test companion's first argument.
fs::path WriteTree(const TempFolder& folder) {
  fs::create_directories(folder.Path() / "mc");
  const fs::path sensor = folder.Path() / "hwmon" / "hwmon0";
  fs::create_directories(sensor);
  fs::create_directories(folder.Path() / "hwmon" / "devices" / "0-0050");
  fs::create_directory_symlink("../devices/0-0050", sensor / "device");
  test_support::WriteFile((sensor / "name").string(), "spd5118\n");
  test_support::WriteFile((sensor / "temp1_max").string(), "85000\n");
  test_support::WriteFile((sensor / "temp1_input").string(), "40000\n");
  fs::create_directories(folder.Path() / "dmi");
  const Bytes table =
      Join({Device(0x10, 8192, "DIMM_A1"), Device(0x11, 8192, "DIMM_B1", 0),
            Range(0x10, 0, (1u << 30) - 1), Range(0x11, 1u << 30, (1u << 31) - 1), kEnd});
  test_support::WriteFile((folder.Path() / "dmi" / "DMI").string(),
                          std::string(table.begin(), table.end()));
  return folder.Path() / "mc";
}

// What the schema checker says of `stream`: empty when every line is valid.
std::string SchemaFaults(const TempFolder& folder, const std::string& stream,
                         bool partial = false) {
  const std::string report = folder.File("schema.txt");
  const std::string command = std::string("python3 '") + SIEVELINE_OCP_CHECKER + "' '" + stream +
                              "'" + (partial ? " --partial" : "") + " > '" + report + "' 2>&1";
  const int status = std::system(command.c_str());
  const std::string faults = ReadFile(report);
  return status == 0 && faults.empty() ? "" : "status " + std::to_string(status) + ": " + faults;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const std::string kModuleA =
    R"({"hardwareInfoId":"module-0","name":"DIMM_A1","location":"P0 CHANNEL A DIMM_A1",)"
    R"("partType":"DDR4 memory module","serialNumber":"12345678","partNumber":"M378A1K43CB2-CTD",)"
    R"("manufacturer":"Samsung","manufacturerPartNumber":"M378A1K43CB2-CTD"})";

// A clean run lists both modules everywhere and passes; its stream is whole and valid.
TEST_F(CompanionTest, CleanRunListsTheModulesAndPassesInItsOcpStream) {
  const std::string root = WriteTree(folder).string(), stream = folder.File("run.ocp");
  const std::string page = folder.File("run.html");
  Companion companion(folder,
                      {root, "--memory", "16", "--cycles", "2", "--json", JsonPath(), "--html",
                       page, "--ocp", stream},
                      "", SIEVELINE_EDAC_COMPANION);
  ASSERT_EQ(companion.Wait(), 0) << companion.Err();
  EXPECT_EQ(SchemaFaults(folder, stream), "");
  const std::vector<std::string> lines = Lines(ReadFile(stream));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_TRUE(Has(lines[1], kModuleA)) << lines[1];
  EXPECT_TRUE(Has(lines[1], R"("name":"DIMM_B1","location":"P0 CHANNEL A DIMM_B1",)"
                            R"("partType":"DDR4 memory module","serialNumber":"",)"))
      << lines[1];
  EXPECT_TRUE(Has(lines[1], R"("hardwareInfoId":"cpu-0")")) << lines[1];
  EXPECT_TRUE(Has(lines[2], R"("testStepStart":{"name":"random"})")) << lines[2];
  EXPECT_TRUE(Has(ReadFile(stream), R"("diagnosis":{"verdict":"memory-no-errors","type":"PASS")"));
  EXPECT_TRUE(Has(ReadFile(stream),
                  R"({"measurementSeriesStart":{"name":"temperature of 0-0050","unit":"Cel",)"
                  R"("measurementSeriesId":"temperature-0","validators":[{"name":"max",)"
                  R"("type":"LESS_THAN","value":85}]})"));
  EXPECT_TRUE(Has(lines.back(), R"("testRunEnd":{"status":"COMPLETE","result":"PASS"})"));

  const std::string json = ReadFile(JsonPath());
  EXPECT_TRUE(Has(json, R"("moduleSource":"smbios","moduleNote":"","modules":[{"slot":"DIMM_A1",)"
                        R"("bank":"P0 CHANNEL A","sizeMb":8192,"type":"DDR4","speedMts":3200,)"
                        R"("configuredSpeedMts":2933,"manufacturer":"Samsung",)"
                        R"("partNumber":"M378A1K43CB2-CTD","serialNumber":"12345678","rank":2,)"
                        R"("configuredVoltageMv":1200,"ranges":[{"first":"0x0",)"
                        R"("last":"0xffffffffff","interleaved":false}]},{"slot":"DIMM_B1",)"))
      << json;
  EXPECT_TRUE(Has(companion.Out(),
                  "Modules (smbios): DIMM_A1 (Samsung, M378A1K43CB2-CTD, 12345678) 8192 MB "
                  "DDR4 3200 MT/s, DIMM_B1 (Samsung, M378A1K43CB2-CTD) 8192 MB DDR4 3200 MT/s\n"))
      << companion.Out();
  std::string browser;
  const std::string rendered = RenderedPage(page, browser);
  EXPECT_TRUE(Has(rendered, "DIMM_A1") && Has(rendered, "12345678") &&
              Has(rendered, "M378A1K43CB2-CTD") && Has(rendered, "DIMM_B1"))
      << browser << rendered;
}

// A planted error names the module whose range holds its physical address: in the
// record, the diagnosis, the advice, the page and the OCP diagnosis, which fails the run.
TEST_F(CompanionTest, PlantedErrorNamesItsModuleInTheOcpDiagnosis) {
  const std::string root = WriteTree(folder).string(), stream = folder.File("run.ocp");
  const FaultRun run =
      RunWithChangedWords(folder, 1, [](std::size_t, std::uint64_t word) { return word ^ 0x10; },
                          SIEVELINE_EDAC_COMPANION, {root}, {"--ocp", stream});
  ASSERT_EQ(run.exitCode, 1) << run.err;
  ASSERT_EQ(run.changed.size(), 1u);
  EXPECT_EQ(SchemaFaults(folder, stream), "");
  // The test's words lie below a terabyte: in DIMM_A1's range.
  ASSERT_LT(run.changed[0].physical, kHalf);
  const std::string text = ReadFile(stream);
  EXPECT_TRUE(Has(text,
                  R"("diagnosis":{"verdict":"memory-stuck","type":"FAIL","message":")"
                  R"(A few bad cells: replace the module, or exclude their pages and keep )"
                  R"(using it. All of them lie in one module: replace the module in DIMM_A1 )"
                  R"((Samsung, M378A1K43CB2-CTD, 12345678).","hardwareInfoId":"module-0",)"
                  R"("subcomponent":{"type":"BUS","name":"bit 4","location":"byte lane 0"}})"))
      << text;
  EXPECT_TRUE(Has(text, R"({"log":{"severity":"ERROR","message":"Error 1: worker 0, offset )"));
  EXPECT_TRUE(Has(Lines(text).back(), R"("testRunEnd":{"status":"COMPLETE","result":"FAIL"})"));
  EXPECT_TRUE(Has(run.json, R"(,"module":"DIMM_A1","time":")")) << run.json;
  EXPECT_TRUE(Has(run.json, R"("module":"DIMM_A1","moduleReason":"",)")) << run.json;
  EXPECT_TRUE(Has(run.out, "Module: DIMM_A1 (Samsung, M378A1K43CB2-CTD, 12345678)\n")) << run.out;
}

// Corrected errors EDAC counts on a DIMM labelled as a module's slot show on that module,
// and the OCP diagnosis blames it.
TEST_F(CompanionTest, CorrectedErrorsOnALabelledDimmNameItsModule) {
  const fs::path mc = WriteTree(folder);
  const auto write = [&mc](const std::string& file, const std::string& text) {
    fs::create_directories((mc / file).parent_path());
    test_support::WriteFile((mc / file).string(), text);
  };
  for (const char* file :
       {"mc0/ce_count", "mc0/ue_count", "mc0/dimm0/dimm_ce_count", "mc0/dimm0/dimm_ue_count"}) {
    write(file, "0\n");
  }
  write("mc0/dimm0/dimm_label", "DIMM_B1\n");
  const std::string stream = folder.File("run.ocp");
  Companion companion(folder,
                      {mc.string(), "--memory", "16", "--json", JsonPath(), "--ocp", stream}, "",
                      SIEVELINE_EDAC_COMPANION);
  ASSERT_TRUE(companion.WaitUntilCycling()) << companion.Err();
  write("mc0/dimm0/dimm_ce_count", "3\n");
  write("mc0/ce_count", "3\n");
  for (int i = 0; i < 600 && !Has(companion.Err(), "Hardware: 3 corrected"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(companion.Pid(), SIGTERM);
  ASSERT_EQ(companion.Wait(), 1) << companion.Err();
  EXPECT_EQ(SchemaFaults(folder, stream), "");
  EXPECT_TRUE(Has(ReadFile(JsonPath()), R"("slot":"DIMM_B1",)") &&
              Has(ReadFile(JsonPath()), R"(,"systemCorrected":3,"systemUncorrected":0})"))
      << ReadFile(JsonPath());
  EXPECT_TRUE(Has(companion.Out(), "DDR4 3200 MT/s [system: 3 corrected, 0 uncorrected]\n"))
      << companion.Out();
  const std::string text = ReadFile(stream);
  EXPECT_TRUE(Has(text, R"("diagnosis":{"verdict":"memory-corrected","type":"FAIL",)") &&
              Has(text, R"("hardwareInfoId":"module-1"})"))
      << text;
  EXPECT_TRUE(
      Has(text, R"("measurement":{"name":"memory errors the system corrected","value":3,)"));
}

// A run ended by SIGTERM still ends its stream; one killed at any moment leaves only
// whole, valid lines.
TEST_F(CompanionTest, StoppedAndKilledRunsLeaveWholeOcpLines) {
  const std::string root = WriteTree(folder).string();
  std::mt19937 random(std::random_device{}());
  for (const int signal : {SIGTERM, SIGKILL}) {
    const std::string stream = folder.File("run" + std::to_string(signal) + ".ocp");
    Companion companion(folder, {root, "--memory", "16", "--ocp", stream}, "",
                        SIEVELINE_EDAC_COMPANION);
    for (int i = 0; i < 1200 && !Has(ReadFile(stream), "testStepStart"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A moment of the run's own, not one the test waits for.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
    kill(companion.Pid(), signal);
    const int code = companion.Wait();
    const std::string text = ReadFile(stream);
    SCOPED_TRACE(text);
    if (signal == SIGTERM) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(SchemaFaults(folder, stream), "");
      EXPECT_TRUE(Has(Lines(text).back(), R"("testRunEnd":{"status":"COMPLETE","result":"PASS"})"));
    } else {
      EXPECT_EQ(SchemaFaults(folder, stream, true), "");
    }
  }
}

// A run refused for its input or for a file it cannot write, or left without test memory,
// writes its error and no diagnosis, and ends with status ERROR and the exit code of
// today; a fault of --ocp itself writes nothing.
TEST_F(CompanionTest, RefusedRunsEndTheirOcpStreamWithTheirError) {
  const std::string stream = folder.File("run.ocp");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* symptom;
    const char* shell = "";
  } cases[] = {
    {{"--memory", "8", "--ocp", stream}, 2, "invalid-arguments"},
    {{"--memory", "16", "--cycles", "1", "--ocp", stream, "--log", folder.Path().string()},
     4,
     "output-file"},
    {{"--memory", "16", "--cycles", "1", "--ocp", stream, "--json", folder.File("missing/r.json")},
     4,
     "output-file"},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Sanitizers reserve more address space than the limit leaves.
    {{"--memory", "1024", "--ocp", stream}, 3, "no-test-memory", "ulimit -v 300000"},
#endif
  };
  for (const auto& c : cases) {
    std::filesystem::remove(stream);
    Companion companion(folder, c.args, c.shell);
    ASSERT_EQ(companion.Wait(), c.exitCode) << companion.Err();
    const std::string text = ReadFile(stream);
    SCOPED_TRACE(text);
    EXPECT_EQ(SchemaFaults(folder, stream), "");
    EXPECT_TRUE(Has(text, std::string(R"("error":{"symptom":")") + c.symptom));
    EXPECT_FALSE(Has(text, R"("diagnosis")"));
    EXPECT_TRUE(
        Has(Lines(text).back(), R"("testRunEnd":{"status":"ERROR","result":"NOT_APPLICABLE"})"));
  }
  const std::string log = folder.File("x.log");
  test_support::WriteFile(log, "kept\n");
  Companion same(folder, {"--memory", "16", "--log", log, "--ocp", log});
  EXPECT_EQ(same.Wait(), 2);
  EXPECT_EQ(ReadFile(log), "kept\n");
}

}  // namespace
}  // namespace cli_test
