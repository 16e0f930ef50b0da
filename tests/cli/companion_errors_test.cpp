// Words changed from outside in a running sweep: each error found, located, diagnosed by
// its bits and stamped with the moment it was found.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "cli/changed_words.h"
#include "cli/companion_process.h"
#include "diag/format.h"

namespace cli_test {
namespace {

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
                          "\"package\":\\d+,\"node\":\\d+,\"writtenOnCpu\":(\\d+),"
                          "\"writtenOnCore\":\\d+,\"time\":\"[^\"]+\",\"elapsedMs\":\\d+,"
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
  EXPECT_NE(run.err.find(", cpu " + located[3].str() + ", written on cpu " + located[4].str() +
                         ", time "),
            std::string::npos)
      << run.err;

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

// Every record carries the moment it was drained: between its fault's planting from
// outside and the test's reading of its line, in each of SIEVELINE_PLANTINGS plantings (20
// unless set). How long that is depends on how busy the machine is, so the lag is shown,
// not held to a bound. The run's clock is the wall clock of its start moved on by the
// steady clock: a few milliseconds are allowed for the two to differ.
TEST_F(CompanionTest, RecordsCarryTheMomentTheirFaultWasPlanted) {
  const char* asked = std::getenv("SIEVELINE_PLANTINGS");
  const int plantings = asked != nullptr ? std::atoi(asked) : 20;
  Companion companion(folder, {"--memory", "24", "--method", "sweeping", "--json", JsonPath()});
  ASSERT_TRUE(companion.WaitUntilCycling()) << companion.Err();
  const auto nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  constexpr std::int64_t kClocksApartMs = 5;
  std::int64_t worst = 0;
  for (int j = 0; j < plantings; ++j) {
    const std::int64_t planted = nowMs();
    ChangeWords(companion.Pid(), j, j + 1, [](std::size_t, std::uint64_t word) { return ~word; });
    const std::regex announced("\nError " + std::to_string(j + 1) + ": [^\n]*\n");
    std::smatch line;
    std::string err;
    ASSERT_TRUE(Eventually([&] {
      return std::regex_search(err = companion.Err(), line, announced);
    })) << err;
    const std::int64_t seen = nowMs();
    const std::int64_t at = LineTimeMs(line.str());
    EXPECT_GE(at, planted - kClocksApartMs) << line.str();
    EXPECT_LE(at, seen + kClocksApartMs) << line.str();
    worst = std::max(worst, at - planted);
  }
  kill(companion.Pid(), SIGINT);
  EXPECT_EQ(companion.Wait(), 1) << companion.Err();
  std::printf("%d plantings, worst lag %lld ms\n", plantings, static_cast<long long>(worst));
  // The JSON's records carry the lines' moments.
  const std::string json = ReadFile(JsonPath());
  EXPECT_EQ(
      Count(json,
            std::regex(R"("time":"\d{4}-[^"]+\.\d{3}Z","elapsedMs":\d+,"temperatures":\[\]\})")),
      static_cast<std::size_t>(plantings))
      << json;
}

}  // namespace
}  // namespace cli_test
