// The VDI's lines: polylines in the workstation's line type, colour and
// writing mode (v_pline), and the outlines that the fills draw with them.
//
// A segment visits only its points inside the drawing area; the line type's
// position is carried across a polyline's segments, whatever the area
// leaves of them, and in XOR mode the joints are drawn once.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/machine/lower.h"
#include "host/machine/vdi_inner.h"
#include "host/machine/vdi_pixels.h"
#include "platform/gem.h"

namespace host::vdi {
namespace {

// Line types 1 to 7 (7, the user's, is solid here).
constexpr uint16_t kLineType[8] = {0xFFFF, 0xFFFF, 0xFFF0, 0xE0E0, 0xFF18, 0xFF00, 0xF198, 0xFFFF};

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

}  // namespace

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

}  // namespace host::vdi

using host::vdi::Ws;
namespace vdi = host::vdi;

extern "C" {

void v_pline(short handle, short count, short pxy[]) {
  Ws *w = vdi::get(handle);
  if (!w || !pxy || count > vdi::kMaxVertices) return;
  vdi::polyline(*w, count, pxy, w->line_color);
}

}  // extern "C"
