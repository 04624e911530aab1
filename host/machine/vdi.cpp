// The VDI: workstations over the one framebuffer and every drawing call.
//
// Handle 1 is the screen workstation (the AES's); v_opnvwk opens virtual
// workstations 2 .. kMaxWs over it, each with its own attributes and clip
// rectangle. Every drawing call works out the area it may touch (the screen,
// cut to the clip rectangle when clipping is on) before it writes, so no
// call writes outside the framebuffer whatever its arguments, and marks what
// it changed as damage. Writing modes act on pixel values in hardware form
// (lower.h), so XOR turns white into black as on a GEM screen. Every pixel
// holds a pen below the screen's number of pens (every pen written is
// checked or comes from a pixel value), which the closed form of inversion
// below relies on.
//
// Memory rasters of this screen (vro_cpyfm) come in two forms, chosen by
// fd_stand: device-specific (0), the planes interleaved word by word as on
// GEM's interleaved screens: row r, word column k, plane p at word
// (r * fd_wdwidth + k) * fd_nplanes + p; and standard (1), plane after plane:
// plane p, row r, word column k at word (p * fd_h + r) * fd_wdwidth + k. Both
// take fd_wdwidth * fd_h * fd_nplanes words; the most significant bit of a
// word is the leftmost pixel, plane p holds bit p of the pixel value.
//
// v_opnbm opens a bitmap workstation over such a raster in device-specific
// form, of one plane or the screen's number: its calls draw into pixels of
// its own (a pen a pixel, as the screen's) and write each call's changed box
// through to the raster before they return; the raster is read once, when
// the workstation opens. Every call sets the workstation it draws on as the
// target (get), so the drawing code below reads and writes the target, and
// only a call on a screen workstation marks damage.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "host/machine/lower.h"
#include "platform/gem.h"
#include "platform/gemx.h"

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define HOST_WIDE_COPIES 1
#endif

