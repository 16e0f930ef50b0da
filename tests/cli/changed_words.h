#pragma once
// Faults planted in a running companion from outside, through /proc/PID/mem, the way a
// failing memory cell would change a word behind the program's back.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/companion_process.h"
#include "diag/format.h"

namespace cli_test {

// The test buffers of a running companion: the anonymous, writable mappings of exactly
// `bufferBytes`, or of two buffers side by side, which the system joins into one.
inline std::vector<std::pair<std::uint64_t, std::uint64_t>> FindBuffers(pid_t pid,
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

inline std::string HexText(std::uint64_t value) {
  return Format("0x%llx", static_cast<unsigned long long>(value));
}

inline std::uint64_t PhysicalAddress(pid_t pid, std::uint64_t address) {
  const int pagemap = open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY);
  std::uint64_t entry = 0;
  EXPECT_EQ(pread(pagemap, &entry, sizeof entry, static_cast<off_t>(address / 4096 * 8)), 8);
  close(pagemap);
  return (entry & ((std::uint64_t{1} << 55) - 1)) * 4096 + address % 4096;
}

inline constexpr std::uint64_t kBufferBytes = 12 << 20;

// The companion on 24 MB (one worker, two buffers of 12 MB, which no other mapping of the
// process has) with the sweep, which finds every changed word in its next pass.
inline std::vector<std::string> SweepArgs(const std::string& log, const std::string& json) {
  return {"--memory", "24", "--method", "sweeping", "--delay", "200", "--log", log, "--json", json};
}

// Stopped, words 72 bytes apart in the buffers of a cycling companion, the `from`-th to
// the one before `to`, are changed to what `change` makes of them.
inline std::vector<ChangedWord> ChangeWords(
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

// Runs the sweep in which `count` words are changed, and which ends at as many errors;
// `program` with `first` before the sweep's arguments and `more` after them.
inline FaultRun RunWithChangedWords(
    const TempFolder& folder, std::size_t count,
    const std::function<std::uint64_t(std::size_t, std::uint64_t)>& change,
    const char* program = SIEVELINE_CLI, const std::vector<std::string>& first = {},
    const std::vector<std::string>& more = {}) {
  const std::string log = folder.File("run.log"), json = folder.File("result.json");
  std::vector<std::string> args = first;
  for (const std::string& arg : SweepArgs(log, json)) args.push_back(arg);
  args.insert(args.end(), {"--errors-limit", std::to_string(count)});
  args.insert(args.end(), more.begin(), more.end());
  Companion companion(folder, args, "", program);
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

}  // namespace cli_test
