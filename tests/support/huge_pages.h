#pragma once
// Whether this machine makes transparent huge pages for a mapping that asks for them.

#include <fstream>
#include <string>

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

inline bool TransparentHugePagesAdvisable() {
  const std::string mode = TransparentHugePagesMode();
  return mode == "always" || mode == "madvise";
}

}  // namespace test_support
