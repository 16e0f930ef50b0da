// The report page made from a saved JSON: aggregated and small for a long run, refused for
// what is no saved result.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>

#include "cli/companion_process.h"
#include "cli/rendered_page.h"
#include "diag/format.h"

namespace cli_test {
namespace {

// A day's run cut short, with 10,000 errors and four sensors read all along, made into a
// page from its saved JSON: aggregated, not one mark per error, readable and small.
TEST_F(CompanionTest, PageOfASavedLongRunStaysAggregatedAndSmall) {
  std::string records, minutes, series;
  for (int i = 0; i < 1000; ++i) {
    records += Format(
        "%s{\"first\":\"0\",\"second\":\"1\",\"xor\":\"1\",\"worker\":%d,"
        "\"offset\":\"0x%x\",\"buffer\":\"A\",\"time\":\"2026-12-13T10:%02d:00.000Z\","
        "\"elapsedMs\":%d,\"temperatures\":[]}",
        i == 0 ? "" : ",", i % 4, i * 8, i % 60, i * 60);
  }
  for (int minute = 0; minute < 1440; minute += 3) {
    minutes += Format("%s\"%d\":%d", minute == 0 ? "" : ",", minute, minute < 1437 ? 20 : 420);
  }
  for (int i = 0; i < 8640; ++i)
    series += Format("%s[%d,%d.5]", i == 0 ? "" : ",", i * 10, 40 + i % 30);
  std::string sensors;
  for (int i = 0; i < 4; ++i) {
    sensors += Format(
        "%s{\"sensor\":\"0-005%d\",\"driver\":\"spd5118\",\"limitMax\":55,"
        "\"limitCrit\":85,\"first\":40.5,\"min\":40.5,\"max\":69.5,\"last\":50.5,"
        "\"seriesStepSeconds\":10,\"series\":[%s]}",
        i == 0 ? "" : ",", i, series.c_str());
  }
  const std::string saved =
      "{\"version\":\"1.0.0.0\",\"memoryMb\":16000,\"method\":\"random\",\"start\":"
      "\"2026-12-13T10:00:00\",\"finish\":\"\",\"state\":\"running\",\"updated\":"
      "\"2026-12-14T10:00:00\",\"errorsFound\":10000,\"cycles\":99,\"elapsedMs\":86400000,"
      "\"errorsByMinute\":{" +
      minutes +
      "},\"errorsByWorker\":{\"0\":2500,\"1\":2500,\"2\":2500,"
      "\"3\":2500},\"errors\":[" +
      records +
      "],\"diagnosis\":{\"verdict\":\"scattered\",\"advice\":\"Errors all over <b>\",\"memmap\":"
      "\"memmap=4K$0x1000\"},\"hardwareErrors\":{\"source\":\"edac\",\"note\":\"\","
      "\"memoryCorrected\":18446744073709551615,\"memoryUncorrected\":0,\"otherHardware\":0,"
      "\"byDimm\":[{\"label\":\"DIMM_A1\",\"location\":\"mc0\",\"corrected\":"
      "18446744073709551615,\"uncorrected\":0}]},\"temperatureSource\":\"hwmon\","
      "\"temperatures\":[" +
      sensors + "]}";
  test_support::WriteFile(JsonPath(), saved);
  const std::string page = folder.File("page.html");
  Companion companion(folder, {"--report", JsonPath(), "--html", page});
  ASSERT_EQ(companion.Wait(), 0) << companion.Err();
  const std::string html = ReadFile(page);
  EXPECT_LT(html.size(), 2u << 20);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("http"), std::string::npos);
  EXPECT_EQ(Count(html, std::regex("class=\"error-mark\"")), 0u);
  EXPECT_EQ(Count(html, std::regex("class=\"bar\"")), 144u);
  EXPECT_NE(html.find("Errors per 10 minutes"), std::string::npos);
  EXPECT_NE(
      html.find("did not finish: its record was last written at 2026-12-14T10:00:00, 24:00:00"),
      std::string::npos);
  EXPECT_NE(html.find("Errors all over &lt;b&gt;"), std::string::npos);
  EXPECT_NE(html.find("<th>DIMM_A1 (mc0)</th><td>at least 18446744073709551615</td>"),
            std::string::npos);
  EXPECT_NE(html.find("The first 100 of 10000 errors."), std::string::npos);

