#pragma once
// The shared memory in which a sensor monitor publishes its readings on Windows (HWiNFO's
// mapping Global\HWiNFO_SENS_SM2), copied whole while the monitor does not rewrite it.
// What the block says is read above this layer (reports/sensor_monitor_block.h).
//
// Threadsafety: a mapping is copied by one thread at a time; OpenSensorMonitorMapping on
// any thread.

#include <memory>
#include <string>
#include <vector>

namespace platform {

class ISensorMonitorMapping {
 public:
  virtual ~ISensorMonitorMapping() = default;

  // The block as it stands now, copied while the monitor holds off its rewrites where it
  // lets a reader wait for that; valid until the next copy.
  virtual const std::vector<unsigned char>& Copy() = 0;
};

// Opens the monitor's mapping. Null, with `note` saying why, when no monitor publishes
// one or it cannot be read.
std::unique_ptr<ISensorMonitorMapping> OpenSensorMonitorMapping(std::string& note);

}  // namespace platform
