// The console companion watching a fake EDAC tree instead of the system's: its first
// argument is the folder that stands for /sys/devices/system/edac/mc, the others are the
// companion's own. The folder "hwmon" beside it stands for /sys/class/hwmon, and "dmi"
// for /sys/firmware/dmi/tables. The tests
// start it as a script starts sieveline-cli.

#include <filesystem>
#include <string>
#include <vector>

#include "cli/companion.h"
#include "modules/sysfs_modules.h"
#include "reports/edac_watch.h"
#include "reports/hwmon_temperatures.h"

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const std::filesystem::path root = argv[1];
  const std::filesystem::path hwmon = root.parent_path() / "hwmon";
  const std::filesystem::path dmi = root.parent_path() / "dmi";
  return RunCompanion(
      {argv + 2, argv + argc},
      [&root](std::string& note) { return reports::WatchEdac(root, note); },
      [&hwmon](std::string& note) { return reports::OpenHwmonTemperatures(hwmon, note); },
      [&dmi] { return modules::ReadSysfsModules(dmi); });
}
