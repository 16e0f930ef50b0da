#pragma once
// The vector widths this processor can run, for tests that hold every fast path to its
// plain version: under an emulated older processor only the narrower ones exist.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "random/vector_width.h"

namespace test_support {

inline std::vector<VectorWidth> RunnableVectorWidths() {
  std::vector<VectorWidth> widths;
  for (const VectorWidth width : {VectorWidth::Baseline, VectorWidth::Avx2, VectorWidth::Avx512}) {
    if (width <= ProcessorVectorWidth()) widths.push_back(width);
  }
  return widths;
}

inline std::string VectorWidthName(VectorWidth width) {
  switch (width) {
    case VectorWidth::Baseline:
      return "Baseline";
    case VectorWidth::Avx2:
      return "Avx2";
    case VectorWidth::Avx512:
      return "Avx512";
  }
  return "Unknown";
}

inline std::string VectorWidthTestName(const testing::TestParamInfo<VectorWidth>& info) {
  return VectorWidthName(info.param);
}

}  // namespace test_support
