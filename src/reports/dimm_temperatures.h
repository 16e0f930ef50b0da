#pragma once
// The memory modules' own temperature sensors, read while a test runs. Natively they are
// the hwmon devices of the modules' sensor chips (drivers spd5118 for DDR5, jc42 for DDR4
// and older) under /sys/class/hwmon (hwmon_temperatures.h); Windows has no such interface
// without a driver, so there they are read from a sensor monitor that publishes its
// readings in shared memory (sensor_monitor_block.h, read in monitor_temperatures.cpp).
//
// A reading that failed, or is zero, negative or implausible (above 150 °C), is no
// temperature: it is dropped, never reported.
//
// Threadsafety: the sensors are read by one thread at a time; OpenDimmTemperatures on any
// thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace reports {

// Temperatures in thousandths of a degree Celsius, as hwmon gives them.
using MilliCelsius = std::int32_t;

inline constexpr MilliCelsius kHottestPlausible = 150'000;

// Whether `value` can be a module's temperature (or limit): above 0 and at most 150 °C.
inline bool PlausibleTemperature(std::int64_t value) {
  return value > 0 && value <= kHottestPlausible;
}

struct DimmSensor {
  std::string name;    // the module's place: its bus address ("0-0050"), or the monitor's label
  std::string driver;  // "spd5118", "jc42", or the monitor's name
  std::optional<MilliCelsius> limitMax;   // above it the module runs too hot
  std::optional<MilliCelsius> limitCrit;  // above it the module may fail or shut down
};

// One sensor's reading: none when it failed or was dropped; the alarms as the sensor
// itself raised them, where it has alarm files.
struct DimmReading {
  std::optional<MilliCelsius> value;
  bool maxAlarm = false;
  bool critAlarm = false;
};

class IDimmTemperatures {
 public:
  virtual ~IDimmTemperatures() = default;

  // The source's name in the companion's JSON: "hwmon", "hwinfo".
  virtual const char* source() const = 0;
  // The sensors found when the source was opened, in a fixed order.
  virtual const std::vector<DimmSensor>& sensors() const = 0;
  // A reading of every sensor, in the order of sensors().
  virtual std::vector<DimmReading> Read() = 0;
};

// The modules' sensors this system offers. Null, with `note` saying why, when there is
// none to read.
std::unique_ptr<IDimmTemperatures> OpenDimmTemperatures(std::string& note);

}  // namespace reports
