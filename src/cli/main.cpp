// sieveline-cli: one memory test in the console, for scripts and unattended runs.

#include <string>
#include <vector>

#include "cli/companion.h"
#include "platform/hardware_errors.h"

int main(int argc, char** argv) {
  return RunCompanion({argv + (argc > 0 ? 1 : 0), argv + argc}, platform::WatchHardwareErrors);
}
