#pragma once
// A space of bit vectors over GF(2) (each bit a coordinate, XOR the addition), held as a
// fully reduced basis: each vector has a pivot, its highest bit, which no other vector
// of the basis has. The address mapping is linear in this sense: a bank bit is the
// parity of some address bits, so the solver's questions are ranks, spans and
// orthogonal complements of such spaces.
//
// Each vector carries a tag, combined as the vector is, so that a caller learns which
// of the vectors it added make up a given one.
//
// Threadsafety: one object per thread.

#include <bit>
#include <cstdint>
#include <vector>

namespace hammer {

class BitBasis {
 public:
  struct Vector {
    std::uint64_t bits;
    std::uint64_t tag;
  };

  // What is left of `v` (with `tag`) once every pivot of the basis is cleared from it:
  // bits 0 exactly when v lies in the span, and the tag then names what makes it up.
  Vector Reduce(Vector v) const {
    for (const Vector& b : m_vectors) {
      if (v.bits & Pivot(b)) v = {v.bits ^ b.bits, v.tag ^ b.tag};
    }
    return v;
  }

  bool Contains(std::uint64_t bits) const { return Reduce({bits, 0}).bits == 0; }

  // Adds `bits` with `tag`; false when it already lay in the span.
  bool Add(std::uint64_t bits, std::uint64_t tag = 0) {
    const Vector v = Reduce({bits, tag});
    if (v.bits == 0) return false;
    for (Vector& b : m_vectors) {
      if (b.bits & Pivot(v)) b = {b.bits ^ v.bits, b.tag ^ v.tag};
    }
    m_vectors.push_back(v);
    return true;
  }

  std::size_t rank() const { return m_vectors.size(); }
  const std::vector<Vector>& vectors() const { return m_vectors; }

  // Every vector m within `domain` with an even count of common bits with each vector of
  // this space (parity(m & v) == 0), as a basis: the masks whose parity the space keeps.
  BitBasis Complement(std::uint64_t domain) const {
    std::uint64_t pivots = 0;
    for (const Vector& b : m_vectors) pivots |= Pivot(b);
    BitBasis complement;
    for (std::uint64_t free = domain & ~pivots; free != 0; free &= free - 1) {
      const std::uint64_t bit = free & -free;
      std::uint64_t m = bit;
      for (const Vector& b : m_vectors) {
        if (b.bits & bit) m |= Pivot(b);
      }
      complement.Add(m);
    }
    return complement;
  }

 private:
  static std::uint64_t Pivot(const Vector& v) {
    return std::uint64_t{1} << (63 - std::countl_zero(v.bits));
  }

  std::vector<Vector> m_vectors;
};

// The parity of the bits of `value`: 1 when an odd count is set.
inline std::uint32_t Parity(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::popcount(value) & 1);
}

}  // namespace hammer
