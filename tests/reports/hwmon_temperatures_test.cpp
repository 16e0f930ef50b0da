// The modules' sensors among hwmon devices built in a temporary folder, as the kernel lays
// them out: each reading checked, the modules named by their bus address, every other
// device left alone.

#include "reports/hwmon_temperatures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// One sensor and its reading as one short text: "0-0050 spd5118 max 85000 crit 95000:
// 41250 alarms max crit", "-" for what is missing.
std::string Describe(const reports::DimmSensor& sensor, const reports::DimmReading& reading) {
  const auto number = [](std::optional<reports::MilliCelsius> value) {
    return value ? std::to_string(*value) : std::string("-");
  };
  return sensor.name + " " + sensor.driver + " max " + number(sensor.limitMax) + " crit " +
         number(sensor.limitCrit) + ": " + number(reading.value) +
         (reading.maxAlarm ? " alarm max" : "") + (reading.critAlarm ? " alarm crit" : "");
}

// A hwmon device: its folder's files, and the bus address its device link names.
struct Device {
  std::string driver;
  std::string address;  // empty: no device link
  std::map<std::string, std::string> files;
};

void Write(const fs::path& root, const std::vector<Device>& devices) {
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const fs::path folder = root / ("hwmon" + std::to_string(i));
    fs::create_directories(folder);
    test_support::WriteFile((folder / "name").string(), devices[i].driver + "\n");
    if (!devices[i].address.empty()) {
      fs::create_directories(root / "devices" / devices[i].address);
      fs::create_directory_symlink(fs::path("../devices") / devices[i].address, folder / "device");
    }
    for (const auto& [name, text] : devices[i].files) {
      if (text == "<fifo>") {
        ASSERT_EQ(mkfifo((folder / name).c_str(), 0600), 0);
      } else {
        test_support::WriteFile((folder / name).string(), text);
      }
    }
  }
}

TEST(HwmonTemperatures, ReadsTheModulesSensorsAndDropsWhatIsNoTemperature) {
  const struct {
    const char* name;
    std::vector<Device> devices;
    std::vector<std::string> read;  // empty: no sensor found
  } cases[] = {
      {"DDR5 and DDR4 modules beside a processor and a disk, which are left alone",
       {{"k10temp", "0000:00:18.3", {{"temp1_input", "55000\n"}}},
        {"spd5118",
         "1-0051",
         {{"temp1_input", "41250\n"},
          {"temp1_max", "55000\n"},
          {"temp1_crit", "85000\n"},
          {"temp1_max_alarm", "0\n"},
          {"temp1_crit_alarm", "0\n"}}},
        {"drivetemp", "0:0:0:0", {{"temp1_input", "38000\n"}}},
        {"jc42", "0-0018", {{"temp1_input", "36062\n"}, {"temp1_max", "80000"}}}},
       {"0-0018 jc42 max 80000 crit -: 36062", "1-0051 spd5118 max 55000 crit 85000: 41250"}},
      {"readings that are no temperature: failed, zero, absolute zero, too hot, garbage",
       {{"spd5118", "0-0050", {{"temp1_input", "<fifo>"}}},
        {"spd5118", "0-0051", {{"temp1_input", "0\n"}, {"temp1_max", "-273000\n"}}},
        {"spd5118", "0-0052", {{"temp1_input", "-273000\n"}, {"temp1_crit", "0\n"}}},
        {"spd5118", "0-0053", {{"temp1_input", "150001\n"}}},
        {"jc42", "0-0054", {{"temp1_input", "41 C\n"}}},
        {"jc42", "0-0055", {}}},
       {"0-0050 spd5118 max - crit -: -", "0-0051 spd5118 max - crit -: -",
        "0-0052 spd5118 max - crit -: -", "0-0053 spd5118 max - crit -: -",
        "0-0054 jc42 max - crit -: -", "0-0055 jc42 max - crit -: -"}},
      {"the sensor's own alarms, a module at 150 C, and one without a device link",
       {{"spd5118",
         "",
         {{"temp1_input", "150000\n"}, {"temp1_max_alarm", "1\n"}, {"temp1_crit_alarm", "1\n"}}}},
       {"hwmon0 spd5118 max - crit -: 150000 alarm max alarm crit"}},
      {"no module sensor", {{"coretemp", "coretemp.0", {{"temp1_input", "50000\n"}}}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::TempFolder root;
    Write(root.Path(), c.devices);
    std::string note;
    const auto sensors = reports::OpenHwmonTemperatures(root.Path(), note);
    if (c.read.empty()) {
      EXPECT_EQ(sensors, nullptr);
      EXPECT_EQ(note, "no memory module sensor (spd5118, jc42) among the hwmon devices");
      continue;
    }
    ASSERT_NE(sensors, nullptr) << note;
    EXPECT_STREQ(sensors->source(), "hwmon");
    const std::vector<reports::DimmReading> readings = sensors->Read();
    ASSERT_EQ(readings.size(), sensors->sensors().size());
    std::vector<std::string> read;
    for (std::size_t i = 0; i < readings.size(); ++i) {
      read.push_back(Describe(sensors->sensors()[i], readings[i]));
    }
    EXPECT_EQ(read, c.read);
  }
}

}  // namespace
