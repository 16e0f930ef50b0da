#include "platform/sensor_monitor_mapping.h"

#include <windows.h>

namespace platform {
namespace {

constexpr char kMapping[] = "Global\\HWiNFO_SENS_SM2";
// Held by the monitor while it rewrites the block; a reader holds it only to copy it.
constexpr char kMutex[] = "Global\\HWiNFO_SM2_MUTEX";
constexpr DWORD kMutexWaitMs = 50;

// The monitor's block, copied whole while the monitor does not write it, where it can.
class MonitorBlock final : public ISensorMonitorMapping {
 public:
  MonitorBlock(HANDLE mapping, const unsigned char* view, std::size_t size)
      : m_mapping(mapping),
        m_view(view),
        m_size(size),
        m_mutex(OpenMutexA(SYNCHRONIZE, FALSE, kMutex)) {}
  MonitorBlock(const MonitorBlock&) = delete;
  MonitorBlock& operator=(const MonitorBlock&) = delete;
  ~MonitorBlock() override {
    if (m_mutex != nullptr) CloseHandle(m_mutex);
    UnmapViewOfFile(m_view);
    CloseHandle(m_mapping);
  }

  const std::vector<unsigned char>& Copy() override {
    const DWORD waited =
        m_mutex != nullptr ? WaitForSingleObject(m_mutex, kMutexWaitMs) : WAIT_FAILED;
    m_copy.assign(m_view, m_view + m_size);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(m_mutex);
    return m_copy;
  }

 private:
  const HANDLE m_mapping;
  const unsigned char* const m_view;
  const std::size_t m_size;
  const HANDLE m_mutex;
  std::vector<unsigned char> m_copy;
};

}  // namespace

std::unique_ptr<ISensorMonitorMapping> OpenSensorMonitorMapping(std::string& note) {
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
  return std::make_unique<MonitorBlock>(mapping, view, region.RegionSize);
}

}  // namespace platform
