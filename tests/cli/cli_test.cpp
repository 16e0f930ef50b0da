// The console companion as a script starts it: a child process with its exit code, its
// output, its log and its JSON. A fault is planted from outside through /proc/PID/mem,
// the way a failing memory cell would change a word behind the program's back.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "diag/format.h"
#include "support/huge_pages.h"
#include "support/json_check.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

using test_support::ReadFile;
using test_support::TempFolder;

// A running companion with its standard output and error in files.
class Companion {
 public:
  // With `shellCommands`, a shell runs them first and then the companion in its place.
  // `program` is sieveline-cli or the test's companion over a fake EDAC tree.
  Companion(const TempFolder& folder, std::vector<std::string> args,
            const std::string& shellCommands = "", const char* program = SIEVELINE_CLI)
      : m_out(folder.File("stdout")), m_err(folder.File("stderr")) {
    args.insert(args.begin(), program);
    if (!shellCommands.empty()) {
      args.insert(args.begin(), {"/bin/sh", "-c", shellCommands + "; exec \"$0\" \"$@\""});
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(posix_spawn(&m_pid, argv[0], &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
  }
  Companion(const Companion&) = delete;
  Companion& operator=(const Companion&) = delete;
  ~Companion() {
    if (m_pid != 0) {
      kill(m_pid, SIGKILL);
      Wait();
    }
  }

  // The exit code; -1 when it ended otherwise or did not end within two minutes.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) kill(m_pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Waits for a status line that shows at least one cycle: the workers are testing.
  bool WaitUntilCycling() const {
    const std::regex cycling("Cycles: [1-9]");
    for (int i = 0; i < 1200; ++i) {
      if (std::regex_search(Err(), cycling)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  pid_t Pid() const { return m_pid; }
  std::string Out() const { return ReadFile(m_out); }
  std::string Err() const { return ReadFile(m_err); }

 private:
  const std::string m_out;
  const std::string m_err;
  pid_t m_pid = 0;
};

// Clock times ("10:00:00") and calendar times ("2026-12-09T10:00:00", also with
// milliseconds in UTC) as "T", milliseconds since the start as "E"; the
// hardware errors the machine's own system reported, which the tests cannot know, as "H",
// and its modules' temperatures left out.
std::string WithoutTimes(const std::string& text) {
  std::string plain = std::regex_replace(text, std::regex(R"("elapsedMs":\d+)"), "\"elapsedMs\":E");
  plain =
      std::regex_replace(plain, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}Z)?)"), "T");
  plain = std::regex_replace(plain, std::regex(R"(\b\d\d:\d\d:\d\d\b)"), "T");
  plain = std::regex_replace(plain, std::regex(R"(,"temperatureSource":.*\])"), "");
  return std::regex_replace(plain,
                            std::regex(R"("hardwareErrors":\{[^\]]*\],"saturated":(true|false)\})"),
                            "\"hardwareErrors\":H");
}

// The result text's lines of what the system reported and of the modules' temperatures.
const std::regex kSystemReports(R"((System reports|Temperatures)[^\n]*\n)");

std::string JsonNumber(const std::string& json, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"" + name + "\":([0-9.]+)"))) return "";
  return match[1];
}

// The test buffers of a running companion: the anonymous, writable mappings of exactly
// `bufferBytes`, or of two buffers side by side, which the system joins into one.
std::vector<std::pair<std::uint64_t, std::uint64_t>> FindBuffers(pid_t pid,
                                                                 std::uint64_t bufferBytes) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> found;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode, path;
    fields >> range >> perms >> offset >> device >> inode >> path;
    const std::uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    const std::uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    if (perms == "rw-p" && path.empty() &&
        (end - start == bufferBytes || end - start == 2 * bufferBytes)) {
      found.emplace_back(start, end);
    }
  }
  return found;
}

// The page at `html` as a real browser makes it: its DOM once laid out. Empty, with
// `browser` empty, when no headless browser is installed.
std::string RenderedPage(const std::string& html, std::string& browser) {
  browser.clear();
  for (const char* candidate : {"/usr/bin/chromium-headless-shell", "/usr/bin/chromium"}) {
    if (access(candidate, X_OK) == 0) {
      browser = candidate;
      break;
    }
  }
  if (browser.empty()) return "";
  const std::string command = browser +
                              " --headless --no-sandbox --disable-gpu --dump-dom 'file://" + html +
                              "' 2>/dev/null";
  std::string dom;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      dom.append(buffer, got);
    pclose(pipe);
  }
  return dom;
}