namespace host {
namespace {

constexpr int kMaxWs = 32;
constexpr int kScreenHandle = 1;
constexpr int kMaxVertices = 1024;

struct Box {
  int x0, y0, x1, y1;  // inclusive; empty when x1 < x0 or y1 < y0
};

// What a bitmap workstation draws into: its pixels, a pen each, and the
// raster its changes are written through to.
struct Bitmap {
  Framebuffer fb;
  uint16_t *words = nullptr;  // the raster, device-specific form
  int wdwidth = 0;
  bool owned = false;  // words allocated by v_opnbm, freed by v_clsbm
};

struct Ws {
  bool open = false;
  Bitmap *bitmap = nullptr;  // null: the screen
  int mode = MD_REPLACE;
  int interior = FIS_HOLLOW, style = 1, fill_color = G_BLACK;
  bool perimeter = true;
  uint16_t udpat[16 * 8] = {};
  int udpat_planes = 1;
  int line_type = SOLID, line_color = G_BLACK;
  int text_color = G_BLACK, text_hor = 0, text_vert = 0, effects = 0;
  bool clip_on = false;
  Box clip{0, 0, 0, 0};
};

struct State {
  Ws ws[kMaxWs + 1];
  int hidden = 0;  // pointer hiding depth
  Bitmap *target = nullptr;  // the bitmap the last call draws into; null: the screen
  // The screen's description as the last call found it: framebuffer() is one
  // object for the program's life, kept here so that a call's helpers need
  // not ask for it again.
  Framebuffer *screen = nullptr;
} s;

// What the current call draws into: the screen or its workstation's bitmap.
Framebuffer &target() { return s.target ? s.target->fb : s.screen ? *s.screen : framebuffer(); }

// Standard fill patterns (FIS_PATTERN 1 to 24): 8 grey levels, then
// textures; 4 is the 50 % grey.
constexpr uint16_t kPattern[24][4] = {
    {0x0000, 0x4444, 0x0000, 0x1111}, {0x0000, 0x5555, 0x0000, 0x5555},
    {0x8888, 0x5555, 0x2222, 0x5555}, {0xAAAA, 0x5555, 0xAAAA, 0x5555},
    {0xAAAA, 0xDDDD, 0xAAAA, 0x7777}, {0xAAAA, 0xFFFF, 0xAAAA, 0xFFFF},
    {0xEEEE, 0xFFFF, 0xBBBB, 0xFFFF}, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0xFFFF, 0x8080, 0xFFFF, 0x0808}, {0x8181, 0x4242, 0x2424, 0x1818},
    {0xF0F0, 0xF0F0, 0x0F0F, 0x0F0F}, {0x1111, 0x2222, 0x4444, 0x8888},
    {0x8888, 0x4444, 0x2222, 0x1111}, {0xFFFF, 0x0000, 0x0000, 0x0000},
    {0x8888, 0x8888, 0x8888, 0x8888}, {0xFFFF, 0x8888, 0x8888, 0x8888},
    {0x0000, 0x1818, 0x1818, 0x0000}, {0x8080, 0x0000, 0x0808, 0x0000},
    {0xCCCC, 0xCCCC, 0x3333, 0x3333}, {0x0F0F, 0x1E1E, 0x3C3C, 0x7878},
    {0x6666, 0x9999, 0x9999, 0x6666}, {0xFEFE, 0x7F7F, 0xFEFE, 0x7F7F},
    {0x0000, 0x7E7E, 0x7E7E, 0x0000}, {0x5555, 0x0000, 0x5555, 0x0000}};

// Hatches (FIS_HATCH 1 to 12): a row of one, worked out again at each fill.
uint16_t hatch_rows(int style, int row) {
  int r = row & 15;
  switch (style) {
    case 1: return static_cast<uint16_t>(0x8080 >> (r & 7));            // narrow /
    case 2: return static_cast<uint16_t>(0x0101 << (r & 7));            // narrow \ .
    case 3: return static_cast<uint16_t>((0x8080 >> (r & 7)) | (0x0101 << (r & 7)));
    case 4: return r % 4 == 0 ? 0xFFFF : 0;                              // horizontal
    case 5: return 0x8888;                                               // vertical
    case 6: return r % 4 == 0 ? 0xFFFF : 0x8888;                         // grid
    case 7: return static_cast<uint16_t>(0x8000 >> r);                   // wide /
    case 8: return static_cast<uint16_t>(0x0001 << r);                   // wide \ .
    case 9: return static_cast<uint16_t>((0x8000 >> r) | (0x0001 << r));
    case 10: return r % 8 == 0 ? 0xFFFF : 0;
    case 11: return 0x8080;
    default: return r % 8 == 0 ? 0xFFFF : 0x8080;
  }
}

// Line types 1 to 7 (7, the user's, is solid here).
constexpr uint16_t kLineType[8] = {0xFFFF, 0xFFFF, 0xFFF0, 0xE0E0, 0xFF18, 0xFF00, 0xF198, 0xFFFF};

// The open workstation handle, made the target of the drawing code; null
// for a bad handle or while there is no screen.
Ws *get(short handle) {
  if (handle < 1 || handle > kMaxWs || !s.ws[handle].open) return nullptr;
  Framebuffer &fb = framebuffer();
  if (!fb.pixels) return nullptr;
  s.screen = &fb;
  s.target = s.ws[handle].bitmap;
  return &s.ws[handle];
}

int pen_ok(int pen, const Framebuffer &fb) { return pen >= 0 && pen < fb.pens ? pen : G_BLACK; }
int pen_ok(int pen) { return pen_ok(pen, target()); }

// Sets an attribute of workstation handle to value when that lies in lo .. hi,
// else to fallback; answers the attribute as set, 0 for a bad handle.
short set_attribute(short handle, int Ws::*attribute, int value, int lo, int hi, int fallback) {
  Ws *w = get(handle);
  if (!w) return 0;
  w->*attribute = value >= lo && value <= hi ? value : fallback;
  return static_cast<short>(w->*attribute);
}

short set_pen(short handle, int Ws::*attribute, int pen) {
  if (!get(handle)) return 0;
  return set_attribute(handle, attribute, pen, 0, target().pens - 1, G_BLACK);
}

Box area_of(const Ws &w, const Framebuffer &fb) {
  Box b{0, 0, fb.width - 1, fb.height - 1};
  if (w.clip_on) {
    b.x0 = std::max(b.x0, w.clip.x0);
    b.y0 = std::max(b.y0, w.clip.y0);
    b.x1 = std::min(b.x1, w.clip.x1);
    b.y1 = std::min(b.y1, w.clip.y1);
  }
  return b;
}

Box area_of(const Ws &w) { return area_of(w, target()); }

Box corners(const short pxy[4]) {
  return {std::min(pxy[0], pxy[2]), std::min(pxy[1], pxy[3]), std::max(pxy[0], pxy[2]),
          std::max(pxy[1], pxy[3])};
}

Box meet(Box a, const Box &b) {
  a.x0 = std::max(a.x0, b.x0);
  a.y0 = std::max(a.y0, b.y0);
  a.x1 = std::min(a.x1, b.x1);
  a.y1 = std::min(a.y1, b.y1);
  return a;
}

bool empty(const Box &b) { return b.x1 < b.x0 || b.y1 < b.y0; }

// A pen as a pixel value of the target and back: a bitmap of one plane
// holds pens 0 and 1 as the values 0 and 1, any other as the screen does.
uint8_t target_value(int pen) {
  return target().planes == 1 ? static_cast<uint8_t>(pen & 1) : pen_to_value(pen);
}
int target_pen(uint8_t value) { return target().planes == 1 ? value & 1 : value_to_pen(value); }

void write_through(const Bitmap &m, const Box &b);

// What a call changed: damage on the screen, written through to the raster
// on a bitmap; either cut to the target.
void damage_box(const Box &b) {
  if (empty(b)) return;
  if (!s.target) {
    damage(b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
    return;
  }
  const Box in = meet(b, {0, 0, s.target->fb.width - 1, s.target->fb.height - 1});
  if (!empty(in)) write_through(*s.target, in);
}

uint8_t *row_of(int y) {
  const Framebuffer &fb = target();
  return fb.pixels + static_cast<size_t>(y) * fb.width;
}

// n (1 or more) pixels of pen from p on. The short spans of filled shapes
// are two overlapping stores of a word; a call of memset costs more.
void pen_span(uint8_t *p, int n, uint8_t pen) {
  if (n > 16) {
    std::memset(p, pen, static_cast<size_t>(n));
  } else if (n >= 8) {
    const uint64_t v = pen * uint64_t{0x0101010101010101};
    std::memcpy(p, &v, 8);
    std::memcpy(p + n - 8, &v, 8);
  } else if (n >= 4) {
    const uint32_t v = pen * 0x01010101u;
    std::memcpy(p, &v, 4);
    std::memcpy(p + n - 4, &v, 4);
  } else {
    p[0] = p[n >> 1] = p[n - 1] = pen;
  }
}

// ---------------------------------------------------------------- byte masks

// Fills and one-plane raster copies merge a pen into the screen through up
// to 64 pixels of bits at a time, the first pixel in bit 63. The bits become
// masks of bytes (0xFF where the bit is set): a word of eight at a time in a
// register, or, for spans of whole 64-pixel blocks, an array that a plain
// loop over bytes uses and the compiler turns into vector code.

// Eight bits spread to eight bytes, the first pixel (bit 7) in the first byte.
constexpr auto kSpread = [] {
  std::array<uint64_t, 256> t{};
  for (int v = 0; v < 256; ++v)
    for (int j = 0; j < 8; ++j)
      if (v >> (7 - j) & 1) t[v] |= uint64_t{0xFF} << (8 * j);
  return t;
}();

// The mask of the first n (1 to 64) pixels of bits.
void spread(uint64_t bits, int n, uint8_t *m) {
  for (int g = 0; g < (n + 7) >> 3; ++g) std::memcpy(m + 8 * g, &kSpread[bits >> (56 - 8 * g) & 0xFF], 8);
}

// A pixel (or a word of eight, or a vector of bytes) v in one writing mode
// through the mask k:
// the set bits take fg (MD_REPLACE, MD_TRANS) or are inverted (MD_XOR), the
// clear bits take bg (MD_REPLACE) or fg (MD_ERASE). Inversion, on single
// pixels only, is the closed form of pen_inverse: pens 0 and 1 swap, pen
// p >= 2 becomes top - p, top being the number of pens plus one.
template <int Mode, typename T>
T mode_op(T v, T k, T fg, T bg, uint8_t top) {
  if constexpr (Mode == MD_TRANS) return static_cast<T>((v & ~k) | (fg & k));
  else if constexpr (Mode == MD_ERASE) return static_cast<T>((v & k) | (fg & ~k));
  else if constexpr (Mode == MD_REPLACE) return static_cast<T>((fg & k) | (bg & ~k));
  else return static_cast<T>((v & ~k) | (static_cast<uint8_t>(v < 2 ? 1 - v : top - v) & k));
}

// 64 pixels d through the mask array m.
template <int Mode>
void merge64(uint8_t *d, const uint8_t *m, uint8_t fg, uint8_t bg, uint8_t top) {
  for (int i = 0; i < 64; ++i) d[i] = mode_op<Mode>(d[i], m[i], fg, bg, top);
}

// n (1 to 64) pixels d through bits. The bitwise modes work on words of
// eight pixels; a ragged end is one more word that overlaps the last whole
// one, read before that is written, so both give its pixels the same value.
template <int Mode>
void merge(uint8_t *d, uint64_t bits, int n, uint8_t fg, uint8_t bg, uint8_t top) {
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

uint8_t top_pen(const Framebuffer &fb) { return static_cast<uint8_t>(fb.pens + 1); }
uint8_t top_pen() { return top_pen(target()); }

// Sixteen pixels at a time, in the compiler's vector types: SSE2 on x86-64,
// plain code where there is no vector unit.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint64_t Words2 __attribute__((vector_size(16)));

Bytes16 all16(uint8_t v) {
  Bytes16 b;
  std::memset(&b, v, sizeof b);
  return b;
}

// The byte masks of 16 pixels of bits, the first pixel (bit 15) in byte 0.
Bytes16 mask16(unsigned bits) {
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
Bytes16 op16(Bytes16 v, unsigned bits, const Pens16 &p) {
  const Bytes16 k = mask16(bits);
  if constexpr (Mode != MD_XOR) return mode_op<Mode>(v, k, p.fg, p.bg, 0);
  const Bytes16 low = reinterpret_cast<Bytes16>((v & all16(0xFE)) == 0);  // pens 0 and 1
  const Bytes16 inverse = ((all16(1) - v) & low) | ((p.top - v) & ~low);
  return (v & ~k) | (inverse & k);
}

Bytes16 load16(const uint8_t *d) {
  Bytes16 v;
  std::memcpy(&v, d, sizeof v);
  return v;
}

void store16(uint8_t *d, Bytes16 v) { std::memcpy(d, &v, sizeof v); }

// One pixel in a writing mode: mode_op's rule for a single bit, storing
// only where the pixel may change.
template <int Mode>
void put(uint8_t &p, bool bit, uint8_t pen, uint8_t top) {
  if constexpr (Mode == MD_REPLACE) p = bit ? pen : 0;
  else if constexpr (Mode == MD_TRANS) { if (bit) p = pen; }
  else if constexpr (Mode == MD_ERASE) { if (!bit) p = pen; }
  else if (bit) p = static_cast<uint8_t>(p < 2 ? 1 - p : top - p);
}

// ---------------------------------------------------------------- fills

// What a fill puts down: a 16 x 16 one-plane pattern in a pen, or a
// multi-plane user pattern that holds pixel values itself.
struct Fill {
  uint16_t rows[16];
  int pen;
  int mode;
  const uint16_t *values = nullptr;  // multi-plane user pattern, planes x 16 words
  int planes = 1;
  uint8_t top = 0;  // the number of pens plus one, for inversion
};

Fill fill_of(const Ws &w) {
  Fill f{};
  f.pen = w.fill_color;
  f.mode = w.mode;
  f.top = top_pen();
  switch (w.interior) {
    case FIS_HOLLOW: std::fill(f.rows, f.rows + 16, uint16_t{0}); break;
    case FIS_SOLID: std::fill(f.rows, f.rows + 16, uint16_t{0xFFFF}); break;
    case FIS_PATTERN:
      for (int r = 0; r < 16; ++r) f.rows[r] = kPattern[w.style - 1][r & 3];
      break;
    case FIS_HATCH:
      for (int r = 0; r < 16; ++r) f.rows[r] = hatch_rows(w.style, r);
      break;
    default: std::memcpy(f.rows, w.udpat, sizeof f.rows); break;
  }
  if (w.interior == FIS_USER && w.udpat_planes > 1) {
    f.values = w.udpat;
    f.planes = w.udpat_planes;
  }
  return f;
}

// A one-plane pattern row's 16 bits repeated over 64 pixels from pixel x on,
// pixel x in bit 63; 64 is a whole number of periods, so the mask serves
// every 64 pixels of the span.
uint64_t pattern_bits(uint16_t bits, int x) {
  const int k = x & 15;
  const uint16_t r = static_cast<uint16_t>(bits << k | bits >> (16 - k));
  return r * uint64_t{0x0001000100010001};
}

// n (0 to 63) bytes, as two copies of a fixed size that overlap (a call of
// memcpy for a few bytes costs more than the bytes): the narrow boxes of a
// board's surround are rows of a few pixels.
void copy_short(uint8_t *d, const uint8_t *s, int n) {
  auto two = [&](auto size) {
    std::memcpy(d, s, size);
    std::memcpy(d + n - size, s + n - size, size);
  };
  if (n >= 32) two(std::integral_constant<size_t, 32>{});
  else if (n >= 16) two(std::integral_constant<size_t, 16>{});
  else if (n >= 8) two(std::integral_constant<size_t, 8>{});
  else if (n >= 4) two(std::integral_constant<size_t, 4>{});
  else
    for (int i = 0; i < n; ++i) d[i] = s[i];
}

#ifdef HOST_WIDE_COPIES
int copy_step();
void repeat64(uint8_t *p, const uint8_t *block, int n);
#endif

// Rows y0..y1 of a one-plane pattern fill over the span x0..x1; row holds
// the pixels of row y0. A span of whole 64-pixel blocks uses the mask
// arrays of the pattern's 16 rows, made once, at their first use; in the
// replace mode those arrays are the rows' pixels themselves.
template <int Mode>
void pattern_rows(uint8_t *row, size_t stride, int y0, int y1, int x0, int x1, const Fill &f) {
  const int n = x1 - x0 + 1, blocks = n & ~63;
  const uint8_t pen = static_cast<uint8_t>(f.pen);
  alignas(16) uint8_t m[16][64];
  unsigned made = 0;
#ifdef HOST_WIDE_COPIES
  const bool wide = Mode == MD_REPLACE && copy_step() == 64;
#endif
  for (int y = y0; y <= y1; ++y, row += stride) {
    uint8_t *p = row + x0;
    const int r = y & 15;
    const uint16_t bits = f.rows[r];
    // Rows that are all set or all clear are a plain fill or nothing.
    if (bits == 0xFFFF && Mode != MD_XOR) {
      if (Mode != MD_ERASE) std::memset(p, pen, static_cast<size_t>(n));
      continue;
    }
    if (bits == 0) {
      if (Mode == MD_REPLACE || Mode == MD_ERASE)
        std::memset(p, Mode == MD_REPLACE ? 0 : pen, static_cast<size_t>(n));
      continue;
    }
    const uint64_t pb = pattern_bits(bits, x0);
    if constexpr (Mode == MD_REPLACE) {
      // The row does not depend on the screen: 64 pixels of it, made once
      // per pattern row, copied along the span (by repeat64 on processors
      // whose copies take 64 pixels a step).
      if (!(made >> r & 1)) {
        spread(pb, 64, m[r]);
        for (uint8_t &v : m[r]) v &= pen;
        made |= 1u << r;
      }
#ifdef HOST_WIDE_COPIES
      if (wide) {
        repeat64(p, m[r], n);
        continue;
      }
#endif
      int i = 0;
      for (; i + 64 <= n; i += 64) std::memcpy(p + i, m[r], 64);
      copy_short(p + i, m[r], n - i);
      continue;
    }
    if (blocks && !(made >> r & 1)) {
      spread(pb, 64, m[r]);
      made |= 1u << r;
    }
    for (int i = 0; i < blocks; i += 64) merge64<Mode>(p + i, m[r], pen, 0, f.top);
    if (blocks < n) merge<Mode>(p + blocks, pb, n - blocks, pen, 0, f.top);
  }
}

// A narrow one-plane pattern fill (at most 7 pixels wide) of more than one
// row: each column's 16 pattern bits make one word, and the rows that show
// a pattern row that changes nothing in this mode are left out; so a tall
// thin box (a grid line) costs about a store a changed pixel.
template <int Mode>
void pattern_columns(uint8_t *row, size_t stride, int y0, int y1, int x0, int x1, const Fill &f) {
  const uint8_t pen = static_cast<uint8_t>(f.pen);
  const int n = x1 - x0 + 1;
  unsigned column[7] = {};  // bit r: the pattern's row r at column x0 + i
  unsigned any = 0, all = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    for (int r = 0; r < 16; ++r) column[i] |= (f.rows[r] >> (15 - ((x0 + i) & 15)) & 1u) << r;
    any |= column[i];
    all &= column[i];
  }
  // The pattern rows that change a pixel: the transparent modes leave the
  // clear bits (MD_ERASE the set bits) alone.
  const unsigned rows = Mode == MD_TRANS || Mode == MD_XOR ? any : Mode == MD_ERASE ? ~all & 0xFFFF : 0xFFFF;
  // Top to bottom, so that the screen's rows come at one stride, which the
  // processor's prefetching follows.
  uint8_t *p = row + x0;
  for (int y = y0; y <= y1; ++y, p += stride) {
    const int r = y & 15;
    if (!(rows >> r & 1)) continue;
    for (int i = 0; i < n; ++i) put<Mode>(p[i], column[i] >> r & 1, pen, f.top);
  }
}

// A narrow replace-mode fill (at most 16 pixels wide) of more than one row:
// each row is a copy of its pattern row's pixels, as two stores that
// overlap (copy_short), and no read of the screen, which would wait for
// each row's line of it; so a tall thin box (the board's frame and
// surround at its sides) costs a few instructions a row.
void pattern_narrow(uint8_t *row, size_t stride, int y0, int y1, int x0, int x1, const Fill &f) {
  const int n = x1 - x0 + 1, k = x0 & 15;
  const Bytes16 pen = all16(static_cast<uint8_t>(f.pen));
  Bytes16 pixels[16];
  for (int r = 0; r < 16; ++r) {
    const uint16_t bits = f.rows[r];
    pixels[r] = pen & mask16(k ? (bits << k | bits >> (16 - k)) & 0xFFFF : bits);
  }
  uint8_t *p = row + x0;
  for (int y = y0; y <= y1; ++y, p += stride) copy_short(p, reinterpret_cast<const uint8_t *>(&pixels[y & 15]), n);
}

template <int Mode>
void pattern_fill(uint8_t *row, size_t stride, int y0, int y1, int x0, int x1, const Fill &f) {
  if (Mode == MD_REPLACE && x1 - x0 < 16 && y1 > y0) pattern_narrow(row, stride, y0, y1, x0, x1, f);
  else if (x1 - x0 < 7 && y1 > y0) pattern_columns<Mode>(row, stride, y0, y1, x0, x1, f);
  else pattern_rows<Mode>(row, stride, y0, y1, x0, x1, f);
}

// One row of a multi-plane user pattern: the pattern's pixel values replace
// (MD_REPLACE), are XORed onto the screen's (MD_XOR), or, where not 0,
// replace (the transparent modes).
void values_row(uint8_t *row, int y, int x0, int x1, const Fill &f) {
  uint8_t v[16];  // the pattern row's pixel values, by x mod 16
  for (int i = 0; i < 16; ++i) {
    v[i] = 0;
    for (int k = 0; k < f.planes; ++k) v[i] |= static_cast<uint8_t>((f.values[k * 16 + (y & 15)] >> (15 - i) & 1) << k);
  }
  for (int x = x0; x <= x1; ++x) {
    const uint8_t b = v[x & 15];
    if (f.mode == MD_REPLACE) row[x] = static_cast<uint8_t>(value_to_pen(b));
    else if (f.mode == MD_XOR) row[x] = static_cast<uint8_t>(value_to_pen(pen_to_value(row[x]) ^ b));
    else if (b) row[x] = static_cast<uint8_t>(value_to_pen(b));
  }
}

// The span x0..x1 of the screen's rows y0..y1, all inside the screen.
void fill_rows(int y0, int y1, int x0, int x1, const Fill &f) {
  const size_t stride = static_cast<size_t>(target().width);
  uint8_t *row = row_of(y0);
  if (f.values) {
    for (int y = y0; y <= y1; ++y, row += stride) values_row(row, y, x0, x1, f);
    return;
  }
  switch (f.mode) {
    case MD_REPLACE: pattern_fill<MD_REPLACE>(row, stride, y0, y1, x0, x1, f); break;
    case MD_TRANS: pattern_fill<MD_TRANS>(row, stride, y0, y1, x0, x1, f); break;
    case MD_XOR: pattern_fill<MD_XOR>(row, stride, y0, y1, x0, x1, f); break;
    default: pattern_fill<MD_ERASE>(row, stride, y0, y1, x0, x1, f); break;
  }
}

void fill_box(const Box &box, const Fill &f) {
  fill_rows(box.y0, box.y1, box.x0, box.x1, f);
  damage_box(box);
}

// ---------------------------------------------------------------- lines

// ceil(2^32 / d) for the slanted lines' quotients, d up to kMaxInverse: a
// look-up instead of a division a segment.
constexpr int kMaxInverse = 1000;
constexpr auto kInverse = [] {
  std::array<uint64_t, kMaxInverse + 1> t{};
  for (int d = 1; d <= kMaxInverse; ++d) t[d] = uint64_t{0xFFFFFFFFu / static_cast<unsigned>(d)} + 1;
  return t;
}();

struct Pen {
  uint8_t color;
  uint8_t top;  // the number of pens plus one, for inversion
  uint16_t style;
  int step = 0;  // position in the line style, carried across segments
  uint8_t *pixels;
  size_t stride;
};

// A segment from (x0, y0) to (x1, y1); without its last point when last is
// false. A level or upright segment visits only its points inside a.
template <int Mode>
void segment(const Box &a, int x0, int y0, int x1, int y1, bool last, Pen &pen) {
  // The usual segment first: solid, in a mode that stores the pen, both
  // ends inside a (so are all its points). Every point is a plain store; a
  // level run is one span. Point i is i steps along the major axis and
  // (i * minor + c) / major across it, the rounding the steps below make;
  // the quotient by a multiplication with ceil(2^32 / major), exact while
  // major * major * (minor + 1) < 2^32, which holds up to kMaxInverse. The
  // points do not wait for each other, as the steps do; a longer segment
  // takes the steps.
  if ((Mode == MD_REPLACE || Mode == MD_TRANS) && pen.style == 0xFFFF && std::min(x0, x1) >= a.x0 &&
      std::max(x0, x1) <= a.x1 && std::min(y0, y1) >= a.y0 && std::max(y0, y1) <= a.y1) {
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const bool xmajor = dx > dy;
    const int major = xmajor ? dx : dy, minor = xmajor ? dy : dx;
    const int n = major + (last ? 1 : 0);
    if (major <= kMaxInverse) {
      pen.step += n;
      uint8_t *p = pen.pixels + static_cast<size_t>(y0) * pen.stride + x0;
      if (dy == 0) {
        if (n > 0) pen_span(x0 < x1 ? p : p - (n - 1), n, pen.color);
        return;
      }
      const std::ptrdiff_t across = x0 < x1 ? 1 : -1;
      const std::ptrdiff_t down = y0 < y1 ? static_cast<std::ptrdiff_t>(pen.stride) : -static_cast<std::ptrdiff_t>(pen.stride);
      const std::ptrdiff_t along = xmajor ? across : down, side = xmajor ? down : across;
      const uint64_t inverse = kInverse[major];
      const uint8_t color = pen.color;  // a local: the stores could alias the pen
      uint64_t num = static_cast<uint64_t>(major - 1 - (major >> 1));
      for (int i = 0; i < n; ++i, p += along, num += static_cast<uint64_t>(minor))
        p[static_cast<std::ptrdiff_t>((num * inverse) >> 32) * side] = color;
      return;
    }
  }
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  const int n = std::max(dx, dy) + (last ? 1 : 0);
  const int start = pen.step;
  const uint16_t style = pen.style;
  const uint8_t color = pen.color, top = pen.top;
  uint8_t *const pixels = pen.pixels;
  const size_t stride = pen.stride;
  pen.step = start + n;
  auto bit = [&](int i) { return static_cast<bool>(style >> (15 - ((start + i) & 15)) & 1); };
  if (dy == 0 || dx == 0) {
    // Point i lies at v0 + i * sv along the segment's axis, at w across it.
    const bool level = dy == 0;
    const int v0 = level ? x0 : y0, sv = level ? sx : sy, w = level ? y0 : x0;
    const int lo = level ? a.x0 : a.y0, hi = level ? a.x1 : a.y1;
    if (w < (level ? a.y0 : a.x0) || w > (level ? a.y1 : a.x1)) return;
    const int i0 = std::max(0, sv > 0 ? lo - v0 : v0 - hi);
    const int i1 = std::min(n, (sv > 0 ? hi - v0 : v0 - lo) + 1);
    if (i0 >= i1) return;
    const int v = v0 + sv * i0;
    uint8_t *p = level ? pixels + static_cast<size_t>(w) * stride + v : pixels + static_cast<size_t>(v) * stride + w;
    const std::ptrdiff_t step = level ? sv : sv * static_cast<std::ptrdiff_t>(stride);
    if (style == 0xFFFF && (Mode == MD_REPLACE || Mode == MD_TRANS)) {
      if (level) std::memset(sv > 0 ? p : p - (i1 - i0 - 1), color, static_cast<size_t>(i1 - i0));
      else
        for (int i = i0; i < i1; ++i, p += step) *p = color;
      return;
    }
    for (int i = i0; i < i1; ++i, p += step) put<Mode>(*p, bit(i), color, top);
    return;
  }
  // A segment wholly beside the area only moves the line style on.
  if (std::max(x0, x1) < a.x0 || std::min(x0, x1) > a.x1 || std::max(y0, y1) < a.y0 || std::min(y0, y1) > a.y1)
    return;
  int err = dx > dy ? dx >> 1 : -(dy >> 1);
  int x = x0, y = y0;
  for (int i = 0; i < n; ++i) {
    if (x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1)
      put<Mode>(pixels[static_cast<size_t>(y) * stride + x], bit(i), color, top);
    const int e = err;
    if (e > -dx) err -= dy, x += sx;
    if (e < dy) err += dx, y += sy;
  }
}

// A polyline of count points; in XOR mode the joints are drawn once.
template <int Mode>
void segments(const Box &a, int count, const short *pxy, Pen &pen) {
  for (int i = 0; i + 1 < count; ++i) {
    const bool last = i + 2 == count || Mode != MD_XOR;
    segment<Mode>(a, pxy[2 * i], pxy[2 * i + 1], pxy[2 * i + 2], pxy[2 * i + 3], last, pen);
  }
}

void polyline(const Ws &w, int count, const short *pxy, int color) {
  if (count < 2) return;
  const Framebuffer &fb = target();
  Box a = area_of(w, fb);
  if (empty(a)) return;
  Pen pen{static_cast<uint8_t>(color), top_pen(fb), kLineType[w.line_type], 0, fb.pixels,
          static_cast<size_t>(fb.width)};
  switch (w.mode) {
    case MD_REPLACE: segments<MD_REPLACE>(a, count, pxy, pen); break;
    case MD_TRANS: segments<MD_TRANS>(a, count, pxy, pen); break;
    case MD_XOR: segments<MD_XOR>(a, count, pxy, pen); break;
    default: segments<MD_ERASE>(a, count, pxy, pen); break;
  }
  Box bound{pxy[0], pxy[1], pxy[0], pxy[1]};
  for (int i = 1; i < count; ++i) {
    bound.x0 = std::min<int>(bound.x0, pxy[2 * i]);
    bound.y0 = std::min<int>(bound.y0, pxy[2 * i + 1]);
    bound.x1 = std::max<int>(bound.x1, pxy[2 * i]);
    bound.y1 = std::max<int>(bound.y1, pxy[2 * i + 1]);
  }
  damage_box(meet(bound, a));
}

// The outline of a box in the fill colour, each pixel once.
void perimeter_box(const Ws &w, const Box &b) {
  Ws solid = w;
  solid.line_type = SOLID;
  auto line = [&](int x0, int y0, int x1, int y1) {
    short p[4] = {static_cast<short>(x0), static_cast<short>(y0), static_cast<short>(x1),
                  static_cast<short>(y1)};
    polyline(solid, 2, p, w.fill_color);
  };
  line(b.x0, b.y0, b.x1, b.y0);
  if (b.y1 > b.y0) line(b.x0, b.y1, b.x1, b.y1);
  if (b.y1 - b.y0 > 1) {
    line(b.x0, b.y0 + 1, b.x0, b.y1 - 1);
    if (b.x1 > b.x0) line(b.x1, b.y0 + 1, b.x1, b.y1 - 1);
  }
}

// ---------------------------------------------------------------- rasters

// A raster: the screen or a memory form, read and written as pixel values.
struct Surface {
  uint16_t *words = nullptr;  // null: the screen
  int w = 0, h = 0, wdwidth = 0, planes = 1;
  bool standard = false;

  uint8_t get(int x, int y) const {
    if (!words) return target_value(row_of(y)[x]);
    uint8_t v = 0;
    int bit = 15 - (x & 15);
    for (int p = 0; p < planes; ++p) v |= static_cast<uint8_t>((words[index(x, y, p)] >> bit & 1) << p);
    return v;
  }
  void put(int x, int y, uint8_t v) const {
    if (!words) {
      row_of(y)[x] = static_cast<uint8_t>(target_pen(v));
      return;
    }
    uint16_t m = static_cast<uint16_t>(0x8000 >> (x & 15));
    for (int p = 0; p < planes; ++p) {
      uint16_t &word = words[index(x, y, p)];
      word = static_cast<uint16_t>(v >> p & 1 ? word | m : word & ~m);
    }
  }
  size_t index(int x, int y, int p) const {
    if (standard) return (static_cast<size_t>(p) * h + y) * wdwidth + (x >> 4);
    return (static_cast<size_t>(y) * wdwidth + (x >> 4)) * planes + p;
  }
};

// The raster of bitmap m, as a memory raster of the screen's forms.
Surface raster_of(const Bitmap &m) { return {m.words, m.fb.width, m.fb.height, m.wdwidth, m.fb.planes, false}; }

// Writes the box b of the target bitmap's pixels through to its raster.
void write_through(const Bitmap &m, const Box &b) {
  const Surface r = raster_of(m);
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) r.put(x, y, target_value(m.fb.pixels[static_cast<size_t>(y) * m.fb.width + x]));
}

bool surface_of(const MFDB *m, Surface *out) {
  const Framebuffer &fb = target();
  if (!m || !m->fd_addr) {
    *out = Surface{nullptr, fb.width, fb.height, (fb.width + 15) / 16, fb.planes, false};
    return true;
  }
  if (m->fd_wdwidth < 1 || m->fd_h < 1 || m->fd_w < 1 || m->fd_nplanes < 1 || m->fd_nplanes > 8)
    return false;
  out->words = static_cast<uint16_t *>(m->fd_addr);
  out->wdwidth = m->fd_wdwidth;
  out->w = std::min(m->fd_w, static_cast<short>(m->fd_wdwidth * 16 > 32767 ? 32767 : m->fd_wdwidth * 16));
  out->h = m->fd_h;
  out->planes = m->fd_nplanes;
  out->standard = m->fd_stand != 0;
  return true;
}

// A raster copy of w x h pixels from (sx, sy) of the source to (dx, dy).
struct Copy {
  int sx, sy, dx, dy, w, h;
};

// The copy that pxy asks for (the source's corners, then the destination's,
// of which the top left counts), cut to the source raster and to the box db
// of the destination: a memory raster whole, the screen within the
// workstation's drawing area; false when nothing is left.
bool copy_of(const short pxy[8], const Surface &src, const Box &db, Copy *c) {
  const Box sr = corners(pxy);
  *c = {sr.x0, sr.y0, std::min(pxy[4], pxy[6]), std::min(pxy[5], pxy[7]), sr.x1 - sr.x0 + 1, sr.y1 - sr.y0 + 1};
  // Most copies (a piece, a row of cells) lie wholly inside both and are
  // taken as they stand.
  if (sr.x0 >= 0 && sr.y0 >= 0 && sr.x1 < src.w && sr.y1 < src.h && c->dx >= db.x0 && c->dy >= db.y0 &&
      c->dx + c->w - 1 <= db.x1 && c->dy + c->h - 1 <= db.y1)
    return true;
  if (empty(db)) return false;
  auto cut = [](int &s, int &d, int &n, int slo, int shi, int dlo, int dhi) {
    if (s < slo) d += slo - s, n -= slo - s, s = slo;
    if (d < dlo) s += dlo - d, n -= dlo - d, d = dlo;
    n = std::min(n, shi - s + 1);
    n = std::min(n, dhi - d + 1);
  };
  cut(c->sx, c->dx, c->w, 0, src.w - 1, db.x0, db.x1);
  cut(c->sy, c->dy, c->h, 0, src.h - 1, db.y0, db.y1);
  return c->w > 0 && c->h > 0;
}

// The box of dst that a copy may write: a memory raster whole, the screen
// within the workstation's drawing area.
Box writable(const Ws &ws, const Surface &dst) {
  return dst.words ? Box{0, 0, dst.w - 1, dst.h - 1} : area_of(ws);
}

uint8_t logic(int op, uint8_t sv, uint8_t dv) {
  switch (op & 15) {
    case ALL_WHITE: return 0;
    case S_AND_D: return sv & dv;
    case S_AND_NOTD: return sv & ~dv;
    case S_ONLY: return sv;
    case NOTS_AND_D: return ~sv & dv;
    case D_ONLY: return dv;
    case S_XOR_D: return sv ^ dv;
    case S_OR_D: return sv | dv;
    case NOT_SORD: return ~(sv | dv);
    case NOT_SXORD: return ~(sv ^ dv);
    case D_INVERT: return ~dv;
    case S_OR_NOTD: return sv | ~dv;
    case NOT_S: return ~sv;
    case NOTS_OR_D: return ~sv | dv;
    case NOT_SANDD: return ~(sv & dv);
    default: return 0xFF;
  }
}

// n (1 to 64) pixels of a one-plane row from pixel x on, the first in bit 63.
uint64_t row_bits(const uint16_t *row, int x, int n) {
  const int w0 = x >> 4, o = x & 15, words = (o + n + 15) >> 4;
  uint64_t v = 0;
  for (int k = 0; k < words; ++k) {
    const uint64_t word = row[w0 + k];
    const int shift = 48 - 16 * k + o;
    v |= shift >= 0 ? word << shift : word >> -shift;
  }
  return v;
}

// The n (1 to 16) pixels from pixel x on of a one-plane row, read from the
// row's word that holds pixel x: pixel x + i in bit 15 - i, the bits of the
// pixels past the span clear (those above bit 15 may be set); reads only
// the words the pixels lie in. Made once for all the rows of a short copy.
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

// n (1 to 16) pixels of a one-plane row from pixel x on, pixel x in bit 15
// and the bits past n clear; reads only the words the pixels lie in.
unsigned bits_upto16(const uint16_t *row, int x, int n) {
  const int k = x >> 4, o = x & 15;
  unsigned v = static_cast<unsigned>(row[k]) << o;
  if (o + n > 16) v |= row[k + 1] >> (16 - o);
  return v & (0xFFFF0000u >> n) & 0xFFFF;
}

#ifdef HOST_WIDE_COPIES
// The replace and transparent copies take 64 pixels a step on processors
// with AVX-512 (its byte instructions) when they are that wide, 32 on those
// with AVX2; the processor is asked once, at the first copy, and a test may
// hold the steps lower. The 16-pixel code serves the others.
int widest = 64;

int copy_step() {
  static const int has = [] {
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bitalg"))
      return 64;
    return __builtin_cpu_supports("avx2") ? 32 : 16;
  }();
  return std::min(has, widest);
}

#define HOST_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,avx512bitalg")))

// n bytes from p on, the 64 bytes of block over and over, a 64-byte store
// a step (the code for other processors copies 16 bytes a store).
HOST_AVX512 void repeat64(uint8_t *p, const uint8_t *block, int n) {
  const __m512i v = _mm512_loadu_si512(block);
  int i = 0;
  for (; i + 64 <= n; i += 64) _mm512_storeu_si512(p + i, v);
  copy_short(p + i, block, n - i);
}

// For the bit shuffle that makes a mask of 64 pixels from four words as
// they lie in memory: mask bit i takes bit 16 (i / 16) + 15 - i % 16 (the
// first pixel of a word is its bit 15).
HOST_AVX512 inline __m512i in_word_order() {
  return _mm512_set_epi64(0x3031323334353637, 0x38393A3B3C3D3E3F, 0x2021222324252627, 0x28292A2B2C2D2E2F,
                          0x1011121314151617, 0x18191A1B1C1D1E1F, 0x0001020304050607, 0x08090A0B0C0D0E0F);
}

// The mask of the 64 pixels in the low four words of bits, as they lie in
// memory (pick is in_word_order()). The broadcast is zero-masked: GCC warns
// of an uninitialized value inside the unmasked one.
HOST_AVX512 inline __mmask64 four_words_mask(__m128i bits, __m512i pick) {
  return _mm512_bitshuffle_epi64_mask(_mm512_maskz_broadcastq_epi64(0xFF, bits), pick);
}

// The mask of n (1 to 64) pixels of a one-plane row from pixel x on, as a
// mask register's bits (pixel x in bit 0), reading only the words the
// pixels lie in: their words moved by x's place in its word (one double
// shift of each word with the next), then each mask bit picked from them.
HOST_AVX512 inline __mmask64 mask64(const uint16_t *row, int x, int n) {
  const __m512i pick = in_word_order();
  const uint16_t *at = row + (x >> 4);
  const int o = x & 15, words = (o + n + 15) >> 4;
  const __m128i here = _mm_maskz_loadu_epi16(static_cast<__mmask8>((1u << std::min(words, 4)) - 1), at);
  const __m128i next = _mm_maskz_loadu_epi16(static_cast<__mmask8>((1u << (words - 1)) - 1), at + 1);
  const __m128i bits = _mm_shldv_epi16(here, next, _mm_set1_epi16(static_cast<short>(o)));
  return four_words_mask(bits, pick);
}

// 64 pixels through the mask k in one of the two modes.
template <int Mode>
HOST_AVX512 inline void put64(uint8_t *p, __mmask64 k, __m512i f, __m512i b) {
  if constexpr (Mode == MD_REPLACE) _mm512_storeu_si512(p, _mm512_mask_blend_epi8(k, b, f));
  else _mm512_mask_storeu_epi8(p, k, f);
}

// A copy of w (64 or more) pixels a row in one of the two modes, 64 pixels
// a step: the mask picks fg or bg (MD_REPLACE) or stores fg alone
// (MD_TRANS). A step's 64 bits are four source words as they lie in memory
// when its first pixel starts a word (one load, each mask bit picked from
// it), else the five words it touches: two plain loads of four, moved by
// the first pixel's place in its word (a whole step's fifth word holds its
// last pixels, so neither load reads past the copy's source). A row's last
// pixels are, in the replace mode, its last 64 pixels once more, as a plain
// store over the last step's (a masked store that starts a line of the
// screen costs more); in the transparent mode a masked store, which leaves
// the bytes past the span as they are; both from mask64.
template <int Mode>
HOST_AVX512 void rows64(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h,
                        uint8_t fg, uint8_t bg) {
  const __m512i pick = in_word_order();
  const __m512i f = _mm512_set1_epi8(static_cast<char>(fg)), b = _mm512_set1_epi8(static_cast<char>(bg));
  const int whole = w & ~63;
  const __mmask64 last = (uint64_t{1} << (w & 63)) - 1;
  const __m128i shift = _mm_set1_epi16(static_cast<short>(x & 15));
  for (int r = 0; r < h; ++r, d += stride, row += wdwidth) {
    int i = 0;
    if ((x & 15) == 0)
      for (const uint16_t *at = row + (x >> 4); i < whole; i += 64, at += 4) {
        long long v;
        std::memcpy(&v, at, sizeof v);
        put64<Mode>(d + i, _mm512_bitshuffle_epi64_mask(_mm512_set1_epi64(v), pick), f, b);
      }
    else
      for (const uint16_t *at = row + (x >> 4); i < whole; i += 64, at += 4) {
        const __m128i bits = _mm_shldv_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(at)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i *>(at + 1)), shift);
        put64<Mode>(d + i, four_words_mask(bits, pick), f, b);
      }
    if (i == w) continue;
    if constexpr (Mode == MD_REPLACE) put64<Mode>(d + w - 64, mask64(row, x + w - 64, 64), f, b);
    else _mm512_mask_storeu_epi8(d + i, mask64(row, x + i, w - i) & last, f);
  }
}

