// The VDI's raster copies: vro_cpyfm between the screen and memory rasters
// of every depth in the sixteen logic operations, and vrt_cpyfm of one-plane
// rasters in the four writing modes.
//
// A copy is cut to its source raster and to the box it may write (a memory
// raster whole, the screen within the workstation's drawing area) before a
// pixel moves. One-plane copies onto the screen, the pieces and board rows
// of every redraw, take the fast paths: a copy tier's kernels where the
// processor has them (copy_tiers.h), else the 16-pixel code below, which
// is also what the browser and other processors run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/machine/copy_tiers.h"
#include "host/machine/lower.h"
#include "host/machine/vdi_inner.h"
#include "host/machine/vdi_pixels.h"
#include "platform/gem.h"
#include "platform/gemx.h"

namespace host::vdi {
namespace {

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


// n (1 to 16) pixels of a one-plane row from pixel x on, pixel x in bit 15
// and the bits past n clear; reads only the words the pixels lie in.
unsigned bits_upto16(const uint16_t *row, int x, int n) {
  const int k = x >> 4, o = x & 15;
  unsigned v = static_cast<unsigned>(row[k]) << o;
  if (o + n > 16) v |= row[k + 1] >> (16 - o);
  return v & (0xFFFF0000u >> n) & 0xFFFF;
}


// A wide replace-mode copy: the 256 patterns of eight pixels in the two
// pens, made once for the copy, then two look-ups and a store of sixteen
// pixels; a ragged end is the row's last 16 once more (a pixel's value
// depends on its bit alone).
void replace_by_table(uint8_t *d, size_t stride, const uint16_t *row, int wdwidth, int x, int w, int h,
                      uint8_t fg, uint8_t bg) {
  uint64_t t[256];
  constexpr uint64_t kBytes = 0x0101010101010101;
  const uint64_t f = fg * kBytes, b = bg * kBytes;
  for (int v = 0; v < 256; ++v) t[v] = (kSpread[v] & f) | (~kSpread[v] & b);
  auto put16 = [&](uint8_t *p, unsigned bits) {
    const Words2 v = {t[bits >> 8 & 0xFF], t[bits & 0xFF]};
    std::memcpy(p, &v, 16);
  };
  const int whole = w & ~15;
  for (int r = 0; r < h; ++r, d += stride, row += wdwidth) {
    int i = 0;
    if ((x & 15) == 0)
      for (const uint16_t *at = row + (x >> 4); i < whole; i += 16, ++at) put16(d + i, *at);
    else
      for (; i < whole; i += 16) put16(d + i, bits_upto16(row, x + i, 16));
    if (i < w) put16(d + w - 16, bits_upto16(row, x + w - 16, 16));
  }
}

// vrt_cpyfm onto the screen in one writing mode, 16 pixels at a time, where
// the copy tier in use has no kernel for the copy (copy_tiers.h); a wide
// replace-mode copy of many rows is replace_by_table's. The modes other
// than XOR make a pixel's new value from its old one and its bit alone, so
// a ragged end is one more 16 that overlaps the last whole one: read and
// made before the row's other stores (a read of bytes just stored stalls
// the processor), stored last. A span
// under 16 is one 16 whose bits beyond the span are clear and whose bytes
// beyond it keep their values, when the screen's row has room for it; XOR's
// ragged end, and a short span at the screen's right edge, go through merge.
template <int Mode>
void expand(const Framebuffer &fb, const Surface &src, const Copy &c, uint8_t fg, uint8_t bg) {
  const auto [sx, sy, dx, dy, w, h] = c;
  const size_t stride = static_cast<size_t>(fb.width);
  uint8_t *drow = fb.pixels + static_cast<size_t>(dy) * stride + dx;
  const uint16_t *srow = src.words + static_cast<size_t>(sy) * src.wdwidth;
  const bool short16 = w < 16 && dx + 16 <= fb.width;
  if constexpr (Mode == MD_REPLACE || Mode == MD_TRANS) {
    constexpr int m = Mode == MD_TRANS;
    const CopyTier &tier = copy_tier();
    const CopyKernel k = short16 ? tier.narrow[m] : w >= 32 ? tier.wide[m] : nullptr;
    if (k) {
      k(drow, stride, srow, src.wdwidth, sx, w, h, fg, bg);
      return;
    }
  }
  if constexpr (Mode == MD_REPLACE) {
    if (w >= 64 && static_cast<long>(w) * h >= 4096) {
      replace_by_table(drow, stride, srow, src.wdwidth, sx, w, h, fg, bg);
      return;
    }
  }
  const uint8_t top = top_pen(fb);
  const Pens16 pens(fg, bg, top);
  const bool ragged = Mode != MD_XOR && w > 16 && (w & 15);
  const Bytes16 inside = mask16(0xFFFFu << (16 - (w & 15)));  // the first w & 15 bytes
  const int whole = w & ~15;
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

}  // namespace

// Writes the box b of the target bitmap's pixels through to its raster.
void write_through(const Bitmap &m, const Box &b) {
  const Surface r = raster_of(m);
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) r.put(x, y, target_value(m.fb.pixels[static_cast<size_t>(y) * m.fb.width + x]));
}

}  // namespace host::vdi

using host::vdi::Ws;
namespace vdi = host::vdi;

extern "C" {

// A board's redraw makes some 180 of these calls, most of them a piece of 14
// x 20 pixels whose rows cost less than the call's own set-up: the helpers
// (the workstation, the rasters, the cut, the mode's code) are inlined into it.
__attribute__((flatten)) void vrt_cpyfm(short handle, short mode, short pxy[], MFDB *src, MFDB *dst,
                                        short colours[]) {
  Ws *w = vdi::get(handle);
  vdi::Surface sv, dv;
  if (!w || !pxy || !src || !src->fd_addr || !colours || src->fd_nplanes != 1 ||
      !vdi::surface_of(src, &sv))
    return;
  if (!dst || !dst->fd_addr) {
    vdi::to_screen(*w, mode, pxy, sv, colours);
    return;
  }
  vdi::Copy c;
  if (!vdi::surface_of(dst, &dv) || !vdi::copy_of(pxy, sv, vdi::writable(*w, dv), &c)) return;
  const auto [sx, sy, dx, dy, ww, hh] = c;
  const uint8_t fg = static_cast<uint8_t>(vdi::pen_ok(colours[0]));
  const uint8_t bg = static_cast<uint8_t>(vdi::pen_ok(colours[1]));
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
  Ws *w = vdi::get(handle);
  vdi::Surface sv, dv;
  if (!w || !pxy || !vdi::surface_of(src, &sv) || !vdi::surface_of(dst, &dv) ||
      sv.planes != dv.planes)
    return;
  vdi::Copy c;
  if (!vdi::copy_of(pxy, sv, vdi::writable(*w, dv), &c)) return;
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
      dv.put(dx + i, dy + r, static_cast<uint8_t>(vdi::logic(mode, sv.get(sx + i, sy + r), d) & all));
    }
  }
  if (!dv.words) vdi::damage_box({dx, dy, dx + ww - 1, dy + hh - 1});
}

}  // extern "C"