// The text of the element of `dom` that starts with `start`, up to the first `end` after it.
std::string Element(const std::string& dom, const std::string& start, const std::string& end) {
  const std::size_t from = dom.find(start);
  if (from == std::string::npos) return "";
  return dom.substr(from, dom.find(end, from) - from);
}

class CompanionTest : public testing::Test {
 protected:
  std::string LogPath() const { return folder.File("run \"1\"\\.log"); }
  std::string JsonPath() const { return folder.File("result.json"); }

  TempFolder folder;
};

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

TEST_F(CompanionTest, CyclesRunPassesWithThePanelsLogAndItsJson) {
  Companion companion(folder, {"--memory", "16", "--cycles", "3", "--method", "shuffling",
                               "--errors-limit", "7", "--time-limit", "90s", "--no-large-pages",
                               "--log", LogPath(), "--json", JsonPath()});
  ASSERT_EQ(companion.Wait(), 0) << companion.Err();

  const std::string json = ReadFile(JsonPath());
  const std::string available = JsonNumber(json, "availableMb");
  const std::string cycles = JsonNumber(json, "cycles");
  ASSERT_FALSE(available.empty());
  ASSERT_GE(std::stoi(cycles), 3);
  EXPECT_EQ(WithoutTimes(ReadFile(LogPath())),
            "Started T\r\n"
            "memory: 16 of " +
                available +
                " Mb, method: 1, priority: normal, work threads: 1, errstop: 7, hrsstop: 1\r\n"
                "Finished T (reason: cycles limit was exceeded)\r\n");
  // With 16 MB, every cycle goes through the memory once: 10 per cycle.
  const std::string checked = std::to_string(std::stoi(cycles) * 10);
  std::string escapedLog = std::regex_replace(LogPath(), std::regex(R"(["\\])"), "\\$&");
  // Each processor's cycles, as many as the run's give or take one still ending.
  std::int64_t onProcessors = 0;
  const std::regex processor(R"("cycles":(\d+),"errors":0\})");
  for (std::sregex_iterator it(json.begin(), json.end(), processor), end; it != end; ++it) {
    onProcessors += std::stoll((*it)[1]);
  }
  EXPECT_LE(std::abs(onProcessors - std::stoll(cycles)), 1) << json;
  // The worker's pages on its processor's node.
  const std::regex onNode(
      R"("workers":\[\{"worker":0,"node":\d+,"pagesOnNodePercent":(99\.\d|100\.0)\}\])");
  EXPECT_TRUE(std::regex_search(json, onNode)) << json;
  EXPECT_EQ(std::regex_replace(std::regex_replace(WithoutTimes(json), onNode, "\"workers\":W"),
                               std::regex(R"("processors":\[[^\]]+\])"), "\"processors\":P"),
            "{\"version\":\"" SIEVELINE_VERSION "\",\"memoryMb\":16,\"availableMb\":" + available +
                ",\"method\":\"shuffling\",\"threads\":1,\"priority\":\"normal\","
                "\"highMemory\":false,\"delayMs\":0,\"errorsLimit\":7,\"timeLimitSeconds\":90,"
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
  EXPECT_EQ(std::regex_replace(companion.Out(), kSystemReports, "S\n"),
            "Test stopped (cycles limit was exceeded)\nErrors: 0\nCycles: " + cycles +
                "\nChecked: " + checked + "%\nS\nS\n");
}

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

TEST_F(CompanionTest, InterruptEndsTheRunAsTheUsersStop) {
  Companion companion(folder,
                      {"--memory", "16", "--delay", "100", "--log", LogPath(), "--json", "-"});
  ASSERT_TRUE(companion.WaitUntilCycling()) << companion.Err();
  kill(companion.Pid(), SIGINT);
  EXPECT_EQ(companion.Wait(), 0);
  const std::string log = ReadFile(LogPath());
  EXPECT_TRUE(log.ends_with(" (reason: terminated by user)\r\n")) << log;
  EXPECT_NE(companion.Out().find("\"stopReason\":\"terminated by user\""), std::string::npos);
  EXPECT_NE(companion.Err().find("Test stopped (terminated by user)\n"), std::string::npos);
  // Large pages by default: huge ones where the system makes them, all locked as root.
  const std::string json = companion.Out();
  if (test_support::TransparentHugePagesAdvisable()) {
    EXPECT_GT(std::stoi(JsonNumber(json, "largePagesMb")), 8) << json;
    EXPECT_EQ(companion.Err().find("No large pages"), std::string::npos) << companion.Err();
  }
// The sanitizers' runtimes turn mlock into nothing.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (geteuid() == 0) {
    EXPECT_EQ(JsonNumber(json, "lockedMb"), "16") << json;
  }
#endif
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Sanitizers reserve more address space than the limit leaves.
TEST_F(CompanionTest, RunWithoutTestMemoryEndsWithItsOwnCode) {
  Companion companion(folder, {"--memory", "1024", "--log", LogPath(), "--json", "-"},
                      "ulimit -v 300000");
  EXPECT_EQ(companion.Wait(), 3) << companion.Err();
  const std::string json = companion.Out();
  EXPECT_EQ(WithoutTimes(ReadFile(LogPath())),
            "Started T\r\nmemory: 1024 of " + JsonNumber(json, "availableMb") +
                " Mb, method: 0, priority: normal, work threads: 1, errstop: 0, hrsstop: 0\r\n"
                "**Warning: 0 work thread(s) of 1 started\r\n"
                "Finished T (reason: test memory could not be allocated)\r\n");
  EXPECT_NE(json.find("\"workersAsked\":1,\"workersStarted\":0,\"largePagesMb\":0,"
                      "\"lockedMb\":0,\"errorsFound\":0,"),
            std::string::npos)
      << json;
}
#endif

// A word of a stopped companion's buffer, changed from outside.
struct ChangedWord {
  std::uint64_t offset;    // in its buffer
  std::uint64_t physical;  // as the process's pagemap shows it
  std::uint64_t before;
  std::uint64_t after;
};

// What a run with changed words left.
struct FaultRun {
  int exitCode;
  std::vector<ChangedWord> changed;
  std::string json;
  std::string log;
  std::string err;
  std::string out;
};

std::string HexText(std::uint64_t value) {
  return Format("0x%llx", static_cast<unsigned long long>(value));
}

std::uint64_t PhysicalAddress(pid_t pid, std::uint64_t address) {
  const int pagemap = open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY);
  std::uint64_t entry = 0;
  EXPECT_EQ(pread(pagemap, &entry, sizeof entry, static_cast<off_t>(address / 4096 * 8)), 8);
  close(pagemap);
  return (entry & ((std::uint64_t{1} << 55) - 1)) * 4096 + address % 4096;
}

