#include "diagnosis/error_timeline.h"

void ErrorTimeline::Add(std::uint32_t worker, std::uint64_t elapsedMs) {
  ++m_byMinute[elapsedMs / 60'000];
  ++m_byWorker[worker];
}
