#pragma once
// Words side by side in one vector, for the loops that fill or compare many words at
// once; which of them a processor runs fast says random/vector_width.h.

#include <cstdint>

// Four words in one vector: 256 bits where the processor has them, two halves elsewhere.
using WordLanes = std::uint64_t __attribute__((vector_size(32)));
// Eight words in one vector, for processors with 512-bit vectors.
using WordOctet = std::uint64_t __attribute__((vector_size(64)));
// Two words in one vector, as every x86-64 processor holds them in one register.
using WordPair = std::uint64_t __attribute__((vector_size(16)));
