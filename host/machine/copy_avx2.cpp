// The AVX2 tier of the one-plane raster copies: 32 pixels a step for copies
// of 32 pixels or more a row, and a copy under 16 pixels wide as one shuffle
// and one blend a row; in the replace and transparent modes.
//
// This file alone is compiled for AVX2 (the build gives it -mavx2), and is
// only called through the copy table once the processor is known to have
// it. So it holds nothing that another file could share: no inline function
// or template of a header other than the intrinsics' own, everything of its
// own in an unnamed namespace; a function the linker merged with a copy
// from a file compiled for every processor could run AVX2 code there.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/machine/copy_tiers.h"

namespace host::avx2 {
namespace {

constexpr int kReplace = 0, kTrans = 1;

// The byte masks of 32 pixels of a one-plane row: byte i of a step takes
// the byte of the bits that holds pixel i and keeps bit 7 - i % 8 of it.
// Aligned, the 32 bits are two words as they lie in memory at w (the high
// byte of a word first): one load, its bytes picked in pixel order.
// Otherwise they start at bit 15 - o of w[0] and take three words, all
// inside the copy.
inline __m256i mask_aligned(const uint16_t *w) {
  const __m256i in_memory = _mm256_setr_epi8(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3,
                                             3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2);
  const __m256i bit = _mm256_set1_epi64x(0x0102040810204080);
  int32_t two;
  std::memcpy(&two, w, sizeof two);
  return _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(_mm256_set1_epi32(two), in_memory), bit), bit);
}

inline __m256i mask_shifted(const uint16_t *w, int o) {
  const __m256i in_value = _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1,
                                            1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i bit = _mm256_set1_epi64x(0x0102040810204080);
  const uint64_t v = uint64_t{w[0]} << 32 | uint64_t{w[1]} << 16 | w[2];
  const __m256i m = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(v >> (16 - o)))), in_value);
  return _mm256_cmpeq_epi8(_mm256_and_si256(m, bit), bit);
}

// The n (1 to 16) pixels from pixel x on of a one-plane row, read from the
// row's word that holds pixel x: pixel x + i in bit 15 - i, the bits of the
// pixels past the span clear (those above bit 15 may be set, but not for
// n = 16); reads only the words the pixels lie in. Made once for all the
// rows of a copy.
struct ShortBits {
  int o;
  bool two;
  unsigned keep;
  ShortBits(int x, int n) : o(x & 15), two((x & 15) + n > 16), keep(0xFFFF0000u >> n) {}
  unsigned operator()(const uint16_t *word) const {
    unsigned v = static_cast<unsigned>(word[0]) << o;
    if (two) v |= word[1] >> (16 - o);
    return v & keep;
  }
};

// The byte masks of 16 pixels of bits (bit 15 the first), by one shuffle.
inline __m128i masks16(unsigned bits) {
  const __m128i pick = _mm_setr_epi8(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i bit = _mm_set1_epi64x(0x0102040810204080);
  return _mm_cmpeq_epi8(_mm_and_si128(_mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)), pick), bit), bit);
}

// The byte masks of the 16 pixels from pixel x on (the words they touch
// lie inside the copy).
inline __m128i mask16(const uint16_t *row, int x) { return masks16(ShortBits(x, 16)(row + (x >> 4))); }

// 32 (16) pixels at d through the mask m: the set bits take f, the clear
// ones b (replace) or keep d's bytes (transparent).
template <int Mode>
inline __m256i blend(const uint8_t *d, __m256i m, __m256i f, __m256i b) {
  if constexpr (Mode == kReplace) return _mm256_blendv_epi8(b, f, m);
  else return _mm256_blendv_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(d)), f, m);
}

template <int Mode>
inline __m128i blend(const uint8_t *d, __m128i m, __m256i f, __m256i b) {
  const __m128i f16 = _mm256_castsi256_si128(f), b16 = _mm256_castsi256_si128(b);
  if constexpr (Mode == kReplace) return _mm_blendv_epi8(b16, f16, m);
  else return _mm_blendv_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d)), f16, m);
}

template <int Mode>
inline void store32(uint8_t *d, __m256i m, __m256i f, __m256i b) {
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), blend<Mode>(d, m, f, b));
}

// A copy of w (32 or more) pixels a row: steps of 32 pixels, then one of
// 16 where that many are left; a ragged end is one 16 more that overlaps
// the last step, made before the row's other stores (a read of bytes just
// stored stalls the processor) and stored last. Both modes give an
// overlapped pixel the same value twice.
template <int Mode>
void wide(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h, uint8_t fg,
          uint8_t bg) {
  const __m256i f = _mm256_set1_epi8(static_cast<char>(fg)), b = _mm256_set1_epi8(static_cast<char>(bg));
  const bool half = (w & 16) != 0, ragged = (w & 15) != 0;
  const int whole = w & ~31, o = x & 15;
  for (int r = 0; r < h; ++r, d += stride, row += wdwidth) {
    __m128i end = _mm256_castsi256_si128(f);
    if (ragged) end = blend<Mode>(d + w - 16, mask16(row, x + w - 16), f, b);
    const uint16_t *at = row + (x >> 4);
    if (o == 0)
      for (int i = 0; i < whole; i += 32, at += 2) store32<Mode>(d + i, mask_aligned(at), f, b);
    else
      for (int i = 0; i < whole; i += 32, at += 2) store32<Mode>(d + i, mask_shifted(at, o), f, b);
    if (half)
      _mm_storeu_si128(reinterpret_cast<__m128i *>(d + whole), blend<Mode>(d + whole, mask16(row, x + whole), f, b));
    if (ragged) _mm_storeu_si128(reinterpret_cast<__m128i *>(d + w - 16), end);
  }
}

// A copy under 16 pixels wide, h rows of it: a row's bits (the ones past
// the span clear) picked into 16 byte masks by one shuffle, the bytes past
// the span left as they were. The screen's row has room for 16 bytes.
template <int Mode>
void narrow(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h, uint8_t fg,
            uint8_t bg) {
  const __m128i f = _mm_set1_epi8(static_cast<char>(fg)), b = _mm_set1_epi8(static_cast<char>(bg));
  const __m128i inside = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(w)),
                                        _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const ShortBits bits(x, w);
  row += x >> 4;
  for (int r = 0; r < h; ++r, d += stride, row += wdwidth) {
    const __m128i m = masks16(bits(row));
    __m128i *at = reinterpret_cast<__m128i *>(d);
    const __m128i old = _mm_loadu_si128(at);
    if constexpr (Mode == kTrans) _mm_storeu_si128(at, _mm_blendv_epi8(old, f, m));
    else _mm_storeu_si128(at, _mm_blendv_epi8(old, _mm_blendv_epi8(b, f, m), inside));
  }
}

}  // namespace

void narrow_replace(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h,
                    uint8_t fg, uint8_t bg) {
  narrow<kReplace>(d, stride, row, wdwidth, x, w, h, fg, bg);
}
void narrow_trans(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h,
                  uint8_t fg, uint8_t bg) {
  narrow<kTrans>(d, stride, row, wdwidth, x, w, h, fg, bg);
}
void wide_replace(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h,
                  uint8_t fg, uint8_t bg) {
  wide<kReplace>(d, stride, row, wdwidth, x, w, h, fg, bg);
}
void wide_trans(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h,
                uint8_t fg, uint8_t bg) {
  wide<kTrans>(d, stride, row, wdwidth, x, w, h, fg, bg);
}

}  // namespace host::avx2
