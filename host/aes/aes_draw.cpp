// The AES's drawing primitives: every frame, gadget, object and the desktop
// are drawn through these on the AES's own virtual workstation, opened at
// registration over the screen workstation, so that the program's
// attributes are never disturbed. The clip rectangle set last holds for
// every call until the next one. Screen areas that the AES saves and puts
// back (menu boxes, the palette, alerts) are raw copies of the framebuffer.
#include <algorithm>
#include <cstring>

#include "host/aes/aes.h"

namespace host {
namespace {

short vh = 0;  // 0 while not registered

void corners(const GRECT &r, short pxy[4]) {
  pxy[0] = r.g_x;
  pxy[1] = r.g_y;
  pxy[2] = static_cast<short>(r.g_x + r.g_w - 1);
  pxy[3] = static_cast<short>(r.g_y + r.g_h - 1);
}

}  // namespace

short aes_vdi() { return vh; }

namespace aes {

void draw_open(short physical) {
  short work_in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
  short work_out[57] = {};
  short h = physical;
  v_opnvwk(work_in, &h, work_out);
  vh = h > 0 ? h : 0;
  if (vh) {
    short hor, vert;
    vst_alignment(vh, 0, 5, &hor, &vert);  // text positioned by its top-left corner
    vsf_perimeter(vh, 0);
    vsl_type(vh, SOLID);
    vsl_width(vh, 1);
  }
}

void draw_close() {
  if (vh) v_clsvwk(vh);
  vh = 0;
}

void clip(const GRECT &r) {
  if (!vh) return;
  short pxy[4];
  corners(r, pxy);
  vs_clip(vh, 1, pxy);
}

void fill(const GRECT &r, int colour, int interior, int style, int mode) {
  if (!vh || r.g_w <= 0 || r.g_h <= 0) return;
  short pxy[4];
  corners(r, pxy);
  vswr_mode(vh, static_cast<short>(mode));
  vsf_interior(vh, static_cast<short>(interior));
  vsf_style(vh, static_cast<short>(style));
  vsf_color(vh, static_cast<short>(colour));
  vr_recfl(vh, pxy);
}

void fill_white(const GRECT &r) { fill(r, G_WHITE, FIS_SOLID, 1, MD_REPLACE); }

void hline(int x0, int x1, int y, int colour) {
  if (!vh) return;
  short pxy[4] = {static_cast<short>(x0), static_cast<short>(y), static_cast<short>(x1),
                  static_cast<short>(y)};
  vswr_mode(vh, MD_REPLACE);
  vsl_color(vh, static_cast<short>(colour));
  v_pline(vh, 2, pxy);
}

void vline(int x, int y0, int y1, int colour) {
  if (!vh) return;
  short pxy[4] = {static_cast<short>(x), static_cast<short>(y0), static_cast<short>(x),
                  static_cast<short>(y1)};
  vswr_mode(vh, MD_REPLACE);
  vsl_color(vh, static_cast<short>(colour));
  v_pline(vh, 2, pxy);
}

void frame(const GRECT &r, int colour, int thickness) {
  int n = thickness < 0 ? -thickness : thickness;
  for (int i = 0; i < n; ++i) {
    int d = thickness > 0 ? i : -(i + 1);
    int x0 = r.g_x + d, y0 = r.g_y + d;
    int x1 = r.g_x + r.g_w - 1 - d, y1 = r.g_y + r.g_h - 1 - d;
    if (x1 < x0 || y1 < y0) break;
    hline(x0, x1, y0, colour);
    hline(x0, x1, y1, colour);
    vline(x0, y0, y1, colour);
    vline(x1, y0, y1, colour);
  }
}

void triangle(const short pxy[6], int colour) {
  if (!vh) return;
  short p[8];
  std::copy(pxy, pxy + 6, p);
  vswr_mode(vh, MD_REPLACE);
  vsf_interior(vh, FIS_SOLID);
  vsf_color(vh, static_cast<short>(colour));
  v_fillarea(vh, 3, p);
  p[6] = pxy[0];
  p[7] = pxy[1];
  vsl_color(vh, static_cast<short>(colour));
  v_pline(vh, 4, p);
}

void xor_box(const GRECT &r) {
  if (!vh || r.g_w <= 0 || r.g_h <= 0) return;
  short x0 = r.g_x, y0 = r.g_y;
  short x1 = static_cast<short>(r.g_x + r.g_w - 1), y1 = static_cast<short>(r.g_y + r.g_h - 1);
  vswr_mode(vh, MD_XOR);
  vsl_color(vh, G_BLACK);
  // Four lines that do not share their corners, so that XOR leaves none out.
  short top[4] = {x0, y0, x1, y0}, bottom[4] = {x0, y1, x1, y1};
  v_pline(vh, 2, top);
  if (y1 > y0) v_pline(vh, 2, bottom);
  if (y1 - y0 > 1) {
    short left[4] = {x0, static_cast<short>(y0 + 1), x0, static_cast<short>(y1 - 1)};
    short right[4] = {x1, static_cast<short>(y0 + 1), x1, static_cast<short>(y1 - 1)};
    v_pline(vh, 2, left);
    if (x1 > x0) v_pline(vh, 2, right);
  }
}

void text(int x, int y, const char *s, int n, int colour, int mode) {
  if (!vh || !s) return;
  char buf[256];
  size_t len = std::strlen(s);
  if (n >= 0 && static_cast<size_t>(n) < len) len = static_cast<size_t>(n);
  len = std::min(len, sizeof buf - 1);
  std::memcpy(buf, s, len);
  buf[len] = 0;
  vswr_mode(vh, static_cast<short>(mode));
  vst_color(vh, static_cast<short>(colour));
  v_gtext(vh, static_cast<short>(x), static_cast<short>(y), buf);
}

int text_width(const char *s) {
  return s ? static_cast<int>(std::strlen(s)) * font_width() : 0;
}

void invert(const GRECT &r) { fill(r, G_BLACK, FIS_SOLID, 1, MD_XOR); }

void save_pixels(const GRECT &r, uint8_t *buffer) {
  if (r.g_w <= 0 || r.g_h <= 0) return;  // nothing to copy, and perhaps no buffer
  const Framebuffer &fb = framebuffer();
  for (int row = 0; row < r.g_h; ++row)
    std::memcpy(buffer + static_cast<size_t>(row) * r.g_w,
                fb.pixels + static_cast<size_t>(r.g_y + row) * fb.width + r.g_x,
                static_cast<size_t>(r.g_w));
}

void restore_pixels(const GRECT &r, const uint8_t *buffer) {
  if (r.g_w <= 0 || r.g_h <= 0) return;
  Framebuffer &fb = framebuffer();
  for (int row = 0; row < r.g_h; ++row)
    std::memcpy(fb.pixels + static_cast<size_t>(r.g_y + row) * fb.width + r.g_x,
                buffer + static_cast<size_t>(row) * r.g_w, static_cast<size_t>(r.g_w));
  damage(r.g_x, r.g_y, r.g_w, r.g_h);
}

bool intersect(const GRECT &a, GRECT *b) {
  int x0 = std::max<int>(a.g_x, b->g_x), y0 = std::max<int>(a.g_y, b->g_y);
  int x1 = std::min<int>(a.g_x + a.g_w, b->g_x + b->g_w);
  int y1 = std::min<int>(a.g_y + a.g_h, b->g_y + b->g_h);
  b->g_x = static_cast<short>(x0);
  b->g_y = static_cast<short>(y0);
  b->g_w = static_cast<short>(std::max(0, x1 - x0));
  b->g_h = static_cast<short>(std::max(0, y1 - y0));
  return x1 > x0 && y1 > y0;
}

GRECT unite(const GRECT &a, const GRECT &b) {
  if (a.g_w <= 0 || a.g_h <= 0) return b;
  if (b.g_w <= 0 || b.g_h <= 0) return a;
  int x0 = std::min(a.g_x, b.g_x), y0 = std::min(a.g_y, b.g_y);
  int x1 = std::max(a.g_x + a.g_w, b.g_x + b.g_w), y1 = std::max(a.g_y + a.g_h, b.g_y + b.g_h);
  return {static_cast<short>(x0), static_cast<short>(y0), static_cast<short>(x1 - x0),
          static_cast<short>(y1 - y0)};
}

GRECT sane(const GRECT &r, int min_size) {
  auto c = [](short v, int lo) { return static_cast<short>(std::clamp<int>(v, lo, kLimit)); };
  return {c(r.g_x, -kLimit), c(r.g_y, -kLimit), c(r.g_w, min_size), c(r.g_h, min_size)};
}

int subtract(const GRECT &r, const GRECT &cut, GRECT *out) {
  GRECT c = cut;
  if (!intersect(r, &c)) {
    out[0] = r;
    return 1;
  }
  int n = 0;
  int rx1 = r.g_x + r.g_w, ry1 = r.g_y + r.g_h;
  int cx1 = c.g_x + c.g_w, cy1 = c.g_y + c.g_h;
  if (c.g_y > r.g_y)  // band above the cut
    out[n++] = {r.g_x, r.g_y, r.g_w, static_cast<short>(c.g_y - r.g_y)};
  if (c.g_x > r.g_x)  // left of the cut
    out[n++] = {r.g_x, c.g_y, static_cast<short>(c.g_x - r.g_x), c.g_h};
  if (cx1 < rx1)  // right of the cut
    out[n++] = {static_cast<short>(cx1), c.g_y, static_cast<short>(rx1 - cx1), c.g_h};
  if (cy1 < ry1)  // band below the cut
    out[n++] = {r.g_x, static_cast<short>(cy1), r.g_w, static_cast<short>(ry1 - cy1)};
  return n;
}

}  // namespace aes
}  // namespace host
