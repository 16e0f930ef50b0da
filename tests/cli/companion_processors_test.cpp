// Errors that follow a processor, told from errors that stay in memory.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "cli/changed_words.h"
#include "cli/companion_process.h"
#include "diag/format.h"

namespace cli_test {
namespace {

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

  // Waits until it stands on `cpu`: false only when it never comes there.
  bool WaitFor(int cpu) const {
    return Eventually([&] { return Processor() == cpu; });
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
// word changed again and again, on either processor: they stay with the memory. Each in
// SIEVELINE_VERDICT_RUNS seeded runs (3 unless set).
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
  const char* asked = std::getenv("SIEVELINE_VERDICT_RUNS");
  const int runs = asked != nullptr ? std::atoi(asked) : 3;
  constexpr int kChanges = 2;
  constexpr std::uint64_t kWords = kBufferBytes / 8;
  for (std::uint64_t seed = 1; seed <= static_cast<std::uint64_t>(runs); ++seed) {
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
        ASSERT_TRUE(Eventually([&] {
          return companion.Err().find(Format("Error %d:", change + 1)) != std::string::npos;
        })) << companion.Err();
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

}  // namespace
}  // namespace cli_test
