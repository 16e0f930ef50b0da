#include "platform/physical_address.h"

namespace platform {

// Windows keeps its page frames to itself and the drivers.
PhysicalAddresses::PhysicalAddresses() = default;

PhysicalAddresses::~PhysicalAddresses() = default;

std::optional<std::uint64_t> PhysicalAddresses::Of(std::uintptr_t) const {
  return std::nullopt;
}

}  // namespace platform
