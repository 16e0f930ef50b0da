// The row hammer method as a script runs it.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "cli/changed_words.h"
#include "cli/companion_process.h"
#include "diag/format.h"

namespace cli_test {
namespace {

// Row hammer: words flipped from outside while it hammers are each found, with the set of
// aggressors it hammered nearest to them, and a run without them reports none.
TEST_F(CompanionTest, HammerNamesEveryFlipWithItsAggressorsAndReportsItsMapping) {
  const std::string log = folder.File("run.log");
  Companion companion(folder, {"--memory", "24", "--method", "hammer", "--errors-limit", "3",
                               "--log", log, "--json", JsonPath()});
  // The stripes are written as soon as the mapping is settled: a status line later, they
  // stand. The rates are published after each round of sets; a checkpoint of the JSON
  // that shows them is waited for too, however slowly a busy machine hammers.
  const std::regex hammering("Row hammer: mapping [^\n]+\n(.|\n)*Errors: 0");
  ASSERT_TRUE(Eventually([&] {
    const std::string rate = JsonNumber(ReadFile(JsonPath()), "activationsPer64ms");
    return std::regex_search(companion.Err(), hammering) && !rate.empty() && rate != "0";
  })) << companion.Err();
  const std::vector<ChangedWord> changed = ChangeWords(
      companion.Pid(), 0, 3,
      [](std::size_t j, std::uint64_t word) { return word ^ (std::uint64_t{1} << (21 * j + 5)); });
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(companion.Wait(), 1) << companion.Err();

  const std::string json = ReadFile(JsonPath());
  for (const ChangedWord& word : changed) {
    const std::string before = Format("%p", word.before), after = Format("%p", word.after);
    const std::regex record("\\{\"first\":\"" + after + "\",\"second\":\"" + before +
                            "\",\"xor\":\"" + Format("%p", word.before ^ word.after) +
                            "\",\"worker\":0,\"offset\":\"" + HexText(word.offset) +
                            "\",\"buffer\":\"[AB]\",\"physical[AB]\":\"" + HexText(word.physical) +
                            "\",\"expected\":\"" + before + "\",\"found\":\"" + after +
                            "\",\"pattern\":\"(double|many)-sided\",\"aggressors\":\\[\"0x[0-9a-f]+"
                            "\"(,\"0x[0-9a-f]+\")+"
                            "\\],\"aggressorsAre\":\"physical\"");
    EXPECT_TRUE(std::regex_search(json, record)) << HexText(word.offset) << "\n" << json;
    // Held at the stripes' values: all zeros or all ones.
    EXPECT_TRUE(word.before == 0 || word.before == ~std::uint64_t{0}) << before;
  }
  EXPECT_NE(json.find("\"errorsFound\":3,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"diagnosis\":{\"verdict\":\"row hammer\",\"advice\":\"The module flips "
                      "bits when its rows are hammered"),
            std::string::npos)
      << json;
  EXPECT_EQ(json.find("memmap"), std::string::npos) << json;
  EXPECT_TRUE(std::regex_search(json, std::regex("\"hammer\":\\{\"mapping\":\\{\"source\":\""
                                                 "(timing|unknown)\",\"addresses\":\"physical\"")))
      << json;
  EXPECT_NE(JsonNumber(json, "activationsPer64ms"), "0") << json;
  EXPECT_NE(WithoutTimes(ReadFile(log)).find("method: 3, priority: normal"), std::string::npos);
  const std::string err = companion.Err();
  EXPECT_NE(err.find("it can\nflip bits in any program's memory, even the system's"),
            std::string::npos)
      << err;
  EXPECT_EQ(Count(err, std::regex("Error [1-3]: worker 0, offset 0x[0-9a-f]+, bits [0-9A-F]+, "
                                  "expected [0-9A-F]+, found [0-9A-F]+, [a-z]+-sided, "
                                  "aggressors \\(physical\\) 0x")),
            3u)
      << err;
  EXPECT_NE(companion.Out().find("Verdict: row hammer (failing words: 3)\n"), std::string::npos)
      << companion.Out();

  // Its rates are those of the sets it hammered before it was stopped, in the middle of its
  // pass: once a checkpoint shows its figures, rather than after a time, since how long the
  // mapping takes depends on how busy the machine is.
  const std::string quietJson = folder.File("quiet.json");
  Companion quiet(folder, {"--memory", "16", "--method", "hammer", "--quiet", "--json", quietJson});
  EXPECT_TRUE(Eventually([&] {
    const std::string rate = JsonNumber(ReadFile(quietJson), "activationsPer64ms");
    return !rate.empty() && rate != "0";
  })) << ReadFile(quietJson);
  kill(quiet.Pid(), SIGINT);
  EXPECT_EQ(quiet.Wait(), 0) << quiet.Err();
  const std::string quietResult = ReadFile(quietJson);
  EXPECT_NE(quietResult.find("\"errorsFound\":0,"), std::string::npos) << quietResult;
  EXPECT_NE(JsonNumber(quietResult, "activationsPer64ms"), "0") << quietResult;
  EXPECT_NE(quietResult.find("\"throttledTarget\":200000,"), std::string::npos) << quietResult;
  EXPECT_NE(quiet.Err().find("the hammer method reads rows"), std::string::npos) << quiet.Err();
}

}  // namespace
}  // namespace cli_test
