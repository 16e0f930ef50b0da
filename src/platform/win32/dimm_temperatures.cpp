#include <windows.h>

#include "platform/dimm_temperatures.h"

namespace platform {

std::unique_ptr<IDimmTemperatures> OpenDimmTemperatures(std::string& note) {
  note = "Windows offers no memory module sensor without a driver";
  return nullptr;
}

}  // namespace platform
