// The run's record: what each drained error counts toward, and its JSON value, whose text
// a reader parses back to the same value and the same page.

#include <gtest/gtest.h>

#include "json/json_object.h"
#include "page/report_page.h"
#include "record/record_json.h"
#include "record/run_clock.h"
#include "record/run_record.h"

namespace {

RecordedError Error(std::uint64_t index, std::uint32_t worker, std::optional<std::uint32_t> cpu,
                    std::uint64_t elapsedMs) {
  MemTestError error{0x5555, 0x5557, index};
  error.suspect = MemTestBuffer::B;
  error.worker = worker;
  if (cpu) {
    error.located = true;
    error.processor.cpu = *cpu;
    error.processor.core = *cpu;
  }
  return {{error, std::nullopt, std::nullopt},
          {"2026-12-13T18:45:12.345Z", elapsedMs},
          {{"0-0050", 41250}}};
}

RunRecord TwoProcessorRecord() {
  RunRecord record;
  record.settings.version = "1.2.3.4";
  record.settings.method = "shuffling";
  record.settings.priority = "normal";
  record.processors.resize(2);
  record.processors[1].processor.cpu = 1;
  record.processors[1].processor.core = 1;
  return record;
}

TEST(RunRecord, EveryErrorCountsOnceAndOnlyTheFirstAreListed) {
  RunRecord record = TwoProcessorRecord();
  const std::uint32_t total = kMaxRecords + 5;
  std::uint32_t onCpu1 = 0;
  for (std::uint32_t number = 1; number <= total; ++number) {
    // Every third one without a processor: a worker the system would not keep on one.
    const bool located = number % 3 != 0;
    onCpu1 += located;
    AddError(record, number,
             Error(number, number % 2, located ? std::optional(1u) : std::nullopt, number * 1000));
  }
  EXPECT_EQ(record.records.size(), kMaxRecords);
  EXPECT_EQ(record.records.back().located.error.index, kMaxRecords);
  EXPECT_EQ(record.processors[0].errors, 0u);
  EXPECT_EQ(record.processors[1].errors, onCpu1);
  EXPECT_EQ(record.timeline.byWorker().at(0) + record.timeline.byWorker().at(1), total);
  EXPECT_EQ(record.timeline.byMinute().at(0), 59u);  // seconds 1 to 59
  EXPECT_EQ(record.diagnosis.words(), total);
  EXPECT_EQ(RunVerdict(record), record.diagnosis.verdict());
}

TEST(RunRecord, ItsJsonValueIsWhatItsTextReadsBackAndMakesTheSamePage) {
  RunRecord record = TwoProcessorRecord();
  for (std::uint32_t number = 1; number <= 3; ++number) {
    RecordedError recorded = Error(number * 64, 0, 1u, number * 400);
    if (number == 3) recorded.located.error.suspect = MemTestBuffer::Unknown;
    AddError(record, number, std::move(recorded));
  }
  record.hardware.source = "whea";
  record.hardware.Add({reports::HardwareErrorKind::MemoryCorrected, 2, true, "DIMM_A1", "mc0"});
  record.errorsFound = 3;
  record.finished = true;
  record.stopReason = "terminated by user";

  const JsonValue value = RecordJson(record, {2026, 12, 13, 19, 0, 0});
  const std::string text = RecordJsonText(value);
  JsonValue parsed;
  std::string error;
  ASSERT_TRUE(ParseJson(text, parsed, error)) << error;
  EXPECT_EQ(JsonText(parsed) + "\n", text);
  EXPECT_EQ(ReportPage(parsed), ReportPage(value));

  const JsonValue& first = parsed["errors"].items.at(0);
  EXPECT_EQ(first["cpu"].Text(), "1");
  EXPECT_EQ(first["offset"].Text(), "0x200");
  EXPECT_EQ(first["time"].Text(), "2026-12-13T18:45:12.345Z");
  EXPECT_EQ(first["temperatures"].items.at(0)["celsius"].Text(), "41.25");
  EXPECT_EQ(parsed["processors"].items.at(1)["errors"].Text(), "3");
  EXPECT_EQ(parsed["state"].Text(), "finished");
  EXPECT_EQ(parsed["diagnosis"]["verdict"].Text(), VerdictName(RunVerdict(record)));
  // One rule names a DIMM and one sentence tells the system's reports, printed or shown.
  const std::string page = ReportPage(value);
  EXPECT_NE(page.find("<th>DIMM_A1 (mc0)</th>"), std::string::npos);
  EXPECT_NE(page.find(SystemReportsText("whea", "", 2, 0, 0)), std::string::npos);
  // A short run's errors are counted by the second, and an unknown buffer said in words.
  EXPECT_NE(page.find("<h3>Errors per second</h3>"), std::string::npos);
  EXPECT_NE(page.find("<th>buffer not known</th>"), std::string::npos);
}

class OneSensor : public reports::IDimmTemperatures {
 public:
  const char* source() const override { return "hwmon"; }
  const std::vector<reports::DimmSensor>& sensors() const override { return m_sensors; }
  std::vector<reports::DimmReading> Read() override { return {}; }

 private:
  std::vector<reports::DimmSensor> m_sensors{{"0-0050", "spd5118", 85000, 95000}};
};

TEST(RunRecord, TheTemperatureSeriesKeepsEveryIntervalsPeakAndTroughThroughThinning) {
  const OneSensor sensor;
  TemperatureRecord record(&sensor);
  // A reading a second, 40 C but for a 62 C peak in second 13 and a 30 C trough in 14.
  const auto add = [&](std::uint32_t second) {
    const MilliCelsius value = second == 13 ? 62000 : second == 14 ? 30000 : 40000;
    record.Add({{}, {{value}}}, std::uint64_t{second} * 1000);
  };
  for (std::uint32_t second = 0; second < 30; ++second) add(second);
  using Series = std::vector<std::pair<std::uint32_t, MilliCelsius>>;
  EXPECT_EQ(record.sensors()[0].series,
            (Series{{0, 40000}, {13, 62000}, {14, 30000}, {20, 40000}}));
  // Days later the step has doubled many times, and the peak is still there.
  for (std::uint32_t second = 30; second < 3 * 86400; second += 7) add(second);
  const SensorHistory& history = record.sensors()[0];
  EXPECT_GT(history.seriesStepSeconds, 10u);
  EXPECT_LE(history.series.size(), TemperatureRecord::kMaxSeries);
  EXPECT_EQ(history.series[0], (std::pair<std::uint32_t, MilliCelsius>{13, 62000}));
  EXPECT_EQ(history.series[1], (std::pair<std::uint32_t, MilliCelsius>{14, 30000}));
}

TEST(RunRecord, ElapsedTimesKeepTheirDays) {
  EXPECT_EQ(ElapsedText(25 * 3600 + 61), "25:01:01");
  EXPECT_EQ(ElapsedText(-5), "00:00:00");
}

}  // namespace
