// The companion's arguments: what it refuses before anything starts, and the files
// that the arguments a user may type leave.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/companion_process.h"
#include "support/json_check.h"

namespace cli_test {
namespace {

TEST_F(CompanionTest, RefusesBadArgumentsBeforeAnythingStarts) {
  const std::vector<std::vector<std::string>> cases = {
      {"--memory", "8"},
      {"--memory", "16x"},
      {"--memory", "99999999"},
      {"--method", "sweep"},
      {"--threads", "0"},
      {"--threads", "100000"},
      {"--cpus", "65000"},
      {"--cpus", "2-1"},
      {"--cpus", "0-1\x9b" + std::string(100'000, 'x')},  // quoted cut short and escaped
      {"--priority", "idle"},
      {"--delay", "-1"},
      {"--errors-limit", "4294967296"},
      {"--time-limit", "90"},
      {"--time-limit", "2d"},
      {"--time-limit", "0s"},
      {"--cycles", "0"},
      {"--json", ""},
      {"--log"},
      {"--verbose"},
      {"--hammer-rate", "999"},
      {"--hammer-rate", "200000"},  // with another method
      {"--threads", "2", "--method", "hammer"},
      // The JSON written over the log.
      {"--json", LogPath()},
      {"--json", folder.File("./run \"1\"\\.log")},
      {"--html", LogPath()},
      {"--report", JsonPath()},
  };
  for (const auto& bad : cases) {
    std::vector<std::string> args = {"--log", LogPath(), "--cycles", "1", "--memory", "16"};
    args.insert(args.end(), bad.begin(), bad.end());
    Companion companion(folder, args);
    EXPECT_EQ(companion.Wait(), 2) << bad[0];
    EXPECT_NE(companion.Err().find(bad[0]), std::string::npos) << companion.Err();
    EXPECT_EQ(companion.Out(), "") << bad[0];
    EXPECT_LT(companion.Err().size(), 1000u);
    EXPECT_EQ(companion.Err().find('\x9b'), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(LogPath())) << bad[0];
  }

  // Files that cannot be created, or that exist and are no regular files that can be
  // written, are refused before the run, too. (A pipe nobody reads would hold the run.)
  const std::string pipe = folder.File("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const char* option : {"--log", "--json", "--html"}) {
    for (const std::string& path : {folder.File("missing/file"), pipe, folder.Path().string(),
                                    std::string("/proc/version")}) {
      Companion companion(folder, {"--memory", "16", "--cycles", "1", option, path});
      EXPECT_EQ(companion.Wait(), 4) << option << " " << path;
      EXPECT_NE(companion.Err().find(option), std::string::npos) << companion.Err();
      EXPECT_EQ(companion.Out(), "");
    }
  }
}

// Argument vectors a user may type, each with the files it must leave: names that are
// no UTF-8, look-alike letters, a log lost during the run.
TEST_F(CompanionTest, ArgumentVectorsKeepTheirFilesAndOwnUpToWhatTheyLost) {
  const std::string kept = folder.File("run.log");
  const std::string gone = folder.File("gone");
  test_support::WriteFile(kept, "kept\r\n");
  const struct {
    const char* name;
    std::vector<std::string> args;  // after --memory 16 --json JSON
    std::string shellCommands;
    int exitCode;
    std::string errorMessage;  // found in standard error
    std::string logInJson;     // the JSON's "log" value
    std::string logMade;       // a file the run leaves
  } cases[] = {
      {"a name that is no UTF-8",
       {"--cycles", "1", "--log", folder.File("bad\xff.log")},
       "",
       0,
       "",
       "bad\\ufffd.log",
       folder.File("bad\xff.log")},
      {"full-width letters are no others",
       {"--cycles", "1", "--log", folder.File("ｒｕｎ.log")},
       "",
       0,
       "",
       "ｒｕｎ.log",
       folder.File("ｒｕｎ.log")},
      {"full-width digits are no number",
       {"--cycles", "1", "--memory", "１６"},
       "",
       2,
       "--memory: '１６' is not",
       "",
       ""},
      {"the log's folder removed during the run",
       {"--time-limit", "3s", "--log", gone + "/run.log"},
       "mkdir " + gone + "; (sleep 1; rm -r " + gone + ") & :",
       4,
       "--log: cannot write '" + gone + "/run.log'",
       "run.log",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(JsonPath());
    std::vector<std::string> args = {"--memory", "16", "--json", JsonPath()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Companion companion(folder, args, c.shellCommands);
    EXPECT_EQ(companion.Wait(), c.exitCode) << companion.Err();
    EXPECT_NE(companion.Err().find(c.errorMessage), std::string::npos) << companion.Err();
    EXPECT_EQ(ReadFile(kept), "kept\r\n");
    EXPECT_TRUE(c.logMade.empty() || std::filesystem::exists(c.logMade));
    if (c.logInJson.empty()) {
      EXPECT_FALSE(std::filesystem::exists(JsonPath()));
      continue;
    }
    // The test's own result comes whatever its record lost.
    EXPECT_TRUE(companion.Out().starts_with("Test stopped (")) << companion.Out();
    const std::string json = ReadFile(JsonPath());
    EXPECT_TRUE(test_support::JsonCheck(json).WholeObject()) << json;
    EXPECT_NE(json.find(c.logInJson + "\",\"start\""), std::string::npos) << json;
  }
}

}  // namespace
}  // namespace cli_test