// The first n & ~31 pixels of a row of the copy from the source's pixel x
// on. A step's 32 bits come from the two source words they cover when x
// starts a word (one load, its bytes picked in pixel order), else from the
// three words they touch; all inside the span.
template <int Mode>
__attribute__((target("avx2"))) void span32(uint8_t *d, const uint16_t *row, int x, int n,
                                            uint8_t fg, uint8_t bg) {
  // Byte i of a step takes the byte of the bits that holds pixel i and keeps
  // bit 7 - i % 8 of it: from two words as they lie in memory (the high
  // byte of a word first), or from 32 bits with pixel 0 in bit 31.
  const __m256i in_memory = _mm256_setr_epi8(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3,
                                             3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2);
  const __m256i in_value = _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1,
                                            1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i bit = _mm256_set1_epi64x(0x0102040810204080);
  const __m256i f = _mm256_set1_epi8(static_cast<char>(fg)), b = _mm256_set1_epi8(static_cast<char>(bg));
  const int o = x & 15;
  const uint16_t *w = row + (x >> 4);
  for (int i = 0; i + 32 <= n; i += 32, w += 2) {
    __m256i m;
    if (o == 0) {
      int32_t two;
      std::memcpy(&two, w, sizeof two);
      m = _mm256_shuffle_epi8(_mm256_set1_epi32(two), in_memory);
    } else {
      const uint64_t v = uint64_t{w[0]} << 32 | uint64_t{w[1]} << 16 | w[2];
      m = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(v >> (16 - o)))), in_value);
    }
    m = _mm256_cmpeq_epi8(_mm256_and_si256(m, bit), bit);
    __m256i *at = reinterpret_cast<__m256i *>(d + i);
    if constexpr (Mode == MD_REPLACE) _mm256_storeu_si256(at, _mm256_blendv_epi8(b, f, m));
    else _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), f, m));
  }
}
// A copy under 16 pixels wide, h rows of it: a row's bits (the ones past
// the span clear) picked into 16 byte masks by one shuffle, the bytes past
// the span left as they were. The screen's row has room for 16 bytes.
template <int Mode>
__attribute__((target("avx2"))) void short_rows(uint8_t *d, size_t stride, const uint16_t *row,
                                                int wdwidth, int x, int w, int h, uint8_t fg,
                                                uint8_t bg) {
  const __m128i pick = _mm_setr_epi8(1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i bit = _mm_set1_epi64x(0x0102040810204080);
  const __m128i f = _mm_set1_epi8(static_cast<char>(fg)), b = _mm_set1_epi8(static_cast<char>(bg));
  const __m128i inside = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(w)),
                                        _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const ShortBits bits(x, w);
  row += x >> 4;
  for (int r = 0; r < h; ++r, d += stride, row += wdwidth) {
    __m128i m = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bits(row))), pick);
    m = _mm_cmpeq_epi8(_mm_and_si128(m, bit), bit);
    __m128i *at = reinterpret_cast<__m128i *>(d);
    const __m128i old = _mm_loadu_si128(at);
    if constexpr (Mode == MD_TRANS) _mm_storeu_si128(at, _mm_blendv_epi8(old, f, m));
    else _mm_storeu_si128(at, _mm_blendv_epi8(old, _mm_blendv_epi8(b, f, m), inside));
  }
}

