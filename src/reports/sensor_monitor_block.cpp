#include "reports/sensor_monitor_block.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace reports {
namespace {

constexpr std::uint32_t kActive = 0x53695748;  // "HWiS"
constexpr std::uint32_t kTemperature = 1;
constexpr std::size_t kTextSize = 128;
constexpr std::size_t kUnitSize = 16;

std::uint32_t Word(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

double Float(const unsigned char* at) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | at[i];
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The text of a field of `size` bytes, up to its first NUL.
std::string Text(const unsigned char* at, std::size_t size) {
  const auto* begin = reinterpret_cast<const char*>(at);
  return std::string(begin, std::find(begin, begin + size, '\0'));
}

bool HoldsDimm(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text.find("DIMM") != std::string::npos || text.find("SPD") != std::string::npos;
}

// A section of `count` elements of `elementSize` bytes (at least `minimum`) at `offset`,
// within `size`.
bool SectionFits(std::size_t size, std::uint32_t offset, std::uint32_t elementSize,
                 std::uint32_t count, std::size_t minimum) {
  if (elementSize < minimum || offset > size) return false;
  return count <= (size - offset) / elementSize;
}

std::optional<MilliCelsius> Celsius(double value, const std::string& unit) {
  if (!unit.empty() && unit.back() == 'F') value = (value - 32) * 5 / 9;
  if (!std::isfinite(value)) return std::nullopt;
  const double milli = std::round(value * 1000);
  if (!PlausibleTemperature(static_cast<std::int64_t>(std::clamp(milli, -1e9, 1e9)))) {
    return std::nullopt;
  }
  return static_cast<MilliCelsius>(milli);
}

}  // namespace

bool ParseSensorMonitorBlock(const unsigned char* block, std::size_t size,
                             std::vector<MonitorReading>& dimms, std::string& why) {
  dimms.clear();
  if (size < kMonitorHeaderSize) {
    why = "its block is shorter than its header";
    return false;
  }
  if (Word(block) != kActive) {
    why = "the sensor monitor is not active";
    return false;
  }
  const std::uint32_t sensorsAt = Word(block + 20), sensorSize = Word(block + 24);
  const std::uint32_t sensors = Word(block + 28);
  const std::uint32_t readingsAt = Word(block + 32), readingSize = Word(block + 36);
  const std::uint32_t readings = Word(block + 40);
  if (!SectionFits(size, sensorsAt, sensorSize, sensors, kMonitorSensorSize) ||
      !SectionFits(size, readingsAt, readingSize, readings, kMonitorReadingSize)) {
    why = "its block is not in the documented layout";
    return false;
  }
  for (std::uint32_t i = 0; i < readings; ++i) {
    const unsigned char* reading = block + readingsAt + std::size_t{i} * readingSize;
    const std::uint32_t sensor = Word(reading + 4);
    if (Word(reading) != kTemperature || sensor >= sensors) continue;
    const std::string sensorName =
        Text(block + sensorsAt + std::size_t{sensor} * sensorSize + 8, kTextSize);
    const std::string label = Text(reading + 12, kTextSize);
    if (!HoldsDimm(label) && !HoldsDimm(sensorName)) continue;
    dimms.push_back(
        {sensorName + ": " + label, Celsius(Float(reading + 284), Text(reading + 268, kUnitSize))});
  }
  return true;
}

}  // namespace reports
