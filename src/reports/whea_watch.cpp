// The system's hardware error reports on Windows: the WHEA-Logger's events, read as they
// are logged.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/whea_log.h"
#include "reports/hardware_errors.h"
#include "reports/whea_event.h"

namespace reports {
namespace {

// The logger may write an error of the run's last moments a while after it: Windows
// collects corrected machine checks by polling, among other ways.
constexpr auto kGraceDelay = std::chrono::seconds(2);

class WheaWatch final : public IHardwareErrorWatch {
 public:
  explicit WheaWatch(std::unique_ptr<platform::IWheaLog> log) : m_log(std::move(log)) {}

  const char* source() const override { return "whea"; }
  std::chrono::milliseconds graceDelay() const override { return kGraceDelay; }
  std::vector<HardwareErrorReport> Poll() override {
    std::uint32_t error = 0;
    Read(error);
    return std::exchange(m_unread, {});
  }

  // Takes in the reports of the logger's events written since the watch began and after
  // the last one read. False, with the system's error code, when the log cannot be queried.
  bool Read(std::uint32_t& error);

 private:
  const std::unique_ptr<platform::IWheaLog> m_log;
  std::uint64_t m_lastRecord = 0;
  std::vector<HardwareErrorReport> m_unread;  // read, and not yet polled
};

bool WheaWatch::Read(std::uint32_t& error) {
  std::vector<std::string> events;
  if (!m_log->Read(m_lastRecord, events, error)) return false;
  for (const std::string& xml : events) {
    if (const auto report = ClassifyWheaEvent(xml)) m_unread.push_back(*report);
    m_lastRecord = std::max(m_lastRecord, WheaEventRecordId(xml));
  }
  return true;
}

}  // namespace

std::unique_ptr<IHardwareErrorWatch> WatchHardwareErrors(std::string& note) {
  std::unique_ptr<platform::IWheaLog> log = platform::OpenWheaLog(note);
  if (!log) return nullptr;
  auto watch = std::make_unique<WheaWatch>(std::move(log));
  // A first read shows whether the log can be read here.
  std::uint32_t error = 0;
  if (!watch->Read(error)) {
    note = "the System event log cannot be read (error " + std::to_string(error) + ")";
    return nullptr;
  }
  return watch;
}

}  // namespace reports
