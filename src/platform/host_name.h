#pragma once
// The name this machine goes by on its network.
//
// Threadsafety: any thread.

#include <string>

namespace platform {

// The host's name; empty when the system gives none.
std::string HostName();

}  // namespace platform
