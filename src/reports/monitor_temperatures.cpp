// The memory modules' temperatures on Windows: the readings a sensor monitor publishes in
// shared memory.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sensor_monitor_mapping.h"
#include "reports/dimm_temperatures.h"
#include "reports/sensor_monitor_block.h"

namespace reports {
namespace {

// The modules' readings in the block as it stands now.
bool ParseNow(platform::ISensorMonitorMapping& mapping, std::vector<MonitorReading>& dimms,
              std::string& why) {
  const std::vector<unsigned char>& block = mapping.Copy();
  return ParseSensorMonitorBlock(block.data(), block.size(), dimms, why);
}

class MonitorTemperatures final : public IDimmTemperatures {
 public:
  MonitorTemperatures(std::unique_ptr<platform::ISensorMonitorMapping> mapping,
                      const std::vector<MonitorReading>& found)
      : m_mapping(std::move(mapping)) {
    for (const MonitorReading& reading : found) {
      m_sensors.push_back({reading.name, "hwinfo", std::nullopt, std::nullopt});
    }
  }

  const char* source() const override { return "hwinfo"; }
  const std::vector<DimmSensor>& sensors() const override { return m_sensors; }
  // Each sensor by its name: the monitor may add or drop sensors while it runs.
  std::vector<DimmReading> Read() override {
    std::vector<DimmReading> readings(m_sensors.size());
    std::vector<MonitorReading> found;
    std::string why;
    if (!ParseNow(*m_mapping, found, why)) return readings;
    for (std::size_t i = 0; i < m_sensors.size(); ++i) {
      for (const MonitorReading& reading : found) {
        if (reading.name == m_sensors[i].name) readings[i].value = reading.value;
      }
    }
    return readings;
  }

 private:
  const std::unique_ptr<platform::ISensorMonitorMapping> m_mapping;
  std::vector<DimmSensor> m_sensors;
};

}  // namespace

std::unique_ptr<IDimmTemperatures> OpenDimmTemperatures(std::string& note) {
  std::unique_ptr<platform::ISensorMonitorMapping> mapping =
      platform::OpenSensorMonitorMapping(note);
  if (!mapping) return nullptr;
  std::vector<MonitorReading> found;
  std::string why;
  if (!ParseNow(*mapping, found, why)) {
    note = std::string("the sensor monitor's readings cannot be read: ") + why;
    return nullptr;
  }
  if (found.empty()) {
    note = "the sensor monitor publishes no memory module temperature";
    return nullptr;
  }
  return std::make_unique<MonitorTemperatures>(std::move(mapping), found);
}

}  // namespace reports
