// The console companion on Windows started with arguments a narrow command line cannot
// carry: full-width letters and digits, accented names, and a log lost during the run.
// Each is started by its UTF-16 command line, as Explorer or a Unicode console does.
// And the modules' temperatures it reads from a sensor monitor's shared memory.

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/json_check.h"
#include "support/sensor_monitor_block.h"
#include "support/temp_folder.h"

namespace {

using test_support::ReadFile;
using test_support::TempFolder;

// Runs the companion with `args` after its name, standard output and error into `out`;
// `during`, if given, is called once a second has passed. Returns the exit code, or -1;
// the companion's largest working set, sampled while it runs, in `peakBytes` where given.
template <class During>
int RunCompanion(const std::wstring& args, const std::string& out, During during,
                 std::size_t* peakBytes = nullptr) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE outFile = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (outFile == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = outFile;
  startup.hStdOutput = outFile;
  std::wstring command = L"\"" + std::filesystem::path(SIEVELINE_CLI).wstring() + L"\" " + args;
  PROCESS_INFORMATION child{};
  const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &child);
  CloseHandle(outFile);
  if (!started) return -1;
  if (WaitForSingleObject(child.hProcess, 1000) == WAIT_TIMEOUT) during();
  DWORD exitCode = 0;
  // Sampled, as Wine keeps no figures of a process that ended.
  for (int tenth = 0; WaitForSingleObject(child.hProcess, 100) == WAIT_TIMEOUT; ++tenth) {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (peakBytes != nullptr && GetProcessMemoryInfo(child.hProcess, &memory, sizeof memory)) {
      *peakBytes = std::max(*peakBytes, memory.WorkingSetSize);
    }
    if (tenth == 1200) {
      TerminateProcess(child.hProcess, 99);
      WaitForSingleObject(child.hProcess, INFINITE);
    }
  }
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return static_cast<int>(exitCode);
}

std::wstring Quoted(const std::filesystem::path& path) {
  return L"\"" + path.wstring() + L"\"";
}

TEST(CompanionArguments, KeepTheirCharactersFilesAndRecord) {
  const TempFolder folder;
  const std::filesystem::path& dir = folder.Path();
  const std::string kept = folder.File("run.log");
  test_support::WriteFile(kept, "kept\r\n");
  const std::filesystem::path gone = dir / L"gone";
  const struct {
    const char* name;
    std::wstring args;  // after --memory 16 --json JSON
    bool removeGone;    // the folder "gone" and its log are removed during the run
    int exitCode;
    std::string message;    // found in the output
    std::string logInJson;  // UTF-8; empty: no JSON is written
    std::filesystem::path logMade;
  } cases[] = {
      {"full-width letters name no other file",
       L"--cycles 1 --log " + Quoted(dir / L"\xFF52\xFF55\xFF4E.log"), false, 0, "",
       "\xEF\xBD\x92\xEF\xBD\x95\xEF\xBD\x8E.log", dir / L"\xFF52\xFF55\xFF4E.log"},
      {"full-width digits are no number",
       L"--cycles 1 --memory \xFF11\xFF16",
       false,
       2,
       "--memory: '\xEF\xBC\x91\xEF\xBC\x96' is not",
       "",
       {}},
      {"an accented name is kept as it is", L"--cycles 1 --log " + Quoted(dir / L"caf\xE9.log"),
       false, 0, "", "caf\xC3\xA9.log", dir / L"caf\xE9.log"},
      {"the log's folder removed during the run",
       L"--time-limit 3s --log " + Quoted(gone / L"run.log"),
       true,
       4,
       "--log: cannot write '" + (gone / "run.log").string() + "'",
       "run.log",
       {}},
  };
  const std::string json = folder.File("result.json");
  const std::string out = folder.File("out");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(json);
    std::filesystem::create_directory(gone);
    const int exitCode =
        RunCompanion(L"--memory 16 --json " + Quoted(json) + L" " + c.args, out, [&] {
          if (!c.removeGone) return;
          // The log is open only while an entry is written.
          std::error_code fault;
          for (int i = 0; i < 100 && std::filesystem::remove_all(gone, fault) == 0; ++i) Sleep(10);
        });
    const std::string output = ReadFile(out);
    EXPECT_EQ(exitCode, c.exitCode) << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << output;
    EXPECT_EQ(ReadFile(kept), "kept\r\n");
    EXPECT_TRUE(c.logMade.empty() || std::filesystem::exists(c.logMade));
    if (c.logInJson.empty()) {
      EXPECT_FALSE(std::filesystem::exists(json));
      continue;
    }
    EXPECT_NE(output.find("Test stopped ("), std::string::npos) << output;
    const std::string result = ReadFile(json);
    EXPECT_TRUE(test_support::JsonCheck(result).WholeObject()) << result;
    EXPECT_NE(result.find(c.logInJson + "\",\"start\""), std::string::npos) << result;
  }
}

