// Pixels in a writing mode, shared by the fills and the raster copies.
//
// Fills and one-plane raster copies merge a pen into the screen through up
// to 64 pixels of bits at a time, the first pixel in bit 63. The bits become
// masks of bytes (0xFF where the bit is set): a word of eight at a time in a
// register, or, for spans of whole 64-pixel blocks, an array that a plain
// loop over bytes uses and the compiler turns into vector code; or sixteen
// at a time in the compiler's vector types. Nothing here uses a processor's
// own instructions: the copy tiers (copy_tiers.h) do that.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/gem.h"

namespace host::vdi {

// Eight bits spread to eight bytes, the first pixel (bit 7) in the first byte.
inline constexpr auto kSpread = [] {
  std::array<uint64_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    for (int j = 0; j < 8; ++j)
      if (v >> (7 - j) & 1) t[v] |= uint64_t{0xFF} << (8 * j);
  return t;
}();

// The mask of the first n (1 to 64) pixels of bits.
inline void spread(uint64_t bits, int n, uint8_t *m) {
  for (int g = 0; g < (n + 7) >> 3; ++g) std::memcpy(m + 8 * g, &kSpread[bits >> (56 - 8 * g) & 0xFF], 8);
}

// A pixel (or a word of eight, or a vector of bytes) v in one writing mode
// through the mask k:
// the set bits take fg (MD_REPLACE, MD_TRANS) or are inverted (MD_XOR), the
// clear bits take bg (MD_REPLACE) or fg (MD_ERASE). Inversion, on single
// pixels only, is the closed form of pen_inverse: pens 0 and 1 swap, pen
// p >= 2 becomes top - p, top being the number of pens plus one.
template <int Mode, typename T>
inline T mode_op(T v, T k, T fg, T bg, uint8_t top) {
  if constexpr (Mode == MD_TRANS) return static_cast<T>((v & ~k) | (fg & k));
  else if constexpr (Mode == MD_ERASE) return static_cast<T>((v & k) | (fg & ~k));
  else if constexpr (Mode == MD_REPLACE) return static_cast<T>((fg & k) | (bg & ~k));
  else return static_cast<T>((v & ~k) | (static_cast<uint8_t>(v < 2 ? 1 - v : top - v) & k));
}

// 64 pixels d through the mask array m.
template <int Mode>
inline void merge64(uint8_t *d, const uint8_t *m, uint8_t fg, uint8_t bg, uint8_t top) {
  for (int i = 0; i < 64; ++i) d[i] = mode_op<Mode>(d[i], m[i], fg, bg, top);
}

// n (1 to 64) pixels d through bits. The bitwise modes work on words of
// eight pixels; a ragged end is one more word that overlaps the last whole
// one, read before that is written, so both give its pixels the same value.
template <int Mode>
inline void merge(uint8_t *d, uint64_t bits, int n, uint8_t fg, uint8_t bg, uint8_t top) {
  if (Mode == MD_XOR || n < 8) {
    alignas(16) uint8_t m[64];
    spread(bits, n, m);
    for (int i = 0; i < n; ++i) d[i] = mode_op<Mode>(d[i], m[i], fg, bg, top);
    return;
  }
  if constexpr (Mode != MD_XOR) {
    constexpr uint64_t kBytes = 0x0101010101010101;
    const uint64_t f = fg * kBytes, b = bg * kBytes;
    uint64_t tail = 0;
    if (n & 7) std::memcpy(&tail, d + n - 8, 8);
    for (int g = 0; g < n >> 3; ++g) {
      uint64_t v;
      std::memcpy(&v, d + 8 * g, 8);
      v = mode_op<Mode>(v, kSpread[bits >> (56 - 8 * g) & 0xFF], f, b, top);
      std::memcpy(d + 8 * g, &v, 8);
    }
    if (n & 7) {
      tail = mode_op<Mode>(tail, kSpread[bits >> (64 - n) & 0xFF], f, b, top);
      std::memcpy(d + n - 8, &tail, 8);
    }
  }
}

// Sixteen pixels at a time, in the compiler's vector types: SSE2 on x86-64,
// plain code where there is no vector unit.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint64_t Words2 __attribute__((vector_size(16)));

inline Bytes16 all16(uint8_t v) {
  Bytes16 b;
  std::memset(&b, v, sizeof b);
  return b;
}

// The byte masks of 16 pixels of bits, the first pixel (bit 15) in byte 0.
inline Bytes16 mask16(unsigned bits) {
  const Words2 w = {kSpread[bits >> 8 & 0xFF], kSpread[bits & 0xFF]};
  return reinterpret_cast<const Bytes16 &>(w);
}

// The pens of a writing mode, spread over 16 bytes.
struct Pens16 {
  Bytes16 fg, bg, top;
  Pens16(uint8_t f, uint8_t b, uint8_t t) : fg(all16(f)), bg(all16(b)), top(all16(t)) {}
};

// 16 pixels v through bits (bit 15 the first): mode_op on the vector; the
// inversion's closed form, which mode_op has for single pixels, in vector
// arithmetic, which wraps like uint8_t.
template <int Mode>
inline Bytes16 op16(Bytes16 v, unsigned bits, const Pens16 &p) {
  const Bytes16 k = mask16(bits);
  if constexpr (Mode != MD_XOR) return mode_op<Mode>(v, k, p.fg, p.bg, 0);
  const Bytes16 low = reinterpret_cast<Bytes16>((v & all16(0xFE)) == 0);  // pens 0 and 1
  const Bytes16 inverse = ((all16(1) - v) & low) | ((p.top - v) & ~low);
  return (v & ~k) | (inverse & k);
}

inline Bytes16 load16(const uint8_t *d) {
  Bytes16 v;
  std::memcpy(&v, d, sizeof v);
  return v;
}

inline void store16(uint8_t *d, Bytes16 v) { std::memcpy(d, &v, sizeof v); }

// One pixel in a writing mode: mode_op's rule for a single bit, storing
// only where the pixel may change.
template <int Mode>
inline void put(uint8_t &p, bool bit, uint8_t pen, uint8_t top) {
  if constexpr (Mode == MD_REPLACE) p = bit ? pen : 0;
  else if constexpr (Mode == MD_TRANS) { if (bit) p = pen; }
  else if constexpr (Mode == MD_ERASE) { if (!bit) p = pen; }
  else if (bit) p = static_cast<uint8_t>(p < 2 ? 1 - p : top - p);
}

}  // namespace host::vdi