// short_rows with a mask register: a row's 16 bits become the mask's bits
// in pixel order by one bit shuffle, and the pen goes through it in one
// masked store (the replace mode's bg too, within the span), with no read
// of the screen. A raster one word wide (a piece) holds four rows in four
// words side by side: one load and one shuffle of 64 bits make four rows'
// masks, each row's store taking the next 16.
template <int Mode>
HOST_AVX512 void short_rows_masked(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x,
                                   int w, int h, uint8_t fg, uint8_t bg) {
  // Mask bit i takes bit 15 - i of the row's bits: bits 15 to 8 from the
  // first quadword, 7 to 0 from the second (both hold the bits).
  const __m128i pick = _mm_set_epi64x(0x0001020304050607, 0x08090A0B0C0D0E0F);
  const __m128i f = _mm_set1_epi8(static_cast<char>(fg)), b = _mm_set1_epi8(static_cast<char>(bg));
  const __mmask16 inside = static_cast<__mmask16>((1u << w) - 1);
  const ShortBits bits(x, w);
  row += x >> 4;
  int r = 0;
  if (wdwidth == 1 && !bits.two) {
    // Each word moved by x's place in it, so that pixel x is its bit 15;
    // the span's w pixels of each row kept.
    const __m512i four = in_word_order();
    const __m128i shift = _mm_cvtsi32_si128(bits.o);
    const uint64_t keep = inside * uint64_t{0x0001000100010001};
    for (; r + 4 <= h; r += 4, row += 4) {
      const __m128i words = _mm_sll_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(row)), shift);
      const uint64_t m = four_words_mask(words, four) & keep;
      for (int j = 0; j < 64; j += 16, d += stride) {
        const auto mj = static_cast<__mmask16>(m >> j);
        if constexpr (Mode == MD_TRANS) _mm_mask_storeu_epi8(d, mj, f);
        else _mm_mask_storeu_epi8(d, inside, _mm_mask_blend_epi8(mj, b, f));
      }
    }
  }
  for (; r < h; ++r, d += stride, row += wdwidth) {
    const __mmask16 m = _mm_bitshuffle_epi64_mask(_mm_set1_epi64x(static_cast<long long>(bits(row))), pick);
    if constexpr (Mode == MD_TRANS) _mm_mask_storeu_epi8(d, m, f);
    else _mm_mask_storeu_epi8(d, inside, _mm_mask_blend_epi8(m, b, f));
  }
}
#endif

