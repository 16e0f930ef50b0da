#pragma once
// What a run has done so far, taken in one call (RunSession::Figures) for whatever a
// front end shows or reports: the panel's status tick and closing balloon, the
// companion's status line, summary and JSON.

#include <cstdint>

#include "engine/mem_test.h"

struct RunFigures {
  std::int32_t cycles = 0;        // cycles ended by all workers together
  double checkedPercent = 0;      // how often the memory was gone through, x 10
  std::uint32_t errors = 0;       // records counted so far
  std::uint64_t failMask = 0;     // OR of the differing bits of every mismatch ever found
  std::uint64_t lostRecords = 0;  // records found that could not be queued
  MemTestPages pages;             // how the buffers of the workers still there are backed
};