  // What is no saved result is refused, and nothing written.
  for (const std::string& bad : {std::string("{\"version\":\"1\",}"), std::string("[1]"),
                                 saved.substr(0, saved.size() / 2), std::string("\"\\ud800\"")}) {
    test_support::WriteFile(JsonPath(), bad);
    Companion refused(folder, {"--report", JsonPath(), "--html", folder.File("bad.html")});
    EXPECT_EQ(refused.Wait(), 4) << bad.substr(0, 40);
    EXPECT_NE(refused.Err().find("--report: '"), std::string::npos) << refused.Err();
    EXPECT_FALSE(std::filesystem::exists(folder.File("bad.html")));
  }
  // Valid JSON with figures no run has: a page all the same.
  test_support::WriteFile(JsonPath(),
                          "{\"version\":\"1\",\"elapsedMs\":1e308,\"errorsFound\":-5,"
                          "\"errorsByMinute\":{\"99999999999999\":1},\"errors\":[{"
                          "\"elapsedMs\":-1e300}],\"temperatures\":[{\"series\":[[1e300,"
                          "1e300]],\"min\":null}],\"diagnosis\":{\"verdict\":\"stuck\"}}");
  Companion odd(folder, {"--report", JsonPath(), "--html", folder.File("odd.html")});
  EXPECT_EQ(odd.Wait(), 0) << odd.Err();
  EXPECT_LT(ReadFile(folder.File("odd.html")).size(), 100'000u);

  std::string browser;
  const std::string dom = RenderedPage(page, browser);
  if (browser.empty()) GTEST_SKIP() << "no headless browser (chromium-headless-shell) installed";
  EXPECT_NE(Element(dom, "<section id=\"verdict\"", "</section>").find("Fail: 10000 errors"),
            std::string::npos)
      << dom.substr(0, 2000);
}

// Whatever --report is given, the companion ends at once with a page of a few MB at most or
// a message, within bounded memory, and leaves no page behind when it refuses.
TEST_F(CompanionTest, ReportInputsAreBoundedWhateverTheyHold) {
  const auto repeated = [](const std::string& item, std::size_t count) {
    std::string text;
    text.reserve((item.size() + 1) * count);
    for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "" : ",") + item;
    return text;
  };
  const std::string run = R"({"version":"1","diagnosis":{"verdict":"none","advice":)";
  const struct {
    const char* name;
    std::string path;
    std::string json;  // written to `path` when not empty
    int exitCode;
    std::string found;  // in standard error on a refusal, else in the page
  } cases[] = {
      {"a folder", folder.File("folder"), "", 4,
       "'" + folder.File("folder") + "' is not a regular file"},
      {"a FIFO without a writer", folder.File("fifo"), "", 4, "is not a regular file"},
      {"a character device", "/dev/zero", "", 4, "'/dev/zero' is not a regular file"},
      {"a file over the limit", folder.File("large.json"), "", 4, "holds more than 64 MB"},
      {"20 MB of zeros in one array", folder.File("zeros.json"),
       run + R"("x"},"errors":[)" + repeated("0", 10'000'000) + "]}", 0, "id=\"advice\">x<"},
      {"20 MB of markup in one text", folder.File("markup.json"),
       run + "\"" + std::string(20'000'000, '<') + "\"}}", 0, "&lt; ... and 19991808 more bytes"},
      {"a million sensors", folder.File("sensors.json"),
       run + R"("x"},"temperatures":[)" + repeated(R"({"sensor":"s","min":40})", 1'000'000) + "]}",
       0, "... and 999968 more sensors"},
      {"a record with a million readings", folder.File("readings.json"),
       run + R"("x"},"errorsFound":1,"errors":[{"temperatures":[)" +
           repeated(R"({"sensor":"s","celsius":4})", 1'000'000) + "]}]}",
       0, "s 4 \u00b0C, ... and 999992 more"},
      {"texts with quotes and backslashes", folder.File("quoted.json"),
       run + R"("Say \"hi\" to C:\\runs\\r.log \u009b\u007f"}})", 0,
       "Say &quot;hi&quot; to C:\\runs\\r.log \\u009b\\u007f<"},
  };
  // The sanitizers keep shadow memory beside every byte the companion touches, which
  // multiplies its resident size: the bound is the program's as users run it. (A child
  // started from this process begins with the test's own peak, which the inputs made here
  // raise under a sanitizer too.)
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  constexpr bool kResidentSizeIsTheProgramsOwn = false;
#else
  constexpr bool kResidentSizeIsTheProgramsOwn = true;
#endif
  std::filesystem::create_directory(folder.File("folder"));
  ASSERT_EQ(mkfifo(folder.File("fifo").c_str(), 0600), 0);
  test_support::WriteFile(folder.File("large.json"), "{");
  std::filesystem::resize_file(folder.File("large.json"), (64u << 20) + 1);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    if (!test.json.empty()) test_support::WriteFile(test.path, test.json);
    const std::string page = folder.File("page.html");
    std::filesystem::remove(page);
    Companion companion(folder, {"--report", test.path, "--html", page});
    ASSERT_EQ(companion.Wait(), test.exitCode) << companion.Err();
    if (kResidentSizeIsTheProgramsOwn) {
      EXPECT_LT(companion.PeakKb(), 512u * 1024);
    }
    if (test.exitCode != 0) {
      EXPECT_NE(companion.Err().find(test.found), std::string::npos) << companion.Err();
      EXPECT_FALSE(std::filesystem::exists(page));
      continue;
    }
    const std::string html = ReadFile(page);
    EXPECT_LT(html.size(), 5u << 20);
    EXPECT_NE(html.find(test.found), std::string::npos) << html.substr(0, 3000);
  }
}

}  // namespace
}  // namespace cli_test