// vrt_cpyfm onto the screen in one writing mode, 16 pixels at a time (32
// where span32 serves; the replace and transparent copies of 64 pixels or
// more are rows64's where the processor has its instructions: on narrower
// ones, a piece or a cell, its masked loads and stores cost more than the
// 32- and 16-pixel code). The modes other than XOR make a pixel's new value
// from its old one and its bit alone, so a ragged end is one more 16 that
// overlaps the last whole one: read and made before the row's other stores
// (a read of bytes just stored stalls the processor), stored last. A span
// under 16 is one 16 whose bits beyond the span are clear and whose bytes
// beyond it keep their values, when the screen's row has room for it; XOR's
// ragged end, and a short span at the screen's right edge, go through merge.
// With AVX-512 such a span is short_rows_masked's: one masked store a row,
// cheaper than the read, blend and store of a piece's rows.
template <int Mode>
void expand(const Framebuffer &fb, const Surface &src, const Copy &c, uint8_t fg, uint8_t bg) {
  const auto [sx, sy, dx, dy, w, h] = c;
  const size_t stride = static_cast<size_t>(fb.width);
  uint8_t *drow = fb.pixels + static_cast<size_t>(dy) * stride + dx;
  const uint16_t *srow = src.words + static_cast<size_t>(sy) * src.wdwidth;
  const bool short16 = w < 16 && dx + 16 <= fb.width;
#ifdef HOST_WIDE_COPIES
  // The widest step a copy takes: XOR and erase take the 16-pixel code.
  const int step = Mode == MD_TRANS || Mode == MD_REPLACE ? copy_step() : 16;
  if constexpr (Mode == MD_TRANS || Mode == MD_REPLACE) {
    if (step == 64 && w >= 64) {
      rows64<Mode>(drow, stride, srow, src.wdwidth, sx, w, h, fg, bg);
      return;
    }
    if (short16 && step == 64) {
      short_rows_masked<Mode>(drow, stride, srow, src.wdwidth, sx, w, h, fg, bg);
      return;
    }
    if (short16 && step >= 32) {
      short_rows<Mode>(drow, stride, srow, src.wdwidth, sx, w, h, fg, bg);
      return;
    }
  }
#endif
  const uint8_t top = top_pen(fb);
  const Pens16 pens(fg, bg, top);
  const bool ragged = Mode != MD_XOR && w > 16 && (w & 15);
  const Bytes16 inside = mask16(0xFFFFu << (16 - (w & 15)));  // the first w & 15 bytes
  const int whole = w & ~15;
#ifdef HOST_WIDE_COPIES
  const bool wide = w >= 32 && step >= 32;
#endif
  if (short16) {
    // The transparent modes leave a pixel with a clear bit as it is.
    for (int r = 0; r < h; ++r, drow += stride, srow += src.wdwidth) {
      const Bytes16 v = load16(drow), out = op16<Mode>(v, bits_upto16(srow, sx, w), pens);
      if constexpr (Mode == MD_TRANS || Mode == MD_XOR) store16(drow, out);
      else store16(drow, (out & inside) | (v & ~inside));
    }
    return;
  }
  for (int r = 0; r < h; ++r, drow += stride, srow += src.wdwidth) {
    Bytes16 end{};
    if (ragged) end = op16<Mode>(load16(drow + w - 16), bits_upto16(srow, sx + w - 16, 16), pens);
    int i = 0;
#ifdef HOST_WIDE_COPIES
    if (wide) {
      span32<Mode>(drow, srow, sx, whole, fg, bg);
      i = whole & ~31;
    }
#endif
    for (; i < whole; i += 16)
      store16(drow + i, op16<Mode>(load16(drow + i), bits_upto16(srow, sx + i, 16), pens));
    if (ragged) {
      store16(drow + w - 16, end);
      continue;
    }
    for (i = whole; i < w; i += 64) {
      const int n = std::min(64, w - i);
      merge<Mode>(drow + i, row_bits(srow, sx + i, n), n, fg, bg, top);
    }
  }
}

