// The console companion on Windows with a fault planted from outside: its buffer word
// changed through WriteProcessMemory while the process stands still, the way a failing
// memory cell would change it behind the program's back.

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "diag/format.h"
#include "support/json_check.h"
#include "support/temp_folder.h"

namespace {

using test_support::ReadFile;
using test_support::TempFolder;

// Calls `visit` with each thread of the process, opened with `access`, until it returns
// true.
template <typename Visit>
void VisitThreads(DWORD processId, DWORD access, Visit visit) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool done = false;
  for (BOOL more = Thread32First(snapshot, &entry); more && !done;
       more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != processId) continue;
    const HANDLE thread = OpenThread(access, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    done = visit(thread);
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
}

// Every thread of the process suspended while it lives: standing still, the process
// cannot rewrite a word between the test's read and its change.
class StandingStill {
 public:
  explicit StandingStill(DWORD processId) : m_processId(processId) {
    VisitThreads(processId, THREAD_SUSPEND_RESUME,
                 [](HANDLE thread) { return SuspendThread(thread), false; });
  }
  StandingStill(const StandingStill&) = delete;
  StandingStill& operator=(const StandingStill&) = delete;
  ~StandingStill() {
    VisitThreads(m_processId, THREAD_SUSPEND_RESUME,
                 [](HANDLE thread) { return ResumeThread(thread), false; });
  }

 private:
  DWORD m_processId;
};

// The processor the companion's one worker is kept on; -1 while none is. It is the only
// thread of the process kept on a single processor, and sets that itself, between
// cycles, before its pause: the processor is where its next cycle runs, and what that
// cycle's records name.
int WorkerProcessor(DWORD processId) {
  int cpu = -1;
  VisitThreads(processId, THREAD_QUERY_INFORMATION, [&cpu](HANDLE thread) {
    GROUP_AFFINITY kept{};
    if (!GetThreadGroupAffinity(thread, &kept) || kept.Mask == 0 ||
        (kept.Mask & (kept.Mask - 1)) != 0) {
      return false;
    }
    cpu = kept.Group * 64 + __builtin_ctzll(kept.Mask);
    return true;
  });
  return cpu;
}

// Waits until the worker comes to `cpu` from another processor, so that its stay there
// has just begun: false only when it has not within two minutes, a guard against a hang
// (a busy machine may keep the worker off a processor for a while).
bool WaitForArrival(DWORD processId, int cpu) {
  bool away = false;
  for (const ULONGLONG end = GetTickCount64() + 120'000; GetTickCount64() < end; Sleep(1)) {
    const int now = WorkerProcessor(processId);
    if (away && now == cpu) return true;
    away = away || (now != -1 && now != cpu);
  }
  return false;
}

// The first committed, private, writable region of exactly `bytes`: a test buffer.
std::uintptr_t FindBuffer(HANDLE process, std::uint64_t bytes) {
  MEMORY_BASIC_INFORMATION region{};
  for (std::uintptr_t address = 0;
       VirtualQueryEx(process, reinterpret_cast<void*>(address), &region, sizeof region) != 0;
       address = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE &&
        region.Protect == PAGE_READWRITE && region.RegionSize == bytes) {
      return reinterpret_cast<std::uintptr_t>(region.BaseAddress);
    }
  }
  return 0;
}

// Starts the companion with `args`, its standard output and error in the file `err`.
bool StartCompanion(const std::string& args, const std::string& err, PROCESS_INFORMATION& child) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE errFile = CreateFileA(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (errFile == INVALID_HANDLE_VALUE) return false;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = errFile;
  startup.hStdOutput = errFile;
  std::string command = "\"" SIEVELINE_CLI "\" " + args;
  const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &child);
  CloseHandle(errFile);
  return started;
}

