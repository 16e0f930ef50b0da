#pragma once
// The shared-memory block in which a sensor monitor (HWiNFO with its "Shared Memory
// Support", the mapping Global\HWiNFO_SENS_SM2) publishes its readings, in the layout
// that program documents. Little-endian, packed, offsets from the block's start:
//
//   header    0 signature "HWiS" (0x53695748; "DEAD" while the monitor is not active)
//             4 version, 8 revision, 12 poll time (64-bit)
//            20 sensor section's offset, 24 sensor element's size, 28 sensor count
//            32 reading section's offset, 36 reading element's size, 40 reading count
//   sensor    0 id, 4 instance, 8 original name (128 bytes), 136 user's name (128)
//   reading   0 type (1 is a temperature), 4 index of its sensor, 8 id,
//            12 original label (128 bytes), 140 user's label (128), 268 unit (16),
//           284 value, 292 lowest, 300 highest, 308 average (64-bit floating point)
//
// Elements are as long as the header says (later versions append fields), never shorter
// than above. Texts are NUL-terminated within their fields, in the system's code page.
//
// The block is another program's memory and is trusted in nothing: the header is read
// first, then only the fields needed of the ranges it names, each range checked to be
// within the view and committed before a byte of it is read, and at most
// kMaxMonitorSensors sensors and kMaxMonitorReadings readings of elements at most
// kMaxMonitorElement long, of which kMaxMonitorModules module temperatures are kept: far
// above any real machine's. A block beyond them gives what
// fits and a note that says so.
// The memory modules' sensors are the temperature readings whose label or sensor name
// holds "DIMM" or "SPD" (in any case); a reading in Fahrenheit (a unit ending in "F") is
// converted.
//
// Threadsafety: any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sensor_monitor_mapping.h"
#include "reports/dimm_temperatures.h"

namespace reports {

inline constexpr std::size_t kMonitorHeaderSize = 44;
inline constexpr std::size_t kMonitorSensorSize = 264;
inline constexpr std::size_t kMonitorReadingSize = 316;
inline constexpr std::uint32_t kMaxMonitorSensors = 4096;
inline constexpr std::uint32_t kMaxMonitorReadings = 16384;
inline constexpr std::uint32_t kMaxMonitorElement = 65536;
inline constexpr std::size_t kMaxMonitorModules = 256;

struct MonitorReading {
  std::string name;  // "sensor name: label"
  std::optional<MilliCelsius> value;
};

// The modules' readings in the monitor's block, in the block's order, its texts as UTF-8;
// `note` says what was left out when the block breaks the caps, else is empty. False,
// with `why` set, when the block is not active, not in the documented layout, or not
// committed where its header points.
bool ParseSensorMonitorBlock(const platform::ISensorMonitorMapping& block,
                             std::vector<MonitorReading>& dimms, std::string& why,
                             std::string& note);

}  // namespace reports