constexpr std::uint64_t kBufferBytes = 12 << 20;

// The companion on 24 MB (one worker, two buffers of 12 MB, which no other mapping of the
// process has) with the sweep, which finds every changed word in its next pass.
std::vector<std::string> SweepArgs(const std::string& log, const std::string& json) {
  return {"--memory", "24", "--method", "sweeping", "--delay", "200", "--log", log, "--json", json};
}

// Stopped, words 72 bytes apart in the buffers of a cycling companion, the `from`-th to
// the one before `to`, are changed to what `change` makes of them.
std::vector<ChangedWord> ChangeWords(
    pid_t pid, std::size_t from, std::size_t to,
    const std::function<std::uint64_t(std::size_t, std::uint64_t)>& change) {
  std::vector<ChangedWord> changed;
  // Stopped, the process cannot rewrite a word between its read and its change.
  EXPECT_EQ(kill(pid, SIGSTOP), 0);
  const auto buffers = FindBuffers(pid, kBufferBytes);
  EXPECT_FALSE(buffers.empty());
  std::fstream memory("/proc/" + std::to_string(pid) + "/mem",
                      std::ios::in | std::ios::out | std::ios::binary);
  for (std::size_t j = from; j < to && !buffers.empty(); ++j) {
    const std::uint64_t address = (buffers[0].first + buffers[0].second) / 2 + 8 * (1001 + 9 * j);
    ChangedWord word{(address - buffers[0].first) % kBufferBytes, PhysicalAddress(pid, address), 0,
                     0};
    memory.seekg(static_cast<std::streamoff>(address));
    memory.read(reinterpret_cast<char*>(&word.before), sizeof word.before);
    word.after = change(j, word.before);
    memory.seekp(static_cast<std::streamoff>(address));
    memory.write(reinterpret_cast<const char*>(&word.after), sizeof word.after);
    changed.push_back(word);
  }
  EXPECT_TRUE(memory.flush()) << "a word could not be changed";
  memory.close();
  EXPECT_EQ(kill(pid, SIGCONT), 0);
  return changed;
}

