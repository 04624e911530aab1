// The VDI's fills: rectangles (vr_recfl, v_bar) and polygons (v_fillarea)
// in a standard pattern, a hatch, or the workstation's user pattern, in each
// writing mode.
//
// A fill is worked out once a call (fill_of): 16 rows of a one-plane pattern
// in a pen, or a multi-plane user pattern's pixel values. The one-plane
// rows are aligned to the screen (pixel x, y shows bit 15 - x % 16 of row
// y % 16), so boxes drawn side by side join without a seam. Every span
// written lies inside the call's drawing area (vdi_inner.h's area_of).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host/machine/lower.h"
#include "host/machine/vdi_inner.h"
#include "host/machine/vdi_pixels.h"
#include "platform/gem.h"
#include "platform/gemx.h"

namespace host::vdi {
namespace {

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
      // per pattern row, copied along the span.
      if (!(made >> r & 1)) {
        spread(pb, 64, m[r]);
        for (uint8_t &v : m[r]) v &= pen;
        made |= 1u << r;
      }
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

}  // namespace
}  // namespace host::vdi

using host::vdi::Box;
using host::vdi::Ws;
namespace vdi = host::vdi;

extern "C" {

void vr_recfl(short handle, short pxy[]) {
  Ws *w = vdi::get(handle);
  if (!w || !pxy) return;
  Box b = vdi::meet(vdi::corners(pxy), vdi::area_of(*w));
  if (!vdi::empty(b)) vdi::fill_box(b, vdi::fill_of(*w));
}

void v_bar(short handle, short pxy[]) {
  Ws *w = vdi::get(handle);
  if (!w || !pxy) return;
  Box r = vdi::corners(pxy);
  Box b = vdi::meet(r, vdi::area_of(*w));
  if (vdi::empty(b)) return;
  vdi::fill_box(b, vdi::fill_of(*w));
  if (w->perimeter) vdi::perimeter_box(*w, r);
}

// Filled with the even-odd rule on the pixel rows: an edge counts on the rows
// from its upper end to just above its lower end, and each pair of crossings
// is filled inclusive; the perimeter, when on, is the closed outline. More
// than kMaxVertices points draw nothing.
void v_fillarea(short handle, short count, short pxy[]) {
  Ws *w = vdi::get(handle);
  if (!w || !pxy || count < 2 || count > vdi::kMaxVertices) return;
  Box a = vdi::area_of(*w);
  if (vdi::empty(a)) return;
  int ymin = pxy[1], ymax = pxy[1];
  for (int i = 1; i < count; ++i) ymin = std::min<int>(ymin, pxy[2 * i + 1]), ymax = std::max<int>(ymax, pxy[2 * i + 1]);
  vdi::Fill f = vdi::fill_of(*w);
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
  Edge edges[vdi::kMaxVertices];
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
  int xs[vdi::kMaxVertices];
  int xlo = a.x1 + 1, xhi = a.x0 - 1;
  const host::Framebuffer &fb = vdi::target();
  uint8_t *const pixels = fb.pixels;
  const size_t stride = static_cast<size_t>(fb.width);
  for (int y = ytop; y <= ylow; ++y) {
    // The crossings' pairs, each filled inclusive.
    auto span = [&](int from, int to) {
      const int x0 = std::max(from, a.x0), x1 = std::min(to, a.x1);
      if (x0 > x1) return;
      if (solid) vdi::pen_span(pixels + static_cast<size_t>(y) * stride + x0, x1 - x0 + 1, f.pen);
      else vdi::fill_rows(y, y, x0, x1, f);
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
  if (xlo <= xhi) vdi::damage_box({xlo, std::max(ymin, a.y0), xhi, std::min(ymax, a.y1)});
  if (w->perimeter) {
    short closed[2 * (vdi::kMaxVertices + 1)];
    std::memcpy(closed, pxy, static_cast<size_t>(count) * 2 * sizeof(short));
    closed[2 * count] = pxy[0];
    closed[2 * count + 1] = pxy[1];
    Ws solid = *w;
    solid.line_type = SOLID;
    vdi::polyline(solid, count + 1, closed, w->fill_color);
  }
}

}  // extern "C"
