#pragma once
// Whether this machine makes transparent huge pages for a mapping that asks for them.

#include <string>

#if !defined(_WIN32)
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#endif

namespace test_support {

// The system's mode, the bracketed word of "always [madvise] never": "always" and
// "madvise" honour the advice the test buffers get. Empty on Windows, which has no such
// thing (though under Wine the Linux file can be read), and on kernels without them.
inline std::string TransparentHugePagesMode() {
#if defined(_WIN32)
  return "";
#else
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(file, modes);
  const auto open = modes.find('[');
  const auto close = modes.find(']');
  if (open == std::string::npos || close < open) return "";
  return modes.substr(open + 1, close - open - 1);
#endif
}

// Asks the system itself, as the test buffers ask it: a mapping of our own, advised to
// take huge pages, is eligible for them by the process's memory map. The mode alone is
// not enough: an emulated processor's runtime takes the advice and drops it.
inline bool TransparentHugePagesAdvisable() {
#if defined(_WIN32)
  return false;
#else
  constexpr std::size_t kHuge = 2 << 20;
  void* const mapping =
      mmap(nullptr, 2 * kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return false;
  const auto aligned = (reinterpret_cast<std::uintptr_t>(mapping) + kHuge - 1) & ~(kHuge - 1);
  madvise(reinterpret_cast<void*>(aligned), kHuge, MADV_HUGEPAGE);
  bool eligible = false;
  std::ifstream smaps("/proc/self/smaps");
  bool inMapping = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long long from = 0;
    unsigned long long to = 0;
    char dash = 0;
    if (std::sscanf(line.c_str(), "%llx%c%llx", &from, &dash, &to) == 3 && dash == '-') {
      inMapping = from <= aligned && aligned < to;
    } else if (inMapping && line.starts_with("THPeligible:")) {
      eligible = line.find('1') != std::string::npos;
    }
  }
  munmap(mapping, 2 * kHuge);
  return eligible;
#endif
}

}  // namespace test_support
