#include "reports/hwmon_temperatures.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

#include "platform/posix/system_file.h"

namespace reports {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDrivers[] = {"spd5118", "jc42"};

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The whole number in the file at `path`, with white space around it; none when the file
// cannot be read or holds anything else.
std::optional<std::int64_t> ReadNumber(const fs::path& path) {
  std::string text;
  if (platform::ReadSystemFile(path.string(), text) != platform::SystemFileRead::Read)
    return std::nullopt;
  const std::string_view digits = Trimmed(text);
  std::int64_t value = 0;
  const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || fault != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<MilliCelsius> ReadTemperature(const fs::path& path) {
  const std::optional<std::int64_t> value = ReadNumber(path);
  if (!value || !PlausibleTemperature(*value)) return std::nullopt;
  return static_cast<MilliCelsius>(*value);
}

struct HwmonSensor {
  DimmSensor sensor;
  fs::path folder;
};

class HwmonTemperatures final : public IDimmTemperatures {
 public:
  explicit HwmonTemperatures(std::vector<HwmonSensor> found) {
    for (HwmonSensor& one : found) {
      m_sensors.push_back(std::move(one.sensor));
      m_folders.push_back(std::move(one.folder));
    }
  }

  const char* source() const override { return "hwmon"; }
  const std::vector<DimmSensor>& sensors() const override { return m_sensors; }
  std::vector<DimmReading> Read() override {
    std::vector<DimmReading> readings;
    for (const fs::path& folder : m_folders) {
      readings.push_back({ReadTemperature(folder / "temp1_input"),
                          ReadNumber(folder / "temp1_max_alarm").value_or(0) == 1,
                          ReadNumber(folder / "temp1_crit_alarm").value_or(0) == 1});
    }
    return readings;
  }

 private:
  std::vector<DimmSensor> m_sensors;
  std::vector<fs::path> m_folders;
};

// The module's bus address: the name of the folder the device link points to; the hwmon
// folder's own name when there is no link.
std::string BusAddress(const fs::path& folder) {
  std::error_code fault;
  const fs::path target = fs::read_symlink(folder / "device", fault);
  if (fault || target.filename().empty()) return folder.filename().string();
  return target.filename().string();
}

}  // namespace

std::unique_ptr<IDimmTemperatures> OpenHwmonTemperatures(const fs::path& root, std::string& note) {
  std::vector<HwmonSensor> found;
  std::error_code error;
  for (fs::directory_iterator entry(root, error), end; !error && entry != end;
       entry.increment(error)) {
    const fs::path folder = entry->path();
    if (!folder.filename().string().starts_with("hwmon")) continue;
    std::string name;
    if (platform::ReadSystemFile((folder / "name").string(), name) !=
        platform::SystemFileRead::Read)
      continue;
    const std::string driver(Trimmed(name));
    if (std::find(std::begin(kDrivers), std::end(kDrivers), driver) == std::end(kDrivers)) {
      continue;
    }
    found.push_back({{BusAddress(folder), driver, ReadTemperature(folder / "temp1_max"),
                      ReadTemperature(folder / "temp1_crit")},
                     folder});
  }
  if (found.empty()) {
    note = "no memory module sensor (spd5118, jc42) among the hwmon devices";
    return nullptr;
  }
  std::sort(found.begin(), found.end(), [](const HwmonSensor& a, const HwmonSensor& b) {
    return a.sensor.name < b.sensor.name;
  });
  return std::make_unique<HwmonTemperatures>(std::move(found));
}

std::unique_ptr<IDimmTemperatures> OpenDimmTemperatures(std::string& note) {
  return OpenHwmonTemperatures("/sys/class/hwmon", note);
}

}  // namespace reports
