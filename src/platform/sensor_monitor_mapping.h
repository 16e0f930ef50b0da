#pragma once
// The shared memory in which a sensor monitor publishes its readings on Windows (HWiNFO's
// mapping Global\HWiNFO_SENS_SM2): another program's memory, so it is read only where it
// is committed, and only the ranges asked for are copied, never the whole view. What the
// block says is read above this layer (reports/sensor_monitor_block.h).
//
// Threadsafety: a mapping is read by one thread at a time; OpenSensorMonitorMapping on any
// thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class ISensorMonitorMapping {
 public:
  virtual ~ISensorMonitorMapping() = default;

  // Holds off the monitor's rewrites, where it lets a reader wait for that, until Release:
  // what is read in between is one state of the block.
  virtual void Hold() = 0;
  virtual void Release() = 0;
  // The view's length in bytes, committed or not.
  virtual std::uint64_t size() const = 0;
  // Whether the `size` bytes at `offset` lie within the view, committed and readable.
  virtual bool Readable(std::uint64_t offset, std::uint64_t size) const = 0;
  // Copies the `size` bytes at `offset`, of a range Readable vouched for, into `into`.
  virtual void Copy(std::uint64_t offset, std::size_t size, unsigned char* into) const = 0;
  // A text of the block, in the monitor's code page (the system's), as UTF-8.
  virtual std::string Utf8(std::string_view text) const = 0;
};

// Opens the monitor's mapping. Null, with `note` saying why, when no monitor publishes
// one or it cannot be read.
std::unique_ptr<ISensorMonitorMapping> OpenSensorMonitorMapping(std::string& note);

}  // namespace platform
