/*
 * Keeps per-sensor temperature histories for a run. Add pairs each sample's readings with the
 * sensors, updates first, min, max and last, and feeds a series kept bounded by Keep and Thin. It
 * returns a line for each new limit crossing. Now hands out the latest sample's readings while
 * they are fresh, and AboveMax turns such readings into the note of the first error.
 */
#include "record/temperature_record.h"

#include <algorithm>

#include "diag/format.h"
#include "record/record_text.h"

std::string CelsiusText(MilliCelsius value) {
  // 86500 prints as "86.500", and stripping its trailing zeros gives "86.5"; 85000 also loses its
  // dot, giving "85".
  std::string text = Format("%d.%03d", value / 1000, value % 1000);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

namespace {

// "0-0050 (spd5118) at 86.5 C, above its max of 85 C".
std::string CrossingLine(const reports::DimmSensor& sensor, std::optional<MilliCelsius> value,
                         const char* limitName, std::optional<MilliCelsius> limit) {
  std::string line =
      "Temperature: " + ShownText(sensor.name) + " (" + ShownText(sensor.driver) + ")";
  if (value) line += " at " + CelsiusText(*value) + " C";
  line += std::string(", above its ") + limitName;
  if (limit) line += " of " + CelsiusText(*limit) + " C";
  return line;
}

using SeriesPoint = std::pair<std::uint32_t, MilliCelsius>;

// Keeps `point` in `series`, whose points of the interval `step` seconds long that holds
// it are the lowest and the highest reading of that interval, in the order read (one
// point while they are the same): a peak is never lost to a reading beside it.
void Keep(std::vector<SeriesPoint>& series, std::uint32_t step, const SeriesPoint& point) {
  const auto interval = [step](const SeriesPoint& p) { return p.first / step; };
  // `first` ends at the start of the trailing points in the point's interval, and Keep leaves at
  // most two there.
  std::size_t first = series.size();
  while (first > 0 && interval(series[first - 1]) == interval(point)) --first;
  if (first == series.size()) {
    series.push_back(point);
    return;
  }
  // Ties keep the earliest extreme, since only a strictly lower or higher point replaces low or
  // high.
  auto low = series.begin() + static_cast<std::ptrdiff_t>(first), high = low;
  for (auto it = low; it != series.end(); ++it) {
    if (it->second < low->second) low = it;
    if (it->second > high->second) high = it;
  }
  // Example with step 10: with (3, 40000) and (7, 42000) kept, (9, 41000) is dropped, while (9,
  // 45000) leaves (3, 40000) and (9, 45000).
  if (point.second >= low->second && point.second <= high->second) return;
  // The new extreme is the latest reading: the other extreme comes before it.
  const SeriesPoint kept = point.second > high->second ? *low : *high;
  series.resize(first);
  series.push_back(kept);
  series.push_back(point);
}

// A full series with its step doubled: each new interval keeps its lowest and highest.
void Thin(SensorHistory& history) {
  std::vector<SeriesPoint> thinned;
  // Doubling the step merges pairs of intervals, so the rebuilt series holds at most two points
  // per wider interval.
  history.seriesStepSeconds *= 2;
  for (const SeriesPoint& point : history.series) Keep(thinned, history.seriesStepSeconds, point);
  history.series = std::move(thinned);
}

}  // namespace

TemperatureRecord::TemperatureRecord(const reports::IDimmTemperatures* sensors, std::string note)
    : m_note(std::move(note)) {
  // Without sensors the source stays "none" and there are no histories, so Add returns no lines
  // and Now returns no readings.
  if (sensors == nullptr) return;
  m_source = sensors->source();
  for (const reports::DimmSensor& sensor : sensors->sensors())
    m_sensors.emplace_back().sensor = sensor;
}

std::vector<std::string> TemperatureRecord::Add(const reports::TemperatureSample& sample,
                                                std::uint64_t elapsedMs) {
  std::vector<std::string> lines;
  // Seconds are truncated: 12999 ms is second 12.
  const auto second = static_cast<std::uint32_t>(elapsedMs / 1000);
  // Readings pair with sensors by index, and any beyond the shorter list are ignored.
  for (std::size_t i = 0; i < m_sensors.size() && i < sample.readings.size(); ++i) {
    SensorHistory& history = m_sensors[i];
    const reports::DimmReading& reading = sample.readings[i];
    const std::optional<MilliCelsius> value = reading.value;
    if (value) {
      // first is set only once; min and max start from the first value through value_or.
      if (!history.first) history.first = value;
      history.min = std::min(history.min.value_or(*value), *value);
      history.max = std::max(history.max.value_or(*value), *value);
      history.last = value;
      Keep(history.series, history.seriesStepSeconds, {second, *value});
      if (history.series.size() > kMaxSeries) Thin(history);
    }
    // A failed reading changes nothing: the sensor is as hot as it was last seen.
    const auto above = [&](std::optional<MilliCelsius> limit, bool alarm) {
      // An alarm counts even without a value; a value must be strictly above a known limit.
      return alarm || (value && limit && *value > *limit);
    };
    const bool aboveMax = value || reading.maxAlarm
                              ? above(history.sensor.limitMax, reading.maxAlarm)
                              : history.aboveMax;
    const bool aboveCrit = value || reading.critAlarm
                               ? above(history.sensor.limitCrit, reading.critAlarm)
                               : history.aboveCrit;
    // A line goes out only when a sensor rises from not above to above; if both limits are crossed
    // at once, only the critical one is reported.
    if (aboveCrit && !history.aboveCrit) {
      lines.push_back(
          CrossingLine(history.sensor, value, "critical limit", history.sensor.limitCrit));
    } else if (aboveMax && !history.aboveMax) {
      lines.push_back(CrossingLine(history.sensor, value, "max", history.sensor.limitMax));
    }
    history.aboveMax = aboveMax;
    history.aboveCrit = aboveCrit;
  }
  m_latest = sample;
  return lines;
}

std::vector<SensorReading> TemperatureRecord::Now(std::chrono::steady_clock::time_point now) const {
  std::vector<SensorReading> readings;
  // No sample yet, or one more than a second old at `now`, gives no readings.
  if (!m_latest || now - m_latest->at > kMaxAge) return readings;
  for (std::size_t i = 0; i < m_sensors.size() && i < m_latest->readings.size(); ++i) {
    if (const auto value = m_latest->readings[i].value) {
      readings.push_back({m_sensors[i].sensor.name, *value});
    }
  }
  return readings;
}

std::string TemperatureRecord::AboveMax(const std::vector<SensorReading>& readings) const {
  for (const SensorReading& reading : readings) {
    for (const SensorHistory& history : m_sensors) {
      const auto limit = history.sensor.limitMax;
      // Readings match sensors by name, and a reading equal to the max is not above it; the first
      // reading to exceed wins.
      if (history.sensor.name != reading.sensor || !limit || reading.value <= *limit) continue;
      return ShownText(reading.sensor) + " at " + CelsiusText(reading.value) +
             " C, above its max of " + CelsiusText(*limit) + " C";
    }
  }
  return "";
}
