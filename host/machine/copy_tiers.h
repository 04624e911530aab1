// The copy tiers: the one-plane raster copies onto the screen that a
// processor's vector instructions make faster, behind one table chosen once.
//
// The portable code (vdi_raster.cpp) serves every copy on every processor;
// a tier beyond it takes over the copies it has kernels for, in the replace
// and transparent modes, on processors that have its instructions, and
// gives every pixel the value the portable code gives it. Each tier's
// kernels are in a file of their own, compiled for its instructions alone
// (copy_avx2.cpp); nothing calls them but through the table in use, chosen
// at the first copy: the last tier of copy_tiers() that runs here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace host {

// h rows of w pixels of a one-plane raster, from pixel x of its rows on
// (row: the first row's words, wdwidth words a row), onto the screen's
// pixels from d on, stride bytes a row: the set bits take fg, the clear
// bits bg (the replace mode) or stay as they are (the transparent mode).
using CopyKernel = void (*)(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w,
                            int h, uint8_t fg, uint8_t bg);

struct CopyTier {
  const char *name;  // "portable", "avx2"
  bool (*runs)();    // the processor has the tier's instructions
  // [0] the replace mode, [1] the transparent; null where the portable
  // code serves.
  CopyKernel narrow[2];  // under 16 pixels wide, 16 bytes of the screen's row from d on
  CopyKernel wide[2];    // 32 pixels wide or more
};

// Every tier this build has, the portable first.
std::span<const CopyTier *const> copy_tiers();
// The tier in use.
const CopyTier &copy_tier();
// Makes t the tier in use (tests and benchmarks); t must run here.
void use_copy_tier(const CopyTier &t);

#if HOST_COPY_AVX2
// The AVX2 tier's kernels (copy_avx2.cpp), for its table alone.
namespace avx2 {
void narrow_replace(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h,
                    uint8_t fg, uint8_t bg);
void narrow_trans(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h,
                  uint8_t fg, uint8_t bg);
void wide_replace(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h,
                  uint8_t fg, uint8_t bg);
void wide_trans(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h,
                uint8_t fg, uint8_t bg);
}  // namespace avx2
#endif

}  // namespace host
