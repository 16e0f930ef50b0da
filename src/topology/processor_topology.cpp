#include "topology/processor_topology.h"

const char* CoreTypeName(CoreType type) {
  switch (type) {
    case CoreType::Performance:
      return "performance";
    case CoreType::Efficiency:
      return "efficiency";
    case CoreType::Unknown:
      break;
  }
  return "";
}

const LogicalProcessor* ProcessorTopology::Find(std::uint32_t cpu) const {
  for (const LogicalProcessor& processor : processors) {
    if (processor.cpu == cpu) return &processor;
  }
  return nullptr;
}