// vrt_cpyfm of the one-plane raster src onto the screen: the screen's
// description is read once, the copy cut to the drawing area, and the
// pixels written in one pass of the mode's code.
void to_screen(const Ws &ws, short mode, const short pxy[8], const Surface &src, const short colours[2]) {
  const Framebuffer &fb = target();
  Copy c;
  if (!copy_of(pxy, src, area_of(ws, fb), &c)) return;
  const auto fg = static_cast<uint8_t>(pen_ok(colours[0], fb)), bg = static_cast<uint8_t>(pen_ok(colours[1], fb));
  switch (mode) {
    case MD_TRANS: expand<MD_TRANS>(fb, src, c, fg, bg); break;
    case MD_XOR: expand<MD_XOR>(fb, src, c, fg, bg); break;
    case MD_ERASE: expand<MD_ERASE>(fb, src, c, fg, bg); break;
    default: expand<MD_REPLACE>(fb, src, c, fg, bg); break;
  }
  damage_box({c.dx, c.dy, c.dx + c.w - 1, c.dy + c.h - 1});
}

// ---------------------------------------------------------------- text

struct TextMetrics {
  int ascent, half, base, descent;
};

TextMetrics metrics() {
  return font_height() == 16 ? TextMetrics{1, 7, 12, 14} : TextMetrics{0, 3, 6, 7};
}

// Row r of a glyph with the text effects applied; bit 15 the leftmost pixel,
// 12 pixels wide at most (italics lean to the right).
uint16_t glyph_row(unsigned char c, int r, int effects) {
  const TextMetrics m = metrics();
  uint16_t v = static_cast<uint16_t>(font_glyph(c)[r] << 8);
  if (effects & 1) v |= v >> 1;                             // bold
  if (effects & 2) v &= r & 1 ? 0x5555 : 0xAAAA;            // light
  if ((effects & 8) && r == m.base + 1) v = 0xFF00;         // underline
  if ((effects & 4) && r < m.base) v >>= (m.base - r) / 4;  // italic
  return v;
}

// Closes the bitmap of workstation w, if it has one.
void drop_bitmap(Ws &w) {
  if (!w.bitmap) return;
  if (s.target == w.bitmap) s.target = nullptr;
  std::free(w.bitmap->fb.pixels);
  if (w.bitmap->owned) std::free(w.bitmap->words);
  delete w.bitmap;
  w.bitmap = nullptr;
}

// A new workstation's attributes: the defaults, then work_in's (v_opnvwk's
// eleven words) where they are valid.
void open_ws(Ws &w, const short work_in[]) {
  w = Ws{};
  w.open = true;
  std::fill(std::begin(w.udpat), std::end(w.udpat), 0xFFFF);
  if (!work_in) return;
  if (work_in[1] >= 1 && work_in[1] <= 7) w.line_type = work_in[1];
  w.line_color = pen_ok(work_in[2]);
  w.text_color = pen_ok(work_in[6]);
  if (work_in[7] >= 0 && work_in[7] <= 4) w.interior = work_in[7];
  if (work_in[8] >= 1 && work_in[8] <= (w.interior == FIS_HATCH ? 12 : 24)) w.style = work_in[8];
  w.fill_color = pen_ok(work_in[9]);
}

// The first free handle for a virtual or bitmap workstation, 0 when none.
short free_handle() {
  for (int h = kScreenHandle + 1; h <= kMaxWs; ++h)
    if (!s.ws[h].open) return static_cast<short>(h);
  return 0;
}

}  // namespace

void vdi_reset() {
  for (Ws &w : s.ws) drop_bitmap(w);
  s.target = nullptr;
  for (Ws &w : s.ws) w = Ws{};
  Ws &screen = s.ws[kScreenHandle];
  screen.open = true;
  std::fill(std::begin(screen.udpat), std::end(screen.udpat), 0xFFFF);
  s.hidden = 0;
}

bool pointer_hidden() { return s.hidden > 0; }

short vdi_screen_handle() { return kScreenHandle; }

void vdi_copy_step(int pixels) {
#ifdef HOST_WIDE_COPIES
  widest = pixels;
#else
  (void)pixels;
#endif
}

}  // namespace host