// The modules' temperatures from a sensor monitor's shared memory: the test publishes a
// block in the monitor's documented layout, as the monitor would, and the JSON holds what
// was read; without the block, it says why not.
TEST(CompanionArguments, ModulesAreReadFromASensorMonitorsBlockOrWhyNotIsSaid) {
  const TempFolder folder;
  const std::string out = folder.File("out.txt");
  const std::wstring args = L"--memory 16 --cycles 1 --json -";
  const auto nothing = [] {};

  const std::vector<unsigned char> block = test_support::MonitorBlockWriter().Build(
      {{"CPU [#0]: Intel Core i7-7700K: DTS"}, {"DDR4 DIMM [#1] (BANK 0/ChannelA-DIMM1)"}},
      {{1, 0, "Core Max",
        "\xb0"
        "C",
        61},
       {1, 1, "SPD Hub Temperature",
        "\xb0"
        "C",
        44.5}});
  const HANDLE mapping =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                         static_cast<DWORD>(block.size()), "Global\\HWiNFO_SENS_SM2");
  ASSERT_NE(mapping, nullptr) << GetLastError();
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  std::memcpy(view, block.data(), block.size());
  EXPECT_EQ(RunCompanion(args, out, nothing), 0) << ReadFile(out);
  EXPECT_NE(ReadFile(out).find("\"temperatureSource\":\"hwinfo\",\"temperatureNote\":\"\","
                               "\"temperatures\":[{\"sensor\":\"DDR4 DIMM [#1] (BANK "
                               "0/ChannelA-DIMM1): SPD Hub Temperature\",\"driver\":\"hwinfo\","
                               "\"limitMax\":null,\"limitCrit\":null,\"first\":44.5,"),
            std::string::npos)
      << ReadFile(out);
  EXPECT_NE(ReadFile(out).find("Temperatures (hwinfo): DDR4 DIMM [#1] (BANK 0/ChannelA-DIMM1): "
                               "SPD Hub Temperature 44.5 to 44.5 C"),
            std::string::npos)
      << ReadFile(out);

  // The monitor stopped: its block marked so, then gone.
  std::memcpy(view, "DEAD", 4);
  EXPECT_EQ(RunCompanion(args, out, nothing), 0);
  EXPECT_NE(ReadFile(out).find("\"temperatureSource\":\"none\",\"temperatureNote\":\"the sensor "
                               "monitor's readings cannot be read: the sensor monitor is not "
                               "active\",\"temperatures\":[]"),
            std::string::npos)
      << ReadFile(out);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  EXPECT_EQ(RunCompanion(args, out, nothing), 0);
  EXPECT_NE(ReadFile(out).find("Temperatures: none can be read (Windows offers no memory module "
                               "sensor without a driver, and no sensor monitor publishes its "
                               "readings (Global\\HWiNFO_SENS_SM2))"),
            std::string::npos)
      << ReadFile(out);
}

