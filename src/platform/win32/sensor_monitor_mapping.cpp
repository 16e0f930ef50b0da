#include "platform/sensor_monitor_mapping.h"

#include <windows.h>

#include <cstring>

#include "platform/win32/wide_text.h"

namespace platform {
namespace {

constexpr char kMapping[] = "Global\\HWiNFO_SENS_SM2";
// Held by the monitor while it rewrites the block; a reader holds it only while it reads.
constexpr char kMutex[] = "Global\\HWiNFO_SM2_MUTEX";
constexpr DWORD kMutexWaitMs = 50;

bool ReadableProtection(DWORD protection) {
  if ((protection & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
  return (protection & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                        PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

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

  void Hold() override {
    m_held = m_mutex != nullptr ? WaitForSingleObject(m_mutex, kMutexWaitMs) : WAIT_FAILED;
  }
  void Release() override {
    if (m_held == WAIT_OBJECT_0 || m_held == WAIT_ABANDONED) ReleaseMutex(m_mutex);
    m_held = WAIT_FAILED;
  }

  std::uint64_t size() const override { return m_size; }

  // Walks the regions the range spans: a view of a section made with SEC_RESERVE may
  // have pages that were never committed, and reading one faults.
  bool Readable(std::uint64_t offset, std::uint64_t size) const override {
    if (offset > m_size || size > m_size - offset) return false;
    const unsigned char* at = m_view + offset;
    const unsigned char* const end = at + size;
    while (at < end) {
      MEMORY_BASIC_INFORMATION region{};
      if (VirtualQuery(at, &region, sizeof region) == 0 || region.State != MEM_COMMIT ||
          !ReadableProtection(region.Protect)) {
        return false;
      }
      at = static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize;
    }
    return true;
  }

  void Copy(std::uint64_t offset, std::size_t size, unsigned char* into) const override {
    std::memcpy(into, m_view + offset, size);
  }

  std::string Utf8(std::string_view text) const override {
    if (text.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return Utf8FromWide(wide);
  }

 private:
  const HANDLE m_mapping;
  const unsigned char* const m_view;
  const std::size_t m_size;
  const HANDLE m_mutex;
  DWORD m_held = WAIT_FAILED;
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
  // The view's extent: the allocation's regions, committed or reserved, from its base.
  std::size_t size = 0;
  while (view != nullptr && VirtualQuery(view + size, &region, sizeof region) != 0 &&
         region.AllocationBase == view && region.State != MEM_FREE) {
    size += region.RegionSize;
  }
  if (size == 0) {
    if (view != nullptr) UnmapViewOfFile(view);
    CloseHandle(mapping);
    note = none + "could be read (" + kMapping + ")";
    return nullptr;
  }
  return std::make_unique<MonitorBlock>(mapping, view, size);
}

}  // namespace platform