// Runs the sweep in which `count` words are changed, and which ends at as many errors.
FaultRun RunWithChangedWords(
    const TempFolder& folder, std::size_t count,
    const std::function<std::uint64_t(std::size_t, std::uint64_t)>& change) {
  const std::string log = folder.File("run.log"), json = folder.File("result.json");
  std::vector<std::string> args = SweepArgs(log, json);
  args.insert(args.end(), {"--errors-limit", std::to_string(count)});
  Companion companion(folder, args);
  FaultRun run{-1, {}, "", "", "", ""};
  EXPECT_TRUE(companion.WaitUntilCycling()) << companion.Err();
  run.changed = ChangeWords(companion.Pid(), 0, count, change);
  if (run.changed.empty()) return run;

  run.exitCode = companion.Wait();
  run.json = ReadFile(json);
  run.log = WithoutTimes(ReadFile(log));
  run.err = companion.Err();
  run.out = companion.Out();
  return run;
}

std::string JsonText(const std::string& json, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(json, match,
                         std::regex("\"" + name + "\":(\"[^\"]*\"|[0-9]+|\\{[^}]*\\})"))) {
    return "";
  }
  return match[1];
}

std::size_t Count(const std::string& text, const std::regex& pattern) {
  return static_cast<std::size_t>(std::distance(
      std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

TEST_F(CompanionTest, BitHeldAtOneIsFoundLocatedAndDiagnosedAsStuck) {
  std::uint64_t bit = 0;
  const FaultRun run = RunWithChangedWords(folder, 1, [&bit](std::size_t, std::uint64_t word) {
    bit = ~word & (word + 1);  // the lowest bit at 0
    return word | bit;
  });
  ASSERT_EQ(run.exitCode, 1) << run.err;
  ASSERT_EQ(run.changed.size(), 1u);
  const ChangedWord& word = run.changed[0];
  const int position = std::countr_zero(bit);

  // The word changed is in buffer A or in its mirror B: the record reads A first. Found
  // before the word was written again, either may be the wrong one.
  const std::string a = Format("%p", word.before), b = Format("%p", word.after);
  const bool inB = run.json.find("\"first\":\"" + a + "\"") != std::string::npos;
  const std::string first = inB ? a : b, second = inB ? b : a;
  const std::string xorText = Format("%p", bit), offset = HexText(word.offset);
  const std::regex record("\"errors\":\\[\\{\"first\":\"" + first + "\",\"second\":\"" + second +
                          "\",\"xor\":\"" + xorText + "\",\"worker\":0,\"offset\":\"" + offset +
                          "\",\"buffer\":\"\\?\",\"physicalA\":\"(0x[0-9a-f]+)\","
                          "\"physicalB\":\"(0x[0-9a-f]+)\",\"cpu\":(\\d+),\"core\":\\d+,"
                          "\"package\":\\d+,\"node\":\\d+,\"time\":\"[^\"]+\",\"elapsedMs\":\\d+,"
                          "\"temperatures\":\\[\\]\\}\\]");
  std::smatch located;
  ASSERT_TRUE(std::regex_search(run.json, located, record)) << run.json;
  EXPECT_EQ(located[inB ? 2 : 1], HexText(word.physical)) << run.json;
  EXPECT_NE(run.json.find("\"method\":\"sweeping\""), std::string::npos) << run.json;
  EXPECT_NE(run.json.find("\"errorsFound\":1,"), std::string::npos) << run.json;
  EXPECT_NE(run.json.find("\"stopReason\":\"errors limit was exceeded\",\"failMask\":\"" + xorText +
                          "\",\"lostRecords\":0,"),
            std::string::npos)
      << run.json;

  EXPECT_EQ(JsonText(run.json, "verdict"), "\"stuck\"");
  // One error on one processor cannot tell a core from the memory.
  EXPECT_EQ(JsonText(run.json, "boundTo"), "\"undecided\"");
  EXPECT_EQ(JsonText(run.json, "words"), "1");
  EXPECT_EQ(JsonText(run.json, "bits"), "{\"" + std::to_string(position) + "\":1}");
  EXPECT_EQ(JsonText(run.json, "byteLanes"), "{\"" + std::to_string(position / 8) + "\":1}");
  EXPECT_EQ(JsonText(run.json, "lowestOffset"), "\"" + offset + "\"");
  EXPECT_EQ(JsonText(run.json, "highestOffset"), "\"" + offset + "\"");
  // Both words' pages are excluded: the bad cell is in one of them.
  const std::string page = HexText(word.physical & ~std::uint64_t{0xfff});
  const std::string memmap = JsonText(run.json, "memmap");
  EXPECT_TRUE(std::regex_match(memmap, std::regex(R"("memmap=(4K\$0x[0-9a-f]+000 memmap=4K|8K))"
                                                  R"(\$0x[0-9a-f]+000")")))
      << memmap;
  EXPECT_NE(JsonText(run.json, "badram").find(page + ",0xfffffffffffff000"), std::string::npos)
      << run.json;

  EXPECT_TRUE(run.out.starts_with("Test stopped (errors limit was exceeded)\nErrors: 1\n"))
      << run.out;
  EXPECT_NE(run.out.find("Verdict: stuck (failing words: 1)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Failing bits: bit " + std::to_string(position) + ": 1\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Exclude with: " + memmap.substr(1, memmap.size() - 2) + "\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("Error 1: worker 0, offset " + offset + ", bits " + xorText + ", A " +
                         first + ", B " + second + ", suspect ?, physical A "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(", cpu " + located[3].str() + ", time "), std::string::npos) << run.err;

  // The panel's log, untouched by the diagnosis.
  const std::regex logged(
      "Started T\r\nmemory: 24 of \\d+ Mb, method: 2, priority: normal, "
      "work threads: 1, errstop: 1, hrsstop: 0\r\n"
      "Error 1, out of \\d+ cycles, \\(\\d+% checked\\) - " +
      first + " vs " + second + " \\(" + xorText +
      "\\), T\r\nFinished T \\(reason: errors limit was exceeded\\)\r\n");
  EXPECT_TRUE(std::regex_match(run.log, logged)) << run.log;
}

TEST_F(CompanionTest, ManyWordsAreDiagnosedByTheirBitsAndABurstIsCountedWhole) {
  // One bit in 40 words: one data line. Bits all over in 40 words: scattered.
  const FaultRun line = RunWithChangedWords(
      folder, 40, [](std::size_t, std::uint64_t word) { return word ^ (std::uint64_t{1} << 45); });
  EXPECT_EQ(line.exitCode, 1) << line.err;
  EXPECT_EQ(JsonText(line.json, "verdict"), "\"data line\"") << line.json;
  EXPECT_EQ(JsonText(line.json, "words"), "40");
  EXPECT_EQ(JsonText(line.json, "bits"), "{\"45\":40}");
  EXPECT_NE(line.out.find("Verdict: data line (failing words: 40)\n"), std::string::npos);

  const FaultRun scattered = RunWithChangedWords(folder, 40, [](std::size_t j, std::uint64_t word) {
    return word ^ (std::uint64_t{1} << (j * 29 % 64)) ^ (std::uint64_t{1} << (j * 13 % 61 + 3));
  });
  EXPECT_EQ(scattered.exitCode, 1) << scattered.err;
  EXPECT_EQ(JsonText(scattered.json, "verdict"), "\"scattered\"") << scattered.json;
  EXPECT_EQ(JsonText(scattered.json, "words"), "40");

  // 500 at once: every one counted, logged, listed and diagnosed; none lost.
  constexpr std::size_t kBurst = 500;
  const FaultRun burst = RunWithChangedWords(folder, kBurst, [](std::size_t j, std::uint64_t word) {
    return word ^ (std::uint64_t{1} << (j % 64));
  });
  EXPECT_EQ(burst.exitCode, 1) << burst.err;
  EXPECT_NE(burst.json.find("\"errorsFound\":500,"), std::string::npos) << burst.json;
  EXPECT_NE(burst.json.find("\"lostRecords\":0,"), std::string::npos);
  EXPECT_EQ(Count(burst.json, std::regex("\"buffer\":")), kBurst);
  EXPECT_EQ(JsonText(burst.json, "words"), "500");
  std::uint64_t bitsCounted = 0;
  const std::string bits = JsonText(burst.json, "bits");
  const std::regex counted(":([0-9]+)");
  for (std::sregex_iterator count(bits.begin(), bits.end(), counted), end; count != end; ++count) {
    bitsCounted += std::stoull((*count)[1]);
  }
  EXPECT_EQ(bitsCounted, kBurst) << bits;
  EXPECT_EQ(JsonText(burst.json, "lowestOffset"),
            "\"" + HexText(burst.changed.front().offset) + "\"");
  EXPECT_EQ(JsonText(burst.json, "highestOffset"),
            "\"" + HexText(burst.changed.back().offset) + "\"");
  EXPECT_EQ(Count(burst.log, std::regex("\r\nError \\d+, out of ")), kBurst);
  EXPECT_NE(burst.log.find("\r\nError 500, out of "), std::string::npos);
  EXPECT_EQ(Count(burst.err, std::regex("(^|\n)Error \\d+: worker 0, ")), kBurst);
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

// Milliseconds since 1970 of a record's "time" in a live line ("time 2026-12-13T18:45:12.345Z").
std::int64_t LineTimeMs(const std::string& line) {
  std::smatch m;
  if (!std::regex_search(
          line, m, std::regex(R"(time (\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.(\d{3})Z)")))
    return -1;
  using namespace std::chrono;
  const int at[] = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                    std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7])};
  const sys_days day = year{at[0]} / month{static_cast<unsigned>(at[1])} /
                       std::chrono::day{static_cast<unsigned>(at[2])};
  return duration_cast<milliseconds>(day.time_since_epoch() + hours{at[3]} + minutes{at[4]} +
                                     seconds{at[5]})
             .count() +
         at[6];
}

// Every record carries the moment it was drained: within 50 ms of its fault's planting
// from outside, in each of SIEVELINE_PLANTINGS plantings (20 unless set). On a machine
// shared with other work, a worker or the drain may wait for a processor now and then:
// one planting in 20 may take up to a quarter of a second, never more. Under the thread
// sanitizer a pass of the sweep alone takes longer than 50 ms: there, a quarter of a
// second is the bound for all.
#if defined(__SANITIZE_THREAD__)
constexpr std::int64_t kPromptMs = 250;
#else
constexpr std::int64_t kPromptMs = 50;
#endif
TEST_F(CompanionTest, RecordsCarryTheMomentTheirFaultWasPlanted) {
  const char* asked = std::getenv("SIEVELINE_PLANTINGS");
  const int plantings = asked != nullptr ? std::atoi(asked) : 20;
  Companion companion(folder, {"--memory", "24", "--method", "sweeping", "--time-limit", "10m",
                               "--json", JsonPath()});
  ASSERT_TRUE(companion.WaitUntilCycling()) << companion.Err();
  std::int64_t worst = 0;
  int late = 0;
  for (int j = 0; j < plantings; ++j) {
    ChangeWords(companion.Pid(), j, j + 1, [](std::size_t, std::uint64_t word) { return ~word; });
    const std::int64_t planted = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
    const std::regex announced("\nError " + std::to_string(j + 1) + ": [^\n]*\n");
    std::smatch line;
    std::string err;
    for (int i = 0; i < 20'000 && !std::regex_search(err = companion.Err(), line, announced); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(line.empty()) << err;
    const std::int64_t lag = LineTimeMs(line.str()) - planted;
    EXPECT_TRUE(lag >= -5 && lag <= 250) << lag << " ms: " << line.str();
    late += lag > kPromptMs;
    worst = std::max(worst, lag);
  }
  kill(companion.Pid(), SIGINT);
  EXPECT_EQ(companion.Wait(), 1) << companion.Err();
  std::printf("%d plantings, %d later than %lld ms, worst lag %lld ms\n", plantings, late,
              static_cast<long long>(kPromptMs), static_cast<long long>(worst));
  EXPECT_LE(late, plantings / 20);
  // The JSON's records carry the lines' moments.
  const std::string json = ReadFile(JsonPath());
  EXPECT_EQ(
      Count(json,
            std::regex(R"("time":"\d{4}-[^"]+\.\d{3}Z","elapsedMs":\d+,"temperatures":\[\]\})")),
      static_cast<std::size_t>(plantings))
      << json;
}

// The one worker thread of a companion: its task folder, where field 39 of `stat` is the
// processor it last ran on, and the third its state.
class WorkerTask {
 public:
  explicit WorkerTask(pid_t pid) : m_pid(pid) {
    for (const auto& task : std::filesystem::directory_iterator(Proc())) {
      if (task.path().filename() != std::to_string(pid)) m_stat = task.path() / "stat";
    }
  }

  // The processor it last ran on, and its state letter; -1 when it is gone.
  int Processor(char* state = nullptr) const {
    std::istringstream fields(ReadFile(m_stat.string()));
    std::string field;
    // The name, field 2, is in parentheses and may hold blanks: skip past it.
    std::getline(fields, field, ')');
    fields >> field;
    if (state != nullptr) *state = field.empty() ? '?' : field[0];
    for (int i = 4; i < 39 && fields >> field;) ++i;
    return fields >> field ? std::stoi(field) : -1;
  }

  // Waits until it stands on `cpu`: true when it does within 10 seconds.
  bool WaitFor(int cpu) const {
    for (int i = 0; i < 1000 && Processor() != cpu; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Processor() == cpu;
  }

  // Stops the process, and true when the worker is still on `cpu` once stopped: stopped
  // in its pause, its next cycle runs there and finds a word changed now. Running again
  // when false.
  bool StopOn(int cpu) const {
    kill(m_pid, SIGSTOP);
    char state = 'R';
    for (int i = 0; i < 1000 && state != 'T'; ++i) Processor(&state);
    if (Processor() == cpu) return true;
    kill(m_pid, SIGCONT);
    return false;
  }

 private:
  std::filesystem::path Proc() const { return "/proc/" + std::to_string(m_pid) + "/task"; }

  pid_t m_pid;
  std::filesystem::path m_stat;
};

// Flips a bit of word `index` of the stopped companion's first buffer, and lets it run.
void FlipStopped(pid_t pid, std::uint64_t index) {
  const auto buffers = FindBuffers(pid, kBufferBytes);
  ASSERT_FALSE(buffers.empty());
  std::fstream memory("/proc/" + std::to_string(pid) + "/mem",
                      std::ios::in | std::ios::out | std::ios::binary);
  std::uint64_t word = 0;
  const auto address = static_cast<std::streamoff>(buffers[0].first + 8 * index);
  memory.seekg(address);
  memory.read(reinterpret_cast<char*>(&word), sizeof word);
  word ^= std::uint64_t{1} << (index % 64);
  memory.seekp(address);
  memory.write(reinterpret_cast<const char*>(&word), sizeof word);
  EXPECT_TRUE(memory.flush()) << "a word could not be changed";
  kill(pid, SIGCONT);
}

// One worker turns between processors 0 and 1 once a second. Words changed only while it
// stands on processor 1, each at another address: the errors follow the processor. One
// word changed again and again, on either processor: they stay with the memory.
TEST_F(CompanionTest, ErrorsThatFollowAProcessorAreToldFromErrorsThatStayInMemory) {
  // A processor outside the process's affinity is refused before anything starts.
  Companion narrowed(folder, {"--memory", "16", "--cpus", "1"}, "taskset -pc 0 $$ >/dev/null");
  EXPECT_EQ(narrowed.Wait(), 2);
  EXPECT_NE(narrowed.Err().find("--cpus: processor 1 is not allowed by the process's affinity"),
            std::string::npos)
      << narrowed.Err();

  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (!CPU_ISSET(0, &allowed) || !CPU_ISSET(1, &allowed)) {
    GTEST_SKIP() << "telling a core from the memory needs processors 0 and 1";
  }
  constexpr int kChanges = 2;
  constexpr std::uint64_t kWords = kBufferBytes / 8;
  for (const std::uint64_t seed : {1, 2, 3}) {
    std::mt19937_64 random(seed);
    for (const bool coreBound : {true, false}) {
      SCOPED_TRACE(
          Format("seed %u, %s", static_cast<unsigned>(seed), coreBound ? "core" : "memory"));
      const std::string json = JsonPath();
      Companion companion(
          folder, {"--memory", "24", "--method", "sweeping", "--delay", "200", "--cpus", "0,1",
                   "--errors-limit", std::to_string(kChanges), "--json", json});
      ASSERT_TRUE(companion.WaitUntilCycling()) << companion.Err();
      const WorkerTask worker(companion.Pid());
      const std::uint64_t word = random() % kWords;
      for (int change = 0; change < kChanges; ++change) {
        // The core's errors come on processor 1 alone; the memory's on 1, then on 0.
        const int cpu = coreBound || change == 0 ? 1 : 0;
        ASSERT_TRUE(worker.WaitFor(cpu));
        while (!worker.StopOn(cpu)) ASSERT_TRUE(worker.WaitFor(cpu));
        FlipStopped(companion.Pid(), coreBound ? random() % kWords : word);
        for (int i = 0;
             i < 500 && companion.Err().find(Format("Error %d:", change + 1)) == std::string::npos;
             ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The next change on processor 1 comes in its next stay there.
        if (coreBound && change + 1 < kChanges) {
          ASSERT_TRUE(worker.WaitFor(0));
        }
      }
      ASSERT_EQ(companion.Wait(), 1) << companion.Err();
      const std::string result = ReadFile(json);
      if (coreBound) {
        EXPECT_NE(result.find("\"boundTo\":\"core\",\"processor\":1,\"core\":"), std::string::npos)
            << result;
        EXPECT_EQ(Count(result, std::regex("\"cpu\":1,[^}]*\\}")), kChanges + 1u) << result;
        EXPECT_TRUE(std::regex_search(
            result, std::regex(R"("cpu":1,[^}]*"errors":)" + std::to_string(kChanges) + "\\}")))
            << result;
        EXPECT_NE(companion.Out().find("Bound to: core (processor 1, core "), std::string::npos)
            << companion.Out();
        EXPECT_EQ(companion.Out().find("Exclude with:"), std::string::npos) << companion.Out();
        EXPECT_NE(companion.Err().find(", cpu 1, time "), std::string::npos) << companion.Err();
      } else {
        EXPECT_NE(result.find("\"boundTo\":\"memory\",\"processorsWithErrors\":2,"),
                  std::string::npos)
            << result;
        EXPECT_NE(companion.Out().find("Bound to: memory"), std::string::npos) << companion.Out();
      }
    }
  }
}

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
    for (int i = 0; i < 100 && Count(companion.Err(), std::regex(text)) < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Count(companion.Err(), std::regex(text)) == count;
  };
  const std::string crossing =
      "Temperature: 0-0050 \\(spd5118\\) at 7[01] C, above its max of 60 C\n";
  EXPECT_TRUE(companion.WaitUntilCycling()) << companion.Err();
  milli = 70000;
  EXPECT_TRUE(waitFor(crossing, 1)) << companion.Err();
  ChangeWords(companion.Pid(), 0, 1, [](std::size_t, std::uint64_t word) { return word ^ 2; });
  EXPECT_TRUE(waitFor("Error 1: ", 1)) << companion.Err();
  // Held below the max for more than two readings, the file's rewrites being read cut
  // now and then.
  milli = 50000;
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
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
  EXPECT_NE(html.find("<th>DIMM_A1</th><td>at least 18446744073709551615</td>"), std::string::npos);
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

// Row hammer: words flipped from outside while it hammers are each found, with the set of
// aggressors it hammered nearest to them, and a run without them reports none.
TEST_F(CompanionTest, HammerNamesEveryFlipWithItsAggressorsAndReportsItsMapping) {
  const std::string log = folder.File("run.log");
  Companion companion(folder, {"--memory", "24", "--method", "hammer", "--errors-limit", "3",
                               "--log", log, "--json", JsonPath()});
  // The stripes are written as soon as the mapping is settled: a status line later, they
  // stand.
  const std::regex hammering("Row hammer: mapping [^\n]+\n(.|\n)*Errors: 0");
  for (int i = 0; i < 600 && !std::regex_search(companion.Err(), hammering); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(std::regex_search(companion.Err(), hammering)) << companion.Err();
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

  Companion quiet(folder, {"--memory", "16", "--method", "hammer", "--time-limit", "3s", "--quiet",
                           "--json", "-"});
  EXPECT_EQ(quiet.Wait(), 0) << quiet.Err();
  EXPECT_NE(quiet.Out().find("\"errorsFound\":0,"), std::string::npos) << quiet.Out();
  EXPECT_NE(quiet.Out().find("\"throttledTarget\":200000,"), std::string::npos) << quiet.Out();
  EXPECT_NE(quiet.Err().find("the hammer method reads rows"), std::string::npos) << quiet.Err();
}

}  // namespace
