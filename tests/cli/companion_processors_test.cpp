// Errors that follow a processor, told from errors that stay in memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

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
// processor it last ran on.
class WorkerTask {
 public:
  explicit WorkerTask(pid_t pid) : m_pid(pid) {
    for (const auto& task : std::filesystem::directory_iterator(Proc())) {
      if (task.path().filename() != std::to_string(pid)) m_stat = task.path() / "stat";
    }
  }

  // The processor it last ran on; -1 when it is gone.
  int Processor() const {
    char text[1024];
    const int file = open(m_stat.c_str(), O_RDONLY);
    const ssize_t read = file < 0 ? -1 : ::read(file, text, sizeof text);
    if (file >= 0) close(file);
    if (read <= 0) return -1;
    std::istringstream fields(std::string(text, static_cast<std::size_t>(read)));
    std::string field;
    // The name, field 2, is in parentheses and may hold blanks: skip past it.
    std::getline(fields, field, ')');
    for (int i = 3; i < 39 && fields >> field;) ++i;
    return fields >> field ? std::stoi(field) : -1;
  }

 private:
  std::filesystem::path Proc() const { return "/proc/" + std::to_string(m_pid) + "/task"; }

  pid_t m_pid;
  std::filesystem::path m_stat;
};

// Flips bit `bit` of word `index` of the first buffer, at `buffer`, of the running
// companion, as a fault would: the worker goes on meanwhile. Nothing once it has ended.
void FlipRunning(pid_t pid, std::uint64_t buffer, std::uint64_t index, int bit) {
  std::fstream memory("/proc/" + std::to_string(pid) + "/mem",
                      std::ios::in | std::ios::out | std::ios::binary);
  std::uint64_t word = 0;
  const auto address = static_cast<std::streamoff>(buffer + 8 * index);
  memory.seekg(address);
  memory.read(reinterpret_cast<char*>(&word), sizeof word);
  word ^= std::uint64_t{1} << bit;
  memory.seekp(address);
  memory.write(reinterpret_cast<const char*>(&word), sizeof word);
}

// One worker sweeps 24 MB, a pass in a cycle and a half with their pauses, and turns
// between processors 0 and 1 once a second. Its words are spoilt from outside while it
// runs, until it stops at its errors limit. The core's: random words, only late in its
// stays on processor 1, when it has written every word there (a failing core spoils
// only what it touches); some are read on processor 0 after the move, as a failing
// core's wrong stores would be. The memory's: four fixed words, whatever the processor.
// Each in SIEVELINE_VERDICT_RUNS seeded runs (3 unless set).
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
  constexpr int kErrors = 16;
  constexpr int kPerStay = 5;
  // A pass takes 160 ms, and 400 ms on a slow build under load.
  constexpr auto kLateInStay = std::chrono::milliseconds(600);
  constexpr std::uint64_t kWords = kBufferBytes / 8;
  const std::regex readAfterMove(R"("cpu":0,[^}]*"writtenOnCpu":1,)");
  bool anyReadAfterMove = false;
  for (std::uint64_t seed = 1; seed <= static_cast<std::uint64_t>(runs); ++seed) {
    std::mt19937_64 random(seed);
    for (const bool coreBound : {true, false}) {
      SCOPED_TRACE(
          Format("seed %u, %s", static_cast<unsigned>(seed), coreBound ? "core" : "memory"));
      const std::string json = JsonPath(), page = folder.File("page.html");
      Companion companion(
          folder, {"--memory", "24", "--method", "sweeping", "--delay", "100", "--cpus", "0,1",
                   "--errors-limit", std::to_string(kErrors), "--json", json, "--html", page});
      ASSERT_TRUE(companion.WaitUntilCycling()) << companion.Err();
      const WorkerTask worker(companion.Pid());
      const auto buffers = FindBuffers(companion.Pid(), kBufferBytes);
      ASSERT_FALSE(buffers.empty());
      const std::uint64_t fixed[] = {random() % kWords, random() % kWords, random() % kWords,
                                     random() % kWords};
      int lastCpu = -1, inStay = 0;
      auto arrived = std::chrono::steady_clock::now();
      // Until the errors limit ends the run; two minutes at most.
      for (int i = 0, planted = 0; i < 3000 && !companion.Ended(); ++i) {
        const int cpu = worker.Processor();
        const auto now = std::chrono::steady_clock::now();
        if (cpu != lastCpu) {
          inStay = 0;
          arrived = now;
        }
        lastCpu = cpu;
        if (!coreBound && i % 4 == 0) {
          // Another bit each time: two flips before a visit must not undo each other.
          FlipRunning(companion.Pid(), buffers[0].first, fixed[planted % 4], planted % 64);
          ++planted;
        } else if (coreBound && cpu == 1 && inStay < kPerStay && now - arrived > kLateInStay &&
                   i % 2 == 0) {
          ++inStay;
          FlipRunning(companion.Pid(), buffers[0].first, random() % kWords, inStay);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
      }
      ASSERT_EQ(companion.Wait(), 1) << companion.Err();
      const std::string result = ReadFile(json);
      if (coreBound) {
        EXPECT_NE(result.find("\"boundTo\":\"core\",\"processor\":1,\"core\":"), std::string::npos)
            << result;
        // Every record tells who read it and who wrote it.
        EXPECT_EQ(Count(result, std::regex(R"("cpu":[01],"core":\d+,"package":\d+,"node":\d+,)"
                                           R"(("coreType":"[a-z]+",)?"writtenOnCpu":[01],)")),
                  std::stoul(JsonNumber(result, "errorsFound")))
            << result;
        anyReadAfterMove = anyReadAfterMove || std::regex_search(result, readAfterMove);
        EXPECT_TRUE(
            std::regex_search(ReadFile(page), std::regex("<td>cpu [01]</td><td>cpu 1</td>")));
        EXPECT_NE(companion.Out().find("Bound to: core (processor 1, core "), std::string::npos)
            << companion.Out();
        EXPECT_EQ(companion.Out().find("Exclude with:"), std::string::npos) << companion.Out();
        EXPECT_NE(companion.Err().find(", cpu 1, written on cpu "), std::string::npos)
            << companion.Err();
      } else {
        EXPECT_NE(result.find("\"boundTo\":\"memory\",\"processorsWithErrors\":2,"),
                  std::string::npos)
            << result;
        EXPECT_NE(companion.Out().find("Bound to: memory"), std::string::npos) << companion.Out();
      }
    }
  }
  // A word spoilt just before a move is found on the next processor, and still counted
  // against the one that wrote it.
  if (runs >= 3) {
    EXPECT_TRUE(anyReadAfterMove);
  }
}

}  // namespace
}  // namespace cli_test