using host::Box;
using host::Ws;

extern "C" {

void v_opnvwk(short work_in[], short *handle, short work_out[]) {
  if (!handle) return;
  const short h = host::framebuffer().pixels && *handle == host::kScreenHandle ? host::free_handle() : 0;
  *handle = h;
  if (!h) return;
  host::s.target = nullptr;
  host::open_ws(host::s.ws[h], work_in);
  if (work_out) vq_extnd(h, 0, work_out);
}

void v_clsvwk(short handle) {
  if (handle <= host::kScreenHandle || handle > host::kMaxWs) return;
  host::drop_bitmap(host::s.ws[handle]);
  host::s.ws[handle].open = false;
}

void v_opnbm(short work_in[], MFDB *bitmap, short *handle, short work_out[]) {
  if (!handle) return;
  const short parent = *handle;
  *handle = 0;
  const Ws *p = host::get(parent);
  if (!p || p->bitmap || !bitmap) return;
  const host::Framebuffer &screen = host::framebuffer();
  // The raster: the caller's, as its MFDB describes it, or a new one of
  // work_in's size (the screen's where that gives none) and fd_nplanes
  // planes (the screen's for 0).
  const bool given = bitmap->fd_addr != nullptr;
  int w = bitmap->fd_w, h = bitmap->fd_h, planes = bitmap->fd_nplanes, wdwidth = bitmap->fd_wdwidth;
  if (!given) {
    w = work_in && work_in[11] > 0 ? work_in[11] + 1 : screen.width;
    h = work_in && work_in[12] > 0 ? work_in[12] + 1 : screen.height;
    planes = planes == 0 ? screen.planes : planes;
    wdwidth = (w + 15) / 16;
  }
  if (w < 1 || h < 1 || w > 32767 || h > 32767 || (planes != 1 && planes != screen.planes) ||
      wdwidth < (w + 15) / 16 || (given && bitmap->fd_stand != 0) ||
      static_cast<long long>(w) * h > (1LL << 24))
    return;
  const short slot = host::free_handle();
  if (!slot) return;
  const size_t words = static_cast<size_t>(wdwidth) * static_cast<size_t>(h) * static_cast<size_t>(planes);
  auto *m = new host::Bitmap;
  m->fb.width = w;
  m->fb.height = h;
  m->fb.planes = planes;
  m->fb.pens = 1 << planes;
  m->fb.pixels = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h), 1));
  m->words = given ? static_cast<uint16_t *>(bitmap->fd_addr) : static_cast<uint16_t *>(std::calloc(words, 2));
  m->wdwidth = wdwidth;
  m->owned = !given;
  Ws &ws = host::s.ws[slot];
  if (!m->fb.pixels || !m->words) {
    ws.bitmap = m;
    host::drop_bitmap(ws);
    return;
  }
  host::s.target = m;  // the pens of work_in are checked against the bitmap's
  host::open_ws(ws, work_in);
  ws.bitmap = m;
  // The raster's pixels as pens.
  const host::Surface r = host::raster_of(*m);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m->fb.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(host::target_pen(r.get(x, y)));
  if (!given) {
    bitmap->fd_addr = m->words;
    bitmap->fd_w = static_cast<short>(w);
    bitmap->fd_h = static_cast<short>(h);
    bitmap->fd_wdwidth = static_cast<short>(wdwidth);
    bitmap->fd_stand = 0;
    bitmap->fd_nplanes = static_cast<short>(planes);
  }
  *handle = slot;
  if (work_out) vq_extnd(slot, 0, work_out);
}

void v_clsbm(short handle) {
  if (handle > host::kScreenHandle && handle <= host::kMaxWs && host::s.ws[handle].bitmap) v_clsvwk(handle);
}

short vq_color(short handle, short index, short, short rgb[3]) {
  if (!host::get(handle) || index < 0 || index >= host::target().pens) return -1;
  if (rgb) host::pen_rgb1000(index, rgb);
  return index;
}

void vq_extnd(short handle, short flag, short work_out[]) {
  Ws *w = host::get(handle);
  if (!w || !work_out) return;
  const host::Framebuffer &fb = host::target();
  const host::Config &c = host::config();
  std::fill(work_out, work_out + 57, 0);
  if (flag == 0) {
    work_out[0] = static_cast<short>(fb.width - 1);
    work_out[1] = static_cast<short>(fb.height - 1);
    work_out[3] = static_cast<short>(host::booted() ? c.pix_w : 278);
    work_out[4] = static_cast<short>(host::booted() ? c.pix_h : 278);
    work_out[6] = 7;    // line types
    work_out[8] = 6;    // marker types
    work_out[10] = 1;   // fonts
    work_out[11] = 24;  // patterns
    work_out[12] = 12;  // hatches
    work_out[13] = static_cast<short>(fb.pens);
    work_out[35] = fb.planes > 1;  // colour capability
    work_out[37] = 1;              // fill area
    work_out[39] = static_cast<short>(fb.pens);
    work_out[40] = 2;  // locator
    work_out[44] = 2;  // device: input and output
    work_out[51] = static_cast<short>(host::font_width());
    work_out[52] = static_cast<short>(host::font_height());
  } else {
    work_out[0] = 4;  // screen type
    work_out[1] = static_cast<short>(fb.pens);
    work_out[2] = 0x0F;  // text effects
    work_out[4] = static_cast<short>(fb.planes);
    work_out[5] = 0;  // fixed palette
    work_out[9] = 4;  // writing modes
    work_out[16] = 2;
    work_out[19] = w->clip_on;
    Box a = host::area_of(*w);
    work_out[45] = static_cast<short>(a.x0);
    work_out[46] = static_cast<short>(a.y0);
    work_out[47] = static_cast<short>(a.x1);
    work_out[48] = static_cast<short>(a.y1);
  }
}

void vs_clip(short handle, short clip_flag, short pxy[]) {
  Ws *w = host::get(handle);
  if (!w) return;
  w->clip_on = clip_flag != 0 && pxy;
  if (w->clip_on) w->clip = host::corners(pxy);
}

short vswr_mode(short handle, short mode) {
  return host::set_attribute(handle, &Ws::mode, mode, MD_REPLACE, MD_ERASE, MD_REPLACE);
}

short vsf_interior(short handle, short style) {
  const short interior = host::set_attribute(handle, &Ws::interior, style, FIS_HOLLOW, FIS_USER, FIS_HOLLOW);
  Ws *w = host::get(handle);
  if (w && interior == FIS_HATCH && w->style > 12) w->style = 1;
  return interior;
}

short vsf_style(short handle, short index) {
  Ws *w = host::get(handle);
  if (!w) return 0;
  w->style = index >= 1 && index <= (w->interior == FIS_HATCH ? 12 : 24) ? index : 1;
  return static_cast<short>(w->style);
}

short vsf_color(short handle, short index) { return host::set_pen(handle, &Ws::fill_color, index); }

short vsf_perimeter(short handle, short on) {
  Ws *w = host::get(handle);
  if (!w) return 0;
  w->perimeter = on != 0;
  return w->perimeter;
}

void vsf_udpat(short handle, short pattern[], short planes) {
  Ws *w = host::get(handle);
  if (!w || !pattern || (planes != 1 && planes != host::target().planes)) return;
  std::memcpy(w->udpat, pattern, static_cast<size_t>(planes) * 16 * sizeof(short));
  w->udpat_planes = planes;
}

short vsl_type(short handle, short style) {
  return host::set_attribute(handle, &Ws::line_type, style, SOLID, USERLINE, SOLID);
}

short vsl_color(short handle, short index) { return host::set_pen(handle, &Ws::line_color, index); }

// Lines are one pixel wide whatever is asked; the realised width is answered.
short vsl_width(short handle, short) { return host::get(handle) ? 1 : 0; }

short vst_color(short handle, short index) { return host::set_pen(handle, &Ws::text_color, index); }

void vst_alignment(short handle, short hor, short vert, short *hor_out, short *vert_out) {
  Ws *w = host::get(handle);
  if (!w) return;
  w->text_hor = hor >= 0 && hor <= 2 ? hor : 0;
  w->text_vert = vert >= 0 && vert <= 5 ? vert : 0;
  if (hor_out) *hor_out = static_cast<short>(w->text_hor);
  if (vert_out) *vert_out = static_cast<short>(w->text_vert);
}

// Bold, light, italic and underline; outline and shadow are not offered.
short vst_effects(short handle, short effects) {
  Ws *w = host::get(handle);
  if (!w) return 0;
  return static_cast<short>(w->effects = effects & 0x0F);
}

void vr_recfl(short handle, short pxy[]) {
  Ws *w = host::get(handle);
  if (!w || !pxy) return;
  Box b = host::meet(host::corners(pxy), host::area_of(*w));
  if (!host::empty(b)) host::fill_box(b, host::fill_of(*w));
}

void v_bar(short handle, short pxy[]) {
  Ws *w = host::get(handle);
  if (!w || !pxy) return;
  Box r = host::corners(pxy);
  Box b = host::meet(r, host::area_of(*w));
  if (host::empty(b)) return;
  host::fill_box(b, host::fill_of(*w));
  if (w->perimeter) host::perimeter_box(*w, r);
}

void v_pline(short handle, short count, short pxy[]) {
  Ws *w = host::get(handle);
  if (!w || !pxy || count > host::kMaxVertices) return;
  host::polyline(*w, count, pxy, w->line_color);
}

