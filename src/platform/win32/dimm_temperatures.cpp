#include <windows.h>

#include <vector>

#include "platform/dimm_temperatures.h"
#include "platform/sensor_monitor_block.h"

namespace platform {
namespace {

constexpr char kMapping[] = "Global\\HWiNFO_SENS_SM2";
// Held by the monitor while it rewrites the block; a reader holds it only to copy it.
constexpr char kMutex[] = "Global\\HWiNFO_SM2_MUTEX";
constexpr DWORD kMutexWaitMs = 50;

// The monitor's block, copied whole while the monitor does not write it, where it can.
class MonitorBlock {
 public:
  MonitorBlock(HANDLE mapping, const unsigned char* view, std::size_t size)
      : m_mapping(mapping),
        m_view(view),
        m_size(size),
        m_mutex(OpenMutexA(SYNCHRONIZE, FALSE, kMutex)) {}
  MonitorBlock(const MonitorBlock&) = delete;
  MonitorBlock& operator=(const MonitorBlock&) = delete;
  ~MonitorBlock() {
    if (m_mutex != nullptr) CloseHandle(m_mutex);
    UnmapViewOfFile(m_view);
    CloseHandle(m_mapping);
  }

  bool Parse(std::vector<MonitorReading>& dimms, std::string& why) {
    const DWORD waited =
        m_mutex != nullptr ? WaitForSingleObject(m_mutex, kMutexWaitMs) : WAIT_FAILED;
    m_copy.assign(m_view, m_view + m_size);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(m_mutex);
    return ParseSensorMonitorBlock(m_copy.data(), m_copy.size(), dimms, why);
  }

 private:
  const HANDLE m_mapping;
  const unsigned char* const m_view;
  const std::size_t m_size;
  const HANDLE m_mutex;
  std::vector<unsigned char> m_copy;
};

class MonitorTemperatures final : public IDimmTemperatures {
 public:
  MonitorTemperatures(std::unique_ptr<MonitorBlock> block, const std::vector<MonitorReading>& found)
      : m_block(std::move(block)) {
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
    if (!m_block->Parse(found, why)) return readings;
    for (std::size_t i = 0; i < m_sensors.size(); ++i) {
      for (const MonitorReading& reading : found) {
        if (reading.name == m_sensors[i].name) readings[i].value = reading.value;
      }
    }
    return readings;
  }

 private:
  const std::unique_ptr<MonitorBlock> m_block;
  std::vector<DimmSensor> m_sensors;
};

}  // namespace

std::unique_ptr<IDimmTemperatures> OpenDimmTemperatures(std::string& note) {
  const std::string none =
      "Windows offers no memory module sensor without a driver, and no sensor monitor ";
  const HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, kMapping);
  if (mapping == nullptr) {
    note = none + "publishes its readings (" + kMapping + ")";
    return nullptr;
  }
  const auto* view =
      static_cast<const unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  MEMORY_BASIC_INFORMATION region{};
  if (view == nullptr || VirtualQuery(view, &region, sizeof region) == 0) {
    if (view != nullptr) UnmapViewOfFile(view);
    CloseHandle(mapping);
    note = none + "could be read (" + kMapping + ")";
    return nullptr;
  }
  auto block = std::make_unique<MonitorBlock>(mapping, view, region.RegionSize);
  std::vector<MonitorReading> found;
  std::string why;
  if (!block->Parse(found, why)) {
    note = std::string("the sensor monitor's readings cannot be read: ") + why;
    return nullptr;
  }
  if (found.empty()) {
    note = "the sensor monitor publishes no memory module temperature";
    return nullptr;
  }
  return std::make_unique<MonitorTemperatures>(std::move(block), found);
}

}  // namespace platform
