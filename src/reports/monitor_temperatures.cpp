// The memory modules' temperatures on Windows: the readings a sensor monitor publishes in
// shared memory.

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sensor_monitor_mapping.h"
#include "reports/dimm_temperatures.h"
#include "reports/sensor_monitor_block.h"

namespace reports {
namespace {

// The modules' readings in the block as it stands now, read while the monitor holds off
// its rewrites.
bool ParseNow(platform::ISensorMonitorMapping& mapping, std::vector<MonitorReading>& dimms,
              std::string& why, std::string& note) {
  struct Held {
    explicit Held(platform::ISensorMonitorMapping& mapping) : mapping(mapping) { mapping.Hold(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { mapping.Release(); }
    platform::ISensorMonitorMapping& mapping;
  } held(mapping);
  return ParseSensorMonitorBlock(mapping, dimms, why, note);
}

class MonitorTemperatures final : public IDimmTemperatures {
 public:
  MonitorTemperatures(std::unique_ptr<platform::ISensorMonitorMapping> mapping,
                      const std::vector<MonitorReading>& found)
      : m_mapping(std::move(mapping)) {
    for (const MonitorReading& reading : found) {
      if (m_index.emplace(reading.name, m_sensors.size()).second) {
        m_sensors.push_back({reading.name, "hwinfo", std::nullopt, std::nullopt});
      }
    }
  }

  const char* source() const override { return "hwinfo"; }
  const std::vector<DimmSensor>& sensors() const override { return m_sensors; }
  // Each sensor by its name: the monitor may add or drop sensors while it runs.
  std::vector<DimmReading> Read() override {
    std::vector<DimmReading> readings(m_sensors.size());
    std::vector<MonitorReading> found;
    std::string why, note;
    if (!ParseNow(*m_mapping, found, why, note)) return readings;
    for (const MonitorReading& reading : found) {
      const auto sensor = m_index.find(reading.name);
      if (sensor != m_index.end()) readings[sensor->second].value = reading.value;
    }
    return readings;
  }

 private:
  const std::unique_ptr<platform::ISensorMonitorMapping> m_mapping;
  std::vector<DimmSensor> m_sensors;
  std::unordered_map<std::string, std::size_t> m_index;  // each sensor's place by its name
};

}  // namespace

std::unique_ptr<IDimmTemperatures> OpenDimmTemperatures(std::string& note) {
  std::unique_ptr<platform::ISensorMonitorMapping> mapping =
      platform::OpenSensorMonitorMapping(note);
  if (!mapping) return nullptr;
  std::vector<MonitorReading> found;
  std::string why;
  if (!ParseNow(*mapping, found, why, note)) {
    note = std::string("the sensor monitor's readings cannot be read: ") + why;
    return nullptr;
  }
  if (found.empty()) {
    note = "the sensor monitor publishes no memory module temperature";
    return nullptr;
  }
  // A note on what the block held beyond what is read stays with the sensors.
  return std::make_unique<MonitorTemperatures>(std::move(mapping), found);
}

}  // namespace reports