// Filled with the even-odd rule on the pixel rows: an edge counts on the rows
// from its upper end to just above its lower end, and each pair of crossings
// is filled inclusive; the perimeter, when on, is the closed outline. More
// than kMaxVertices points draw nothing.
void v_fillarea(short handle, short count, short pxy[]) {
  Ws *w = host::get(handle);
  if (!w || !pxy || count < 2 || count > host::kMaxVertices) return;
  Box a = host::area_of(*w);
  if (host::empty(a)) return;
  int ymin = pxy[1], ymax = pxy[1];
  for (int i = 1; i < count; ++i) ymin = std::min<int>(ymin, pxy[2 * i + 1]), ymax = std::max<int>(ymax, pxy[2 * i + 1]);
  host::Fill f = host::fill_of(*w);
  // A solid fill in a mode that stores its pen: the spans are plain stores.
  const bool solid = !f.values && (f.mode == MD_REPLACE || f.mode == MD_TRANS) &&
                     std::all_of(f.rows, f.rows + 16, [](uint16_t r) { return r == 0xFFFF; });
  // The edges that are not level, each from its upper end down. An edge's
  // x at row y is x1 + floor(num / den), num = 2 (y - y1) (x2 - x1) + (y2 -
  // y1), den = 2 (y2 - y1): x rounded to the nearest pixel. The quotient and
  // its remainder are found once, at the first row drawn, and then stepped
  // a row at a time, as num grows by 2 (x2 - x1).
  struct Edge {
    int x1, y1, y2;
    long long q, r, den, dq, dr;
  };
  auto floor_div = [](long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
  const int ytop = std::max(ymin, a.y0), ylow = std::min(ymax, a.y1);
  Edge edges[host::kMaxVertices];
  int nedges = 0;
  for (int i = 0; i < count; ++i) {
    const int j = i + 1 < count ? i + 1 : 0;
    int x1 = pxy[2 * i], y1 = pxy[2 * i + 1], x2 = pxy[2 * j], y2 = pxy[2 * j + 1];
    if (y1 == y2) continue;
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    const int from = std::max(y1, ytop);
    if (from >= y2 || from > ylow) continue;
    Edge &e = edges[nedges++];
    e.x1 = x1, e.y1 = from, e.y2 = y2;
    e.den = 2LL * (y2 - y1);
    const long long num = 2LL * (from - y1) * (x2 - x1) + (y2 - y1), step = 2LL * (x2 - x1);
    e.q = floor_div(num, e.den);
    e.r = num - e.q * e.den;
    e.dq = floor_div(step, e.den);
    e.dr = step - e.dq * e.den;
  }
  int xs[host::kMaxVertices];
  int xlo = a.x1 + 1, xhi = a.x0 - 1;
  const host::Framebuffer &fb = host::target();
  uint8_t *const pixels = fb.pixels;
  const size_t stride = static_cast<size_t>(fb.width);
  for (int y = ytop; y <= ylow; ++y) {
    // The crossings' pairs, each filled inclusive.
    auto span = [&](int from, int to) {
      const int x0 = std::max(from, a.x0), x1 = std::min(to, a.x1);
      if (x0 > x1) return;
      if (solid) host::pen_span(pixels + static_cast<size_t>(y) * stride + x0, x1 - x0 + 1, f.pen);
      else host::fill_rows(y, y, x0, x1, f);
      xlo = std::min(xlo, x0), xhi = std::max(xhi, x1);
    };
    int n = 0, first = 0, second = 0;
    for (int i = 0; i < nedges; ++i) {
      Edge &e = edges[i];
      if (y < e.y1 || y >= e.y2) continue;
      const int x = e.x1 + static_cast<int>(e.q);
      e.q += e.dq;
      e.r += e.dr;
      if (e.r >= e.den) e.r -= e.den, ++e.q;
      (n == 0 ? first : second) = x;
      xs[n++] = x;
    }
    // A row mostly crosses two edges: those are taken as they are, without
    // reading back what was just stored; more are put in order.
    if (n == 2) {
      span(std::min(first, second), std::max(first, second));
      continue;
    }
    std::sort(xs, xs + n);
    for (int k = 0; k + 1 < n; k += 2) span(xs[k], xs[k + 1]);
  }
  if (xlo <= xhi) host::damage_box({xlo, std::max(ymin, a.y0), xhi, std::min(ymax, a.y1)});
  if (w->perimeter) {
    short closed[2 * (host::kMaxVertices + 1)];
    std::memcpy(closed, pxy, static_cast<size_t>(count) * 2 * sizeof(short));
    closed[2 * count] = pxy[0];
    closed[2 * count + 1] = pxy[1];
    Ws solid = *w;
    solid.line_type = SOLID;
    host::polyline(solid, count + 1, closed, w->fill_color);
  }
}

void v_gtext(short handle, short x, short y, const char *str) {
  Ws *w = host::get(handle);
  if (!w || !str) return;
  Box a = host::area_of(*w);
  if (host::empty(a)) return;
  const int cw = host::font_width(), chh = host::font_height();
  const host::TextMetrics m = host::metrics();
  size_t len = std::strlen(str);
  long long width = static_cast<long long>(len) * cw;
  long long left = x - (w->text_hor == 1 ? width / 2 : w->text_hor == 2 ? width : 0);
  const int offsets[6] = {m.base, m.half, m.ascent, chh - 1, m.descent, 0};
  int top = y - offsets[w->text_vert];
  Box text{static_cast<int>(std::max<long long>(left, a.x0)), std::max(top, a.y0),
           static_cast<int>(std::min<long long>(left + width + 3, a.x1)), std::min(top + chh - 1, a.y1)};
  if (host::empty(text)) return;
  const uint8_t pen = static_cast<uint8_t>(w->text_color);
  size_t first = left < a.x0 - 3 * cw ? static_cast<size_t>((a.x0 - left) / cw - 2) : 0;
  for (size_t i = first; i < len; ++i) {
    long long cx = left + static_cast<long long>(i) * cw;
    if (cx > a.x1) break;
    for (int r = 0; r < chh; ++r) {
      int py = top + r;
      if (py < a.y0 || py > a.y1) continue;
      uint16_t bits = host::glyph_row(static_cast<unsigned char>(str[i]), r, w->effects);
      uint8_t *row = host::row_of(py);
      int span = w->mode == MD_TRANS || w->mode == MD_XOR ? 12 : cw;
      for (int k = 0; k < span; ++k) {
        long long px = cx + k;
        if (px < a.x0 || px > a.x1) continue;
        bool bit = bits >> (15 - k) & 1;
        uint8_t &p = row[px];
        switch (w->mode) {
          case MD_REPLACE: p = bit ? pen : 0; break;
          case MD_TRANS: if (bit) p = pen; break;
          case MD_XOR: if (bit) p = host::pen_inverse(p); break;
          default: if (!bit) p = pen; break;
        }
      }
    }
  }
  host::damage_box(text);
}

// A board's redraw makes some 180 of these calls, most of them a piece of 14
// x 20 pixels whose rows cost less than the call's own set-up: the helpers
// (the workstation, the rasters, the cut, the mode's code) are inlined into it.
__attribute__((flatten)) void vrt_cpyfm(short handle, short mode, short pxy[], MFDB *src, MFDB *dst,
                                        short colours[]) {
  Ws *w = host::get(handle);
  host::Surface sv, dv;
  if (!w || !pxy || !src || !src->fd_addr || !colours || src->fd_nplanes != 1 ||
      !host::surface_of(src, &sv))
    return;
  if (!dst || !dst->fd_addr) {
    host::to_screen(*w, mode, pxy, sv, colours);
    return;
  }
  host::Copy c;
  if (!host::surface_of(dst, &dv) || !host::copy_of(pxy, sv, host::writable(*w, dv), &c)) return;
  const auto [sx, sy, dx, dy, ww, hh] = c;
  const uint8_t fg = static_cast<uint8_t>(host::pen_ok(colours[0]));
  const uint8_t bg = static_cast<uint8_t>(host::pen_ok(colours[1]));
  const uint16_t *words = sv.words;
  const uint8_t fv = host::pen_to_value(fg), bv = host::pen_to_value(bg);
  const uint8_t all = static_cast<uint8_t>((1 << dv.planes) - 1);
  for (int r = 0; r < hh; ++r)
    for (int i = 0; i < ww; ++i) {
      int x = sx + i;
      bool bit = words[static_cast<size_t>(sy + r) * sv.wdwidth + (x >> 4)] >> (15 - (x & 15)) & 1;
      uint8_t d = dv.get(dx + i, dy + r);
      switch (mode) {
        case MD_TRANS: if (bit) d = fv; break;
        case MD_XOR: if (bit) d = static_cast<uint8_t>(~d & all); break;
        case MD_ERASE: if (!bit) d = fv; break;
        default: d = bit ? fv : bv; break;
      }
      dv.put(dx + i, dy + r, d);
    }
}

void vro_cpyfm(short handle, short mode, short pxy[], MFDB *src, MFDB *dst) {
  Ws *w = host::get(handle);
  host::Surface sv, dv;
  if (!w || !pxy || !host::surface_of(src, &sv) || !host::surface_of(dst, &dv) ||
      sv.planes != dv.planes)
    return;
  host::Copy c;
  if (!host::copy_of(pxy, sv, host::writable(*w, dv), &c)) return;
  const auto [sx, sy, dx, dy, ww, hh] = c;
  const uint8_t all = static_cast<uint8_t>((1 << dv.planes) - 1);
  // Within one raster, copy in the order that reads each pixel before it is overwritten.
  bool same = sv.words == dv.words;
  bool up = !(same && dy > sy), left = !(same && dy == sy && dx > sx);
  for (int k = 0; k < hh; ++k) {
    int r = up ? k : hh - 1 - k;
    for (int j = 0; j < ww; ++j) {
      int i = left ? j : ww - 1 - j;
      uint8_t d = dv.get(dx + i, dy + r);
      dv.put(dx + i, dy + r, static_cast<uint8_t>(host::logic(mode, sv.get(sx + i, sy + r), d) & all));
    }
  }
  if (!dv.words) host::damage_box({dx, dy, dx + ww - 1, dy + hh - 1});
}

void v_hide_c(short handle) {
  if (host::get(handle)) ++host::s.hidden;
}

void v_show_c(short handle, short reset) {
  if (!host::get(handle)) return;
  if (reset == 0) host::s.hidden = 0;
  else if (host::s.hidden > 0) --host::s.hidden;
}

}  // extern "C"
