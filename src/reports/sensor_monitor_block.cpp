#include "reports/sensor_monitor_block.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The text of a field of `size` bytes, up to its first NUL, as UTF-8.
std::string Text(const platform::ISensorMonitorMapping& block, const unsigned char* at,
                 std::size_t size) {
  const auto* begin = reinterpret_cast<const char*>(at);
  return block.Utf8(std::string_view(begin, std::find(begin, begin + size, '\0') - begin));
}

bool HoldsDimm(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text.find("DIMM") != std::string::npos || text.find("SPD") != std::string::npos;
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

// A section of the block as its header gives it.
struct Section {
  std::uint64_t offset, elementSize, count;

  // Whether the header's whole section lies within the `size` bytes of the view, of
  // elements no shorter than `minimum`, nor longer than any version writes.
  bool Fits(std::uint64_t size, std::size_t minimum) const {
    if (elementSize < minimum || elementSize > kMaxMonitorElement || offset > size) return false;
    return count <= (size - offset) / elementSize;
  }
};

}  // namespace

bool ParseSensorMonitorBlock(const platform::ISensorMonitorMapping& block,
                             std::vector<MonitorReading>& dimms, std::string& why,
                             std::string& note) {
  dimms.clear();
  note.clear();
  unsigned char header[kMonitorHeaderSize];
  if (!block.Readable(0, sizeof header)) {
    why = "its block is shorter than its header";
    return false;
  }
  block.Copy(0, sizeof header, header);
  if (Word(header) != kActive) {
    why = "the sensor monitor is not active";
    return false;
  }
  const Section sensors{Word(header + 20), Word(header + 24), Word(header + 28)};
  const Section readings{Word(header + 32), Word(header + 36), Word(header + 40)};
  if (!sensors.Fits(block.size(), kMonitorSensorSize) ||
      !readings.Fits(block.size(), kMonitorReadingSize)) {
    why = "its block is not in the documented layout";
    return false;
  }
  const std::uint64_t sensorsUsed = std::min<std::uint64_t>(sensors.count, kMaxMonitorSensors);
  const std::uint64_t readingsUsed = std::min<std::uint64_t>(readings.count, kMaxMonitorReadings);
  if (!block.Readable(sensors.offset, sensorsUsed * sensors.elementSize) ||
      !block.Readable(readings.offset, readingsUsed * readings.elementSize)) {
    why = "its block is not committed where its header points";
    return false;
  }
  // Each sensor's name is read once, when a module's reading first names it.
  std::vector<std::optional<std::string>> names(static_cast<std::size_t>(sensorsUsed));
  std::uint64_t modulesLeft = 0;
  unsigned char reading[kMonitorReadingSize];
  for (std::uint64_t i = 0; i < readingsUsed; ++i) {
    block.Copy(readings.offset + i * readings.elementSize, sizeof reading, reading);
    const std::uint32_t sensor = Word(reading + 4);
    if (Word(reading) != kTemperature || sensor >= sensorsUsed) continue;
    std::optional<std::string>& sensorName = names[sensor];
    if (!sensorName) {
      unsigned char name[kTextSize];
      block.Copy(sensors.offset + sensor * sensors.elementSize + 8, sizeof name, name);
      sensorName = Text(block, name, sizeof name);
    }
    const std::string label = Text(block, reading + 12, kTextSize);
    if (!HoldsDimm(label) && !HoldsDimm(*sensorName)) continue;
    if (dimms.size() == kMaxMonitorModules) {
      ++modulesLeft;
      continue;
    }
    const auto* unit = reinterpret_cast<const char*>(reading + 268);
    dimms.push_back({*sensorName + ": " + label,
                     Celsius(Float(reading + 284),
                             std::string(unit, std::find(unit, unit + kUnitSize, '\0')))});
  }
  if (sensors.count > sensorsUsed || readings.count > readingsUsed || modulesLeft != 0) {
    note = "the sensor monitor's block holds " + std::to_string(readings.count) + " readings of " +
           std::to_string(sensors.count) + " sensors; read: the first " +
           std::to_string(readingsUsed) + " readings of the first " + std::to_string(sensorsUsed) +
           " sensors" +
           (modulesLeft != 0 ? ", and of their module temperatures the first " +
                                   std::to_string(kMaxMonitorModules) + " (" +
                                   std::to_string(modulesLeft) + " more left out)"
                             : "");
  }
  return true;
}

}  // namespace reports