// A hostile monitor's block, made by the test as the monitor would: a 5-s run ends (the
// guard of two minutes only catches a hang), its memory stays near that of a run without
// a monitor, and the JSON's note says what was left out or why nothing was read.
TEST(CompanionArguments, AHostileMonitorBlockIsReadWithinBounds) {
  const TempFolder folder;
  const std::string out = folder.File("out.txt");
  const std::wstring args = L"--memory 16 --time-limit 5s --json -";
  const auto nothing = [] {};
  const auto publish = [](std::uint64_t size, DWORD flags, const std::vector<unsigned char>& block,
                          std::size_t committed) {
    const HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | flags,
                                              static_cast<DWORD>(size >> 32),
                                              static_cast<DWORD>(size), "Global\\HWiNFO_SENS_SM2");
    void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (view != nullptr && (flags & SEC_RESERVE) != 0) {
      VirtualAlloc(view, committed, MEM_COMMIT, PAGE_READWRITE);
    }
    if (view != nullptr) std::memcpy(view, block.data(), std::min(block.size(), committed));
    return std::make_pair(mapping, view);
  };
  std::size_t alone = 0;
  EXPECT_EQ(RunCompanion(args, out, nothing, &alone), 0) << ReadFile(out);
  ASSERT_GT(alone, 0u) << "no memory figures of the companion";

  const std::vector<test_support::MonitorValue> many(100'000, {1, 0, "SPD Hub Temperature",
                                                               "\xb0"
                                                               "C",
                                                               45});
  const std::vector<unsigned char> hostile =
      test_support::MonitorBlockWriter().Build({{"DDR5 DIMM [#0]"}}, many);
  const std::vector<unsigned char> small = test_support::MonitorBlockWriter().Build(
      {{"DDR5 DIMM [#0]"}}, {{1, 0, "SPD Hub Temperature", "C", 45}});
  // The header in the one page committed, the readings it points to on the next pages.
  std::vector<unsigned char> readingsOnAPageLeftReserved = small;
  const std::uint32_t readingsAt = 8192;
  std::memcpy(&readingsOnAPageLeftReserved[32], &readingsAt, 4);
  const struct {
    const char* name;
    std::uint64_t size;
    DWORD flags;
    std::vector<unsigned char> block;
    std::size_t committed;
    std::string note;
  } cases[] = {
      {"100,000 readings", hostile.size(), 0, hostile, hostile.size(),
       "the sensor monitor's block holds 100000 readings of 1 sensors; read: the first 16384 "
       "readings of the first 1 "
       "sensors, and of their module temperatures the first 256 (16128 more left out)"},
      {"a 256 MB mapping", 256u << 20, 0, small, small.size(),
       "\",\"temperatures\":[{\"sensor\":\"DDR5 DIMM [#0]: SPD Hub Temperature\""},
      {"an uncommitted view", 1u << 20, SEC_RESERVE, readingsOnAPageLeftReserved, 4096,
       "the sensor monitor's readings cannot be read: its block is not committed where its "
       "header points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [mapping, view] = publish(c.size, c.flags, c.block, c.committed);
    ASSERT_NE(view, nullptr) << GetLastError();
    std::size_t peak = 0;
    EXPECT_EQ(RunCompanion(args, out, nothing, &peak), 0) << ReadFile(out);
    const std::string result = ReadFile(out);
    EXPECT_NE(result.find("\"temperatureNote\":\"" + c.note), std::string::npos) << result;
    EXPECT_LT(peak, alone + (100u << 20)) << alone;
    EXPECT_LT(result.size(), 2u << 20);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
  }
}

// --report reads a regular file within its limit only: a folder, a pipe and a device are
// refused without a byte read or a wait, as is a file beyond the limit.
TEST(CompanionArguments, ReportReadsOnlyARegularFileWithinItsLimit) {
  const TempFolder folder;
  const std::string out = folder.File("out.txt");
  const auto nothing = [] {};
  std::filesystem::create_directory(folder.File("folder"));
  const HANDLE large = CreateFileA(folder.File("large.json").c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size{};
  size.QuadPart = (64 << 20) + 1;
  ASSERT_TRUE(SetFilePointerEx(large, size, nullptr, FILE_BEGIN) && SetEndOfFile(large));
  CloseHandle(large);
  const HANDLE pipe = CreateNamedPipeA("\\\\.\\pipe\\sieveline-report", PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  test_support::WriteFile(folder.File("run.json"), "{\"version\":\"1\"}");
  const struct {
    std::string path;
    int exitCode;
    std::string message;
  } cases[] = {
      {folder.File("folder"), 4, "is not a regular file"},
      {"\\\\.\\pipe\\sieveline-report", 4, "is not a regular file"},
      {"NUL", 4, "'NUL' is not a regular file"},
      {folder.File("large.json"), 4, "holds more than 64 MB"},
      {folder.File("run.json"), 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::wstring args =
        L"--report " + Quoted(c.path) + L" --html " + Quoted(folder.File("page.html"));
    EXPECT_EQ(RunCompanion(args, out, nothing), c.exitCode) << ReadFile(out);
    EXPECT_NE(ReadFile(out).find(c.message), std::string::npos) << ReadFile(out);
    EXPECT_EQ(std::filesystem::exists(folder.File("page.html")), c.exitCode == 0);
  }
  CloseHandle(pipe);
}

}  // namespace