// Waits until the file `err` holds a match of `pattern`.
bool WaitForText(const std::string& err, const std::string& pattern) {
  const std::regex text(pattern);
  for (int i = 0; i < 120'000 && !std::regex_search(ReadFile(err), text); ++i) Sleep(1);
  return std::regex_search(ReadFile(err), text);
}

// Flips `bit` of the word `index` of the 24 MB companion's first buffer, which stands
// still; `word` is what it held. False when it could not.
bool FlipStill(HANDLE process, std::size_t index, std::uint64_t bit, std::uint64_t& word) {
  const std::uintptr_t buffer = FindBuffer(process, 12 << 20);
  const auto address = reinterpret_cast<void*>(buffer + 8 * index);
  const bool read = buffer != 0 && ReadProcessMemory(process, address, &word, 8, nullptr);
  const std::uint64_t flipped = word ^ bit;
  return read && WriteProcessMemory(process, address, &flipped, 8, nullptr);
}

// Flips `bit` of the word `index` words into the middle of the 24 MB companion's first
// buffer; `word` is what it held. False when it could not.
bool FlipBit(const PROCESS_INFORMATION& child, std::size_t index, std::uint64_t bit,
             std::uint64_t& word) {
  const StandingStill still(child.dwProcessId);
  return FlipStill(child.hProcess, (6 << 20) / 8 + index, bit, word);
}

// The companion's exit code once it ends by itself within two minutes; when `wait` is
// false, or it does not, it is terminated (99).
DWORD EndCompanion(PROCESS_INFORMATION& child, bool wait) {
  if (!wait || WaitForSingleObject(child.hProcess, 120'000) != WAIT_OBJECT_0) {
    TerminateProcess(child.hProcess, 99);
    WaitForSingleObject(child.hProcess, INFINITE);
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  child = {};
  return exitCode;
}

// Ends a companion that a failed assertion leaves running, rather than a time limit,
// which a busy machine could reach before the test is done.
class EndedOnExit {
 public:
  explicit EndedOnExit(PROCESS_INFORMATION& child) : m_child(child) {}
  EndedOnExit(const EndedOnExit&) = delete;
  EndedOnExit& operator=(const EndedOnExit&) = delete;
  ~EndedOnExit() {
    if (m_child.hProcess != nullptr) EndCompanion(m_child, false);
  }

 private:
  PROCESS_INFORMATION& m_child;
};

TEST(CompanionFaultTest, WordChangedFromOutsideIsFoundAndReported) {
  TempFolder folder;
  const std::string json = folder.File("result.json");
  const std::string err = folder.File("stderr");
  // 24 MB on one worker: two buffers of 12 MB, which no other region of the process has.
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(StartCompanion(
      "--memory 24 --method shuffling --delay 200 --errors-limit 1 --json \"" + json + "\"", err,
      child));
  ASSERT_TRUE(WaitForText(err, "Cycles: [1-9]")) << ReadFile(err);

  std::uint64_t word = 0;
  constexpr std::uint64_t kBit = std::uint64_t{1} << 21;
  const bool written = FlipBit(child, 1001, kBit, word);
  const std::uint64_t flipped = word ^ kBit;

  const DWORD exitCode = EndCompanion(child, written);
  ASSERT_TRUE(written);
  EXPECT_EQ(exitCode, 1u) << ReadFile(err);

  // The word changed is in buffer A or in its mirror B: the record reads A first. Found
  // before the word was written again, either may be the wrong one; Windows tells no
  // program where its pages lie.
  const std::string result = ReadFile(json);
  const std::string a = Format("%p", word), b = Format("%p", flipped);
  const bool inB = result.find("\"first\":\"" + a + "\"") != std::string::npos;
  const std::string xorText = Format("%p", kBit);
  EXPECT_NE(result.find("\"errorsFound\":1,"), std::string::npos) << result;
  EXPECT_NE(result.find("\"stopReason\":\"errors limit was exceeded\",\"failMask\":\"" + xorText +
                        "\",\"lostRecords\":0,\"elapsedMs\":"),
            std::string::npos)
      << result;
  EXPECT_NE(result.find("\"errorsByWorker\":{\"0\":1},\"errors\":[{\"first\":\"" + (inB ? a : b) +
                        "\",\"second\":\"" + (inB ? b : a) + "\",\"xor\":\"" + xorText +
                        "\",\"worker\":0,\"offset\":\"0x601f48\",\"buffer\":\"?\""),
            std::string::npos)
      << result;
  EXPECT_TRUE(std::regex_search(
      result, std::regex("\"time\":\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:"
                         "\\d\\d\\.\\d{3}Z\",\"elapsedMs\":[1-9]\\d*,\"temperatures\":\\[\\]\\}\\],"
                         "\"diagnosis\":\\{\"verdict\":\"stuck\",")))
      << result;
  EXPECT_EQ(result.find("physical"), std::string::npos) << result;
  EXPECT_NE(ReadFile(err).find("Error 1: worker 0, offset 0x601f48, bits " + xorText + ", A "),
            std::string::npos)
      << ReadFile(err);
}

// TerminateProcess right after an error's line is printed: the log and the JSON on disk
// already hold it. The JSON's folder vanishes for a while: one warning, and the run goes
// on. A reader finds one whole object at every read during the run and after the end.
TEST(CompanionFaultTest, TerminatedRightAfterAnErrorIsAnnouncedItsLogAndJsonHoldIt) {
  TempFolder folder;
  const std::string jsonFolder = folder.File("json"), gone = folder.File("gone");
  ASSERT_TRUE(CreateDirectoryA(jsonFolder.c_str(), nullptr));
  const std::string json = jsonFolder + "\\result.json", log = folder.File("run.log");
  const std::string err = folder.File("stderr");
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(StartCompanion(
      "--memory 24 --method shuffling --delay 200 --log \"" + log + "\" --json \"" + json + "\"",
      err, child));

  test_support::JsonFileReader reader(json);
  std::uint64_t word = 0;
  EXPECT_TRUE(WaitForText(err, "Cycles: [1-9]")) << ReadFile(err);
  EXPECT_TRUE(MoveFileA(jsonFolder.c_str(), gone.c_str()));
  EXPECT_TRUE(FlipBit(child, 1001, 1, word));
  EXPECT_TRUE(WaitForText(err, "Error 1: ")) << ReadFile(err);
  EXPECT_TRUE(MoveFileA(gone.c_str(), jsonFolder.c_str()));
  EXPECT_TRUE(FlipBit(child, 2002, 1, word));
  EXPECT_TRUE(WaitForText(err, "Error 2: ")) << ReadFile(err);
  TerminateProcess(child.hProcess, 99);
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  reader.Stop();

  EXPECT_GT(reader.reads(), 0);
  EXPECT_EQ(reader.cut(), 0) << "of " << reader.reads() << " reads";
  const std::string result = ReadFile(json);
  ASSERT_TRUE(test_support::IsWholeJsonObject(result)) << result;
  EXPECT_NE(result.find("\"state\":\"running\""), std::string::npos) << result;
  EXPECT_NE(result.find("\"errorsFound\":2,"), std::string::npos) << result;
  EXPECT_NE(result.find("\"worker\":0,\"offset\":\"0x603e90\""), std::string::npos) << result;
  const std::string errText = ReadFile(err);
  EXPECT_EQ(errText.find("--json: cannot write"), errText.rfind("--json: cannot write")) << errText;
  EXPECT_NE(errText.find("--json: cannot write"), std::string::npos) << errText;
  const std::string logText = ReadFile(log);
  EXPECT_TRUE(std::regex_search(logText, std::regex("\r\nError 1, out of [^\r]+\r\n"
                                                    "Error 2, out of [^\r]+\r\n$")))
      << logText;
}

// The hammer method under Wine, which gives no large pages: it says so, hammers blind,
// and a word changed from outside is found with the set it hammered nearest to it.
TEST(CompanionFaultTest, HammerWithoutLargePagesHammersBlindAndNamesAFlip) {
  TempFolder folder;
  const std::string json = folder.File("result.json");
  const std::string err = folder.File("stderr");
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(StartCompanion("--memory 24 --method hammer --errors-limit 1 --json \"" + json + "\"",
                             err, child));
  // The stripes are written as soon as the mapping is settled: a status line later, they
  // stand.
  ASSERT_TRUE(WaitForText(err,
                          "Row hammer: mapping unknown \\(no large pages could be had "
                          "\\(on Windows they need the \"Lock pages in memory\" right\\)\\): "
                          "hammering blind\r?\n(.|\n)*Errors: 0"))
      << ReadFile(err);

  std::uint64_t word = 0;
  constexpr std::uint64_t kBit = std::uint64_t{1} << 40;
  const bool written = FlipBit(child, 1001, kBit, word);
  const DWORD exitCode = EndCompanion(child, written);
  ASSERT_TRUE(written);
  EXPECT_EQ(exitCode, 1u) << ReadFile(err);

  const std::string result = ReadFile(json);
  EXPECT_TRUE(std::regex_search(
      result, std::regex("\"offset\":\"0x601f48\",\"buffer\":\"[AB]\",\"expected\":\"" +
                         Format("%p", word) + "\",\"found\":\"" + Format("%p", word ^ kBit) +
                         "\",\"pattern\":\"[a-z]+-sided\",\"aggressors\":\\[\"0x[0-9a-f]+\""
                         "(,\"0x[0-9a-f]+\")+\\],\"aggressorsAre\":\"offsets\",\"cpu\":\\d+,"
                         "\"core\":\\d+,\"package\":\\d+,\"node\":\\d+,\"writtenOnCpu\":\\d+,"
                         "\"writtenOnCore\":\\d+,\"time\":\"[^\"]+\","
                         "\"elapsedMs\":\\d+,"
                         "\"temperatures\":\\[\\]\\}")))
      << result;
  EXPECT_NE(result.find("\"verdict\":\"row hammer\""), std::string::npos) << result;
  EXPECT_NE(result.find("\"hammer\":{\"mapping\":{\"source\":\"unknown\",\"addresses\":\"none\""),
            std::string::npos)
      << result;
}

// One worker turns between processors 0 and 1 once a second, as Windows keeps it, and as
// Wine does through the system's own affinity. Words changed only just after it came to
// processor 1, each at another address: the errors follow the processor. One word
// changed on processor 1, then on 0: it stays with the memory. Each in
// SIEVELINE_VERDICT_RUNS seeded runs (2 unless set).
TEST(CompanionFaultTest, ErrorsThatFollowAProcessorAreToldFromErrorsThatStayInMemory) {
  DWORD_PTR allowed = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &allowed, &system));
  if ((allowed & 3) != 3) GTEST_SKIP() << "telling a core from the memory needs processors 0 and 1";
  const char* asked = std::getenv("SIEVELINE_VERDICT_RUNS");
  const int runs = asked != nullptr ? std::atoi(asked) : 2;
  constexpr int kChanges = 2;
  constexpr std::uint64_t kWords = (12 << 20) / 8;
  for (std::uint64_t seed = 1; seed <= static_cast<std::uint64_t>(runs); ++seed) {
    std::mt19937_64 random(seed);
    for (const bool coreBound : {true, false}) {
      SCOPED_TRACE(
          Format("seed %u, %s", static_cast<unsigned>(seed), coreBound ? "core" : "memory"));
      TempFolder folder;
      const std::string json = folder.File("result.json");
      const std::string err = folder.File("stderr");
      PROCESS_INFORMATION child{};
      ASSERT_TRUE(
          StartCompanion("--memory 24 --method sweeping --delay 200 --cpus 0,1 "
                         "--errors-limit " +
                             std::to_string(kChanges) + " --json \"" + json + "\"",
                         err, child));
      const EndedOnExit ended(child);
      const std::uint64_t index = random() % kWords;
      for (int change = 0; change < kChanges; ++change) {
        // The core's errors come on processor 1 alone; the memory's on 1, then on 0.
        const int cpu = coreBound || change == 0 ? 1 : 0;
        ASSERT_TRUE(WaitForArrival(child.dwProcessId, cpu)) << ReadFile(err);
        std::uint64_t word = 0;
        {
          const StandingStill still(child.dwProcessId);
          ASSERT_EQ(WorkerProcessor(child.dwProcessId), cpu);
          const std::uint64_t at = coreBound ? random() % kWords : index;
          ASSERT_TRUE(FlipStill(child.hProcess, at, std::uint64_t{1} << (at % 64), word));
        }
        ASSERT_TRUE(WaitForText(err, Format("Error %d: ", change + 1))) << ReadFile(err);
        EXPECT_TRUE(std::regex_search(
            ReadFile(err), std::regex(Format("Error %d: [^\n]*, cpu %d, ", change + 1, cpu))))
            << ReadFile(err);
      }
      EXPECT_EQ(EndCompanion(child, true), 1u) << ReadFile(err);
      const std::string result = ReadFile(json), out = ReadFile(err);
      if (coreBound) {
        EXPECT_NE(result.find("\"boundTo\":\"core\",\"processor\":1,\"core\":"), std::string::npos)
            << result;
        EXPECT_NE(out.find("Bound to: core (processor 1, core "), std::string::npos) << out;
      } else {
        EXPECT_NE(result.find("\"boundTo\":\"memory\",\"processorsWithErrors\":2,"),
                  std::string::npos)
            << result;
        EXPECT_NE(out.find("Bound to: memory"), std::string::npos) << out;
      }
    }
  }
}

}  // namespace
