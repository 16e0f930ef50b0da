#include "platform/hardware_errors.h"

#include "platform/posix/edac_watch.h"

namespace platform {

std::unique_ptr<IHardwareErrorWatch> WatchHardwareErrors(std::string& note) {
  return WatchEdac("/sys/devices/system/edac/mc", note);
}

}  // namespace platform
