#include "platform/host_name.h"

#include <unistd.h>

namespace platform {

std::string HostName() {
  char name[256] = {};
  // A name longer than the buffer may come back cut and without its NUL: the last byte
  // stays 0.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace platform
