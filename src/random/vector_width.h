#pragma once
// The vector instructions a fast path is compiled for. Each fast path is picked once,
// when the object that runs it is made, for a width the processor has: the processor's
// widest unless the maker names a narrower one, as the tests do to hold every path to
// its plain version on whatever machine they run.

#include <cstdint>

enum class VectorWidth : std::uint8_t {
  Baseline,  // two words, as every x86-64 processor holds them in one register
  Avx2,      // four words in 256-bit vectors
  Avx512,    // eight words in 512-bit vectors (AVX-512F)
};

// The widest the processor has and the system keeps across thread switches.
inline VectorWidth ProcessorVectorWidth() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return VectorWidth::Avx512;
  if (__builtin_cpu_supports("avx2")) return VectorWidth::Avx2;
  return VectorWidth::Baseline;
}
