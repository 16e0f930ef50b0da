#pragma once
// What the memory modules' sensors read during a run, for the run's record: per
// sensor its limits, the first, lowest, highest and last reading, and a series that keeps
// of every 10 seconds their lowest and highest reading, each at its second (one when they
// are the same), so no peak is thinned away. A series holds at most kMaxSeries readings:
// a longer run doubles its step, each new interval keeping its lowest and highest, so it
// spans the whole run.
// Each sensor's crossing of its max or critical limit (its reading above the limit, or
// its own alarm) is told once per crossing, as a line to print.
//
// Threadsafety: the thread of the run's recorder only (see record/run_recorder.h).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reports/dimm_temperatures.h"
#include "reports/hardware_monitor.h"

using reports::MilliCelsius;

struct SensorHistory {
  reports::DimmSensor sensor;
  std::optional<MilliCelsius> first, min, max, last;
  std::uint32_t seriesStepSeconds = 10;
  std::vector<std::pair<std::uint32_t, MilliCelsius>> series;  // second of the run, reading
  bool aboveMax = false;
  bool aboveCrit = false;
};

// A sensor's reading at one moment.
struct SensorReading {
  std::string sensor;
  MilliCelsius value;
};

class TemperatureRecord {
 public:
  static constexpr std::size_t kMaxSeries = 8640;
  // A record carries the readings of the latest sample when it is no older than this.
  static constexpr auto kMaxAge = std::chrono::seconds(1);

  // With no sensors, `note` says why.
  explicit TemperatureRecord(const reports::IDimmTemperatures* sensors = nullptr,
                             std::string note = "");

  // Takes a sample read `elapsedMs` into the run. Returns the lines of the limits crossed.
  std::vector<std::string> Add(const reports::TemperatureSample& sample, std::uint64_t elapsedMs);
  // The readings of the latest sample when it is at most kMaxAge old at `now`; else none.
  std::vector<SensorReading> Now(std::chrono::steady_clock::time_point now) const;
  // "0-0050 at 86.5 C, above its max of 85 C" for the first of `readings` above its
  // sensor's max; empty when none is.
  std::string AboveMax(const std::vector<SensorReading>& readings) const;

  const std::string& source() const { return m_source; }
  const std::string& note() const { return m_note; }
  const std::vector<SensorHistory>& sensors() const { return m_sensors; }

 private:
  std::string m_source = "none";
  std::string m_note;
  std::vector<SensorHistory> m_sensors;
  std::optional<reports::TemperatureSample> m_latest;
};

// "86.5", "41.25", "85": thousandths of a degree as the fewest decimals that hold them.
std::string CelsiusText(MilliCelsius value);
