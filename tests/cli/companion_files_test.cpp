// The files a run keeps: the JSON's checkpoints beside whatever a neighbour placed at
// their names, and a log and JSON that hold every error announced, up to a kill.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "cli/changed_words.h"
#include "cli/companion_process.h"
#include "support/json_check.h"

namespace cli_test {
namespace {

// Whatever a neighbour placed at the name the JSON's checkpoints once went through, and
// however long a name, the run neither writes through it nor waits on it: each new
// checkpoint goes to a file of the companion's own, and a failure says why, where.
TEST_F(CompanionTest, CheckpointsWriteThroughNothingFoundBesideTheJson) {
  namespace fs = std::filesystem;
  const std::string victim = folder.File("victim.txt");
  const fs::path victimFolder = folder.Path() / "victims";
  const std::string planted = JsonPath() + ".tmp";
  const struct {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"a link to a file", [&] { fs::create_symlink(victim, planted); }},
      {"a dangling link", [&] { fs::create_symlink(folder.File("nowhere"), planted); }},
      {"a link to a folder", [&] { fs::create_directory_symlink(victimFolder, planted); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0); }},
      {"a left-over file", [&] { test_support::WriteFile(planted, "precious\n"); }},
  };
  test_support::WriteFile(victim, "precious\n");
  fs::create_directory(victimFolder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(planted);
    c.plant();
    const fs::file_type plantedType = fs::symlink_status(planted).type();
    // The JSON keeps the mode it had.
    test_support::WriteFile(JsonPath(), "old");
    fs::permissions(JsonPath(), fs::perms(0640));
    Companion companion(folder, {"--memory", "16", "--cycles", "1", "--json", JsonPath()});
    EXPECT_EQ(companion.Wait(), 0) << companion.Err();
    const std::string json = ReadFile(JsonPath());
    EXPECT_TRUE(test_support::JsonCheck(json).WholeObject()) << json;
    EXPECT_NE(json.find("\"state\":\"finished\""), std::string::npos) << json;
    EXPECT_EQ(fs::status(JsonPath()).permissions(), fs::perms(0640));
    EXPECT_EQ(ReadFile(victim), "precious\n");
    EXPECT_TRUE(fs::is_empty(victimFolder));
    EXPECT_FALSE(fs::exists(folder.File("nowhere")));
    EXPECT_EQ(fs::symlink_status(planted).type(), plantedType);
    // Nothing left beside them but the run's output.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 6);
  }

  // A folder that is not there, a name longer than the system allows: the message names
  // the folder and the system's reason.
  const std::string tooLong = std::string(300, 'r');
  for (const auto& [json, reason] :
       {std::pair{folder.File("missing/r.json"), folder.File("missing") + "': No such file"},
        std::pair{folder.File(tooLong), folder.Path().string() + "': File name too long"}}) {
    Companion companion(folder, {"--memory", "16", "--cycles", "1", "--json", json});
    EXPECT_EQ(companion.Wait(), 4);
    EXPECT_NE(companion.Err().find("in '" + reason), std::string::npos) << companion.Err();
  }
}

// Kill -9 right after an error's line is printed: the log and the JSON on disk already
// hold it. The JSON's folder vanishes for a while: one warning, and the run goes on. A
// reader finds one whole object at every read during the run and after the kill.
TEST_F(CompanionTest, KilledRightAfterAnErrorIsAnnouncedItsLogAndJsonHoldIt) {
  const std::filesystem::path jsonFolder = folder.Path() / "json";
  const std::filesystem::path gone = folder.Path() / "gone";
  std::filesystem::create_directory(jsonFolder);
  const std::string log = folder.File("run.log"), json = (jsonFolder / "result.json").string();
  Companion companion(folder, SweepArgs(log, json));

  test_support::JsonFileReader reader(json);
  const auto announced = [&](const std::string& line) {
    for (int i = 0; i < 100'000 && companion.Err().find(line) == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return companion.Err().find(line) != std::string::npos;
  };
  const auto flip = [](std::size_t, std::uint64_t word) { return word ^ 1; };
  EXPECT_TRUE(companion.WaitUntilCycling()) << companion.Err();
  EXPECT_NE(ReadFile(json).find("\"state\":\"running\""), std::string::npos) << ReadFile(json);

  std::filesystem::rename(jsonFolder, gone);
  ChangeWords(companion.Pid(), 0, 1, flip);
  EXPECT_TRUE(announced("Error 1: ")) << companion.Err();
  std::filesystem::rename(gone, jsonFolder);
  ChangeWords(companion.Pid(), 1, 2, flip);
  EXPECT_TRUE(announced("Error 2: ")) << companion.Err();
  kill(companion.Pid(), SIGKILL);
  EXPECT_EQ(companion.Wait(), -1);
  reader.Stop();

  EXPECT_GT(reader.reads(), 0);
  EXPECT_EQ(reader.cut(), 0) << "of " << reader.reads() << " reads";
  const std::string result = ReadFile(json);
  ASSERT_TRUE(test_support::IsWholeJsonObject(result)) << result;
  EXPECT_NE(result.find("\"finish\":\"\",\"state\":\"running\",\"updated\":\""), std::string::npos)
      << result;
  EXPECT_NE(result.find("\"errorsFound\":2,"), std::string::npos) << result;
  EXPECT_EQ(Count(result, std::regex("\"buffer\":")), 2u) << result;
  EXPECT_EQ(Count(companion.Err(), std::regex("--json: cannot write")), 1u) << companion.Err();
  EXPECT_TRUE(
      std::regex_match(WithoutTimes(ReadFile(log)), std::regex("Started T\r\nmemory: [^\r]+\r\n"
                                                               "Error 1, out of [^\r]+, T\r\n"
                                                               "Error 2, out of [^\r]+, T\r\n")))
      << ReadFile(log);
}

}  // namespace
}  // namespace cli_test
