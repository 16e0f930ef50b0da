// A sensor monitor's shared-memory block, as the monitor would publish it and as it must
// not be trusted: the modules' temperatures are picked out, anything out of bounds refused.

#include "reports/sensor_monitor_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/sensor_monitor_block.h"

namespace {

using test_support::FakeMonitorMapping;
using test_support::MonitorBlockWriter;

std::vector<std::string> Describe(const std::vector<reports::MonitorReading>& readings) {
  std::vector<std::string> texts;
  for (const auto& reading : readings) {
    texts.push_back(reading.name + " " + (reading.value ? std::to_string(*reading.value) : "-"));
  }
  return texts;
}

TEST(SensorMonitorBlock, PicksTheModulesTemperaturesAndRefusesWhatIsOutOfBounds) {
  const std::vector<test_support::MonitorSensor> sensors = {
      {"CPU [#0]: AMD Ryzen 9 7950X"},
      {"DDR5 DIMM [#0] (BANK 0/Controller0-ChannelA-DIMM0)"},
      {"Memory Sensors"}};
  const std::vector<test_support::MonitorValue> values = {
      {1, 0, "CPU (Tctl/Tdie)",
       "\xb0"
       "C",
       71.5},
      {1, 1, "SPD Hub Temperature",
       "\xb0"
       "C",
       41.25},
      {2, 1, "VDD (SWA) Voltage", "V", 1.1},
      {1, 2, "DIMM[2] Temperature",
       "\xb0"
       "F",
       104},
      {1, 2, "DIMM[3] Temperature",
       "\xb0"
       "C",
       0},
      {1, 2, "DIMM[4] Temperature",
       "\xb0"
       "C",
       151},
      {1, 7, "DIMM[5] Temperature (no such sensor)",
       "\xb0"
       "C",
       40},
  };
  const std::vector<std::string> modules = {
      "DDR5 DIMM [#0] (BANK 0/Controller0-ChannelA-DIMM0): SPD Hub Temperature 41250",
      "Memory Sensors: DIMM[2] Temperature 40000", "Memory Sensors: DIMM[3] Temperature -",
      "Memory Sensors: DIMM[4] Temperature -"};
  const struct {
    const char* name;
    std::vector<unsigned char> block;
    std::string why;  // empty: parsed
  } cases[] = {
      {"the documented layout", MonitorBlockWriter().Build(sensors, values), ""},
      {"longer elements of a later version", MonitorBlockWriter(40).Build(sensors, values), ""},
      {"a monitor no longer active", MonitorBlockWriter().Build(sensors, values, 0x44414544),
       "the sensor monitor is not active"},
      {"cut inside its header", std::vector<unsigned char>(43, 0),
       "its block is shorter than its header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<reports::MonitorReading> found;
    std::string why, note;
    EXPECT_EQ(reports::ParseSensorMonitorBlock(FakeMonitorMapping(c.block), found, why, note),
              c.why.empty());
    EXPECT_EQ(note, "");
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(Describe(found), c.why.empty() ? modules : std::vector<std::string>{});
  }

  // Counts, offsets and sizes that reach past the block, or elements shorter than
  // documented: refused, never read beyond.
  const std::vector<unsigned char> good = MonitorBlockWriter().Build(sensors, values);
  for (const auto& [at, value] :
       std::vector<std::pair<std::size_t, std::uint32_t>>{{28, 0x10000000},
                                                          {40, 0x40000000},
                                                          {32, 0xFFFFFFF0},
                                                          {36, 315},
                                                          {24, 0},
                                                          {20, 0xFFFFFFFF}}) {
    std::vector<unsigned char> bad = good;
    std::memcpy(&bad[at], &value, 4);
    std::vector<reports::MonitorReading> found;
    std::string why, note;
    EXPECT_FALSE(reports::ParseSensorMonitorBlock(FakeMonitorMapping(bad), found, why, note)) << at;
    EXPECT_EQ(why, "its block is not in the documented layout");
  }
}

// A hostile monitor's block: more readings and module temperatures than any machine has,
// texts in the system's code page, pages left uncommitted. What fits is read and a note
// says what was left out; nothing beyond the first readings, nor any uncommitted byte, is
// ever copied.
TEST(SensorMonitorBlock, ReadsOnlyWhatFitsTheCapsAndIsCommitted) {
  std::vector<test_support::MonitorValue> values(reports::kMaxMonitorReadings + 5000,
                                                 {1, 0, "DIMM\xb0",
                                                  "\xb0"
                                                  "C",
                                                  40});
  FakeMonitorMapping block(MonitorBlockWriter().Build({{"Memory"}, {"CPU"}}, values));
  std::vector<reports::MonitorReading> found;
  std::string why, note;
  ASSERT_TRUE(reports::ParseSensorMonitorBlock(block, found, why, note)) << why;
  ASSERT_EQ(found.size(), reports::kMaxMonitorModules);
  EXPECT_EQ(found[0].name, "Memory: DIMM\u00b0");
  EXPECT_EQ(note,
            "the sensor monitor's block holds 21384 readings of 2 sensors; read: the first 16384 "
            "readings of the first 2 sensors, and of their module temperatures the first 256 "
            "(16128 more left out)");
  const std::size_t readingsEnd = 44 + 2 * reports::kMonitorSensorSize +
                                  reports::kMaxMonitorReadings * reports::kMonitorReadingSize;
  EXPECT_EQ(std::find(block.copied.begin() + readingsEnd, block.copied.end(), true),
            block.copied.end());

  // The readings' pages never committed: refused before a byte of them is read.
  block.committed = 44 + 2 * reports::kMonitorSensorSize + 100;
  std::fill(block.copied.begin(), block.copied.end(), false);
  EXPECT_FALSE(reports::ParseSensorMonitorBlock(block, found, why, note));
  EXPECT_EQ(why, "its block is not committed where its header points");
  EXPECT_EQ(std::find(block.copied.begin() + 44, block.copied.end(), true), block.copied.end());
}

}  // namespace
