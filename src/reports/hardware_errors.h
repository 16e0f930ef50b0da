#pragma once
// The hardware errors the system itself reports while a test runs: memory errors that the
// memory controller's ECC corrected (or could not) before any program saw them, and errors
// of the caches, buses and devices. Natively they are the EDAC drivers' counters under
// /sys/devices/system/edac/mc (edac_watch.h); on Windows, the WHEA-Logger's events in the
// System log (whea_event.h, read in whea_watch.cpp).
//
// Threadsafety: a watch is used by one thread at a time; WatchHardwareErrors on any thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace reports {

enum class HardwareErrorKind { MemoryCorrected, MemoryUncorrected, OtherHardware };

// One report the system made: `count` errors of one kind at one place.
struct HardwareErrorReport {
  HardwareErrorKind kind;
  std::uint64_t count;
  bool onDimm;           // the place is a DIMM, not the whole controller or system
  std::string label;     // the DIMM's name where the system gives one: "DIMM_A1"
  std::string location;  // "mc0, channel 0 slot 0", "mc1"; empty when the system says none
};

class IHardwareErrorWatch {
 public:
  virtual ~IHardwareErrorWatch() = default;

  // The source's name in the companion's JSON: "edac", "whea".
  virtual const char* source() const = 0;
  // How long after the test's end the system may still report what happened during it.
  virtual std::chrono::milliseconds graceDelay() const = 0;
  // What the system reported since the last poll, or since the watch began.
  virtual std::vector<HardwareErrorReport> Poll() = 0;
};

// Starts watching what the system reports from now on. Null, with `note` saying why, when
// it reports nothing this program can read.
std::unique_ptr<IHardwareErrorWatch> WatchHardwareErrors(std::string& note);

}  // namespace reports
