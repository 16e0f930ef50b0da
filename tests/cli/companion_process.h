#pragma once
// The console companion as a script starts it: a child process with its exit code, its
// output, its log and its JSON; and the texts the tests read in them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace cli_test {

using test_support::ReadFile;
using test_support::TempFolder;

// Polls `done` until it holds; false when it still does not after two minutes. The two
// minutes guard against a hang only: what a test waits for is a state, never a time, so
// that a busy machine takes longer but comes to the same verdict.
template <typename Predicate>
bool Eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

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
    rusage usage{};
    while (wait4(m_pid, &status, WNOHANG, &usage) == 0) {
      if (std::chrono::steady_clock::now() > deadline) kill(m_pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = 0;
    m_peakKb = static_cast<std::size_t>(usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The ended companion's peak resident memory, in KB.
  std::size_t PeakKb() const { return m_peakKb; }

  // Waits for a status line that shows at least one cycle: the workers are testing.
  bool WaitUntilCycling() const {
    const std::regex cycling("Cycles: [1-9]");
    return Eventually([&] { return std::regex_search(Err(), cycling); });
  }

  // Whether it has ended, by itself or killed; Wait still tells how.
  bool Ended() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid == m_pid;
  }

  pid_t Pid() const { return m_pid; }
  std::string Out() const { return ReadFile(m_out); }
  std::string Err() const { return ReadFile(m_err); }

 private:
  const std::string m_out;
  const std::string m_err;
  pid_t m_pid = 0;
  std::size_t m_peakKb = 0;
};

// Clock times ("10:00:00") and calendar times ("2026-12-09T10:00:00", also with
// milliseconds in UTC) as "T", milliseconds since the start as "E"; the
// hardware errors the machine's own system reported, which the tests cannot know, as "H",
// and its modules' temperatures and the modules themselves left out.
inline std::string WithoutTimes(const std::string& text) {
  std::string plain = std::regex_replace(text, std::regex(R"("elapsedMs":\d+)"), "\"elapsedMs\":E");
  plain =
      std::regex_replace(plain, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}Z)?)"), "T");
  plain = std::regex_replace(plain, std::regex(R"(\b\d\d:\d\d:\d\d\b)"), "T");
  plain = std::regex_replace(plain, std::regex(R"(,"temperatureSource":.*\])"), "");
  return std::regex_replace(plain,
                            std::regex(R"("hardwareErrors":\{[^\]]*\],"saturated":(true|false)\})"),
                            "\"hardwareErrors\":H");
}

// The result text's lines of what the system reported, of the modules' temperatures and
// of the modules themselves.
inline const std::regex kSystemReports(R"((System reports|Temperatures|Modules)[^\n]*\n)");

inline std::string JsonNumber(const std::string& json, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"" + name + "\":([0-9.]+)"))) return "";
  return match[1];
}

inline std::string JsonText(const std::string& json, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(json, match,
                         std::regex("\"" + name + "\":(\"[^\"]*\"|[0-9]+|\\{[^}]*\\})"))) {
    return "";
  }
  return match[1];
}

inline std::size_t Count(const std::string& text, const std::regex& pattern) {
  return static_cast<std::size_t>(std::distance(
      std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

class CompanionTest : public testing::Test {
 protected:
  std::string LogPath() const { return folder.File("run \"1\"\\.log"); }
  std::string JsonPath() const { return folder.File("result.json"); }

  TempFolder folder;
};

}  // namespace cli_test
