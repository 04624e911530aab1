// Window frames: where each gadget of a kind lies, which gadget a point is
// on, the work area of an outer rectangle and back (mt_wind_calc), and the
// drawing of a frame in the classic style.
//
// Every gadget is a square box of gadget() pixels with a one-pixel black
// frame; neighbouring boxes share their frame lines, and so do the boxes and
// the window's outer line. The title bar (name, closer, fuller, iconifier,
// mover) and the information line stack at the top; the arrows and the
// vertical slider form a column at the right, the horizontal ones a row at
// the bottom; the sizer sits in the corner of the two (and makes the column
// by itself when the window has no horizontal gadgets). Where a kind has no
// gadget on a side, the work area ends one pixel inside the outer line.
#include <algorithm>
#include <cstring>

#include "host/aes/aes.h"

namespace host {
namespace aes {
namespace {

constexpr short kTitleKinds = NAME | CLOSER | FULLER | MOVER | SMALLER;
constexpr short kVertKinds = UPARROW | DNARROW | VSLIDE;
constexpr short kHorzKinds = LFARROW | RTARROW | HSLIDE;

struct Sides {
  int top, right, bottom;
};

bool has_h(short kind) { return kind & kHorzKinds; }
bool has_v(short kind) { return (kind & kVertKinds) || ((kind & SIZER) && !has_h(kind)); }

Sides sides(short kind) {
  int g = gadget();
  Sides s{1, has_v(kind) ? g : 1, has_h(kind) ? g : 1};
  bool title = kind & kTitleKinds;
  if (title) s.top = g;
  if (kind & INFO) s.top = title ? 2 * g - 1 : g;
  return s;
}

GRECT box(int x, int y, int w, int h) {
  return {static_cast<short>(x), static_cast<short>(y), static_cast<short>(w),
          static_cast<short>(h)};
}

// The slider inside a track: its length from size, its place from pos,
// both in thousandths; size -1 gives the small default.
void place_slider(int t0, int len, int g, short size, short pos, int *s0, int *slen) {
  int min = std::min(g, len);
  int l = size < 0 ? min : len * std::clamp<int>(size, 0, 1000) / 1000;
  l = std::clamp(l, min, len);
  *slen = l;
  *s0 = t0 + (len - l) * std::clamp<int>(pos, 0, 1000) / 1000;
}

bool mono() { return framebuffer().pens < 16; }

// A gadget box: white with its black frame.
void gadget_box(const GRECT &r) {
  if (r.g_w <= 0) return;
  fill_white(r);
  frame(r, G_BLACK, 1);
}

void arrow(const GRECT &r, int dx, int dy) {
  gadget_box(r);
  int cx = r.g_x + r.g_w / 2, cy = r.g_y + r.g_h / 2;
  int a = std::max(2, r.g_w / 4);
  short p[6];
  if (dy) {
    p[0] = static_cast<short>(cx);
    p[1] = static_cast<short>(cy + dy * a);
    p[2] = static_cast<short>(cx - a);
    p[3] = static_cast<short>(cy - dy * a);
    p[4] = static_cast<short>(cx + a);
    p[5] = static_cast<short>(cy - dy * a);
  } else {
    p[0] = static_cast<short>(cx + dx * a);
    p[1] = static_cast<short>(cy);
    p[2] = static_cast<short>(cx - dx * a);
    p[3] = static_cast<short>(cy - a);
    p[4] = static_cast<short>(cx - dx * a);
    p[5] = static_cast<short>(cy + a);
  }
  triangle(p, G_BLACK);
}

void track(const GRECT &r) {
  if (r.g_w <= 0 || r.g_h <= 0) return;
  if (mono())
    fill(r, G_BLACK, FIS_PATTERN, 4, MD_REPLACE);
  else
    fill(r, G_LWHITE, FIS_SOLID, 1, MD_REPLACE);
  frame(r, G_BLACK, 1);
}

void line_text(const GRECT &r, const char *s, bool centred, bool pattern) {
  int fw = font_width(), fh = font_height();
  if (pattern) {  // the top window's name bar: horizontal lines around the name
    fill_white(r);
    for (int y = r.g_y + 2; y < r.g_y + r.g_h - 2; y += 2) hline(r.g_x + 2, r.g_x + r.g_w - 3, y, G_BLACK);
  } else {
    fill_white(r);
  }
  frame(r, G_BLACK, 1);
  if (!s) return;
  int room = (r.g_w - 2 * fw) / fw;
  int n = std::min<int>(static_cast<int>(std::strlen(s)), std::max(0, room));
  if (n <= 0) return;
  int w = n * fw;
  int x = centred ? r.g_x + (r.g_w - w) / 2 : r.g_x + fw;
  int y = r.g_y + (r.g_h - fh) / 2;
  if (pattern) fill_white(box(x - fw / 2, r.g_y + 1, w + fw, r.g_h - 2));
  text(x, y, s, n, G_BLACK, MD_TRANS);
}

}  // namespace

GRECT work_of(short kind, const GRECT &o) {
  Sides s = sides(kind);
  return box(o.g_x + 1, o.g_y + s.top, o.g_w - 1 - s.right, o.g_h - s.top - s.bottom);
}

GRECT outer_of(short kind, const GRECT &w) {
  Sides s = sides(kind);
  return box(w.g_x - 1, w.g_y - s.top, w.g_w + 1 + s.right, w.g_h + s.top + s.bottom);
}

Layout layout(const View &v) {
  Layout l{};
  int g = gadget();
  short k = v.kind;
  const GRECT &o = v.curr;
  l.kind = k;
  l.outer = o;
  l.work = work_of(k, o);
  int X = o.g_x, Y = o.g_y, W = o.g_w, H = o.g_h;
  if (k & kTitleKinds) {
    l.title = box(X, Y, W, g);
    int left = X, right = X + W;  // the mover between the gadgets, shared lines included
    if (k & CLOSER) {
      l.closer = box(X, Y, g, g);
      left = X + g - 1;
    }
    if (k & FULLER) {
      l.fuller = box(right - g, Y, g, g);
      right -= g - 1;
    }
    if (k & SMALLER) {
      l.iconifier = box(right - g, Y, g, g);
      right -= g - 1;
    }
    l.mover = box(left, Y, right - left, g);
  }
  if (k & INFO) l.info = box(X, (k & kTitleKinds) ? Y + g - 1 : Y, W, g);
  Sides s = sides(k);
  bool corner = (has_v(k) && has_h(k)) || (k & SIZER);
  if (corner) l.sizer = box(X + W - g, Y + H - g, g, g);
  if (has_v(k)) {
    int x = X + W - g;
    int y0 = Y + s.top - 1, y1 = corner ? Y + H - g : Y + H - 1;  // inclusive, shared lines
    if (k & UPARROW) {
      l.up = box(x, y0, g, g);
      y0 += g - 1;
    }
    if (k & DNARROW) {
      l.down = box(x, y1 - g + 1, g, g);
      y1 -= g - 1;
    }
    if (y1 > y0) {
      l.vtrack = box(x, y0, g, y1 - y0 + 1);
      if (k & VSLIDE) {
        int s0, sl;
        place_slider(y0, y1 - y0 + 1, g, v.vslsize, v.vslide, &s0, &sl);
        l.vslider = box(x, s0, g, sl);
      }
    }
  }
  if (has_h(k)) {
    int y = Y + H - g;
    int x0 = X, x1 = corner ? X + W - g : X + W - 1;
    if (k & LFARROW) {
      l.left = box(x0, y, g, g);
      x0 += g - 1;
    }
    if (k & RTARROW) {
      l.right = box(x1 - g + 1, y, g, g);
      x1 -= g - 1;
    }
    if (x1 > x0) {
      l.htrack = box(x0, y, x1 - x0 + 1, g);
      if (k & HSLIDE) {
        int s0, sl;
        place_slider(x0, x1 - x0 + 1, g, v.hslsize, v.hslide, &s0, &sl);
        l.hslider = box(s0, y, sl, g);
      }
    }
  }
  return l;
}

Part hit(const Layout &l, int x, int y) {
  if (!grect_contains(l.outer, x, y)) return P_NONE;
  short k = l.kind;
  if (grect_contains(l.closer, x, y)) return P_CLOSER;
  if (grect_contains(l.fuller, x, y)) return P_FULLER;
  if (grect_contains(l.iconifier, x, y)) return P_ICONIFIER;
  if (grect_contains(l.mover, x, y)) return (k & MOVER) ? P_MOVER : P_BORDER;
  if (grect_contains(l.info, x, y)) return P_INFO;
  if (grect_contains(l.sizer, x, y)) return (k & SIZER) ? P_SIZER : P_BORDER;
  if (grect_contains(l.up, x, y)) return P_UP;
  if (grect_contains(l.down, x, y)) return P_DOWN;
  if ((k & VSLIDE) && grect_contains(l.vtrack, x, y)) {
    if (grect_contains(l.vslider, x, y)) return P_VSLIDER;
    return y < l.vslider.g_y ? P_VPAGEUP : P_VPAGEDN;
  }
  if (grect_contains(l.left, x, y)) return P_LEFT;
  if (grect_contains(l.right, x, y)) return P_RIGHT;
  if ((k & HSLIDE) && grect_contains(l.htrack, x, y)) {
    if (grect_contains(l.hslider, x, y)) return P_HSLIDER;
    return x < l.hslider.g_x ? P_HPAGELF : P_HPAGERT;
  }
  if (grect_contains(l.work, x, y)) return P_WORK;
  return P_BORDER;
}

void draw_frame(const View &v, const GRECT &c) {
  if (c.g_w <= 0 || c.g_h <= 0) return;
  clip(c);
  Layout l = layout(v);
  // The outer line, where no gadget box lies over it.
  frame(l.outer, G_BLACK, 1);
  if (l.title.g_w > 0) {
    line_text(l.mover, v.name, true, v.top && (v.kind & MOVER));
    if (l.closer.g_w > 0) {
      gadget_box(l.closer);
      GRECT r = l.closer;
      int m = r.g_w / 4;
      int x0 = r.g_x + m, y0 = r.g_y + m, x1 = r.g_x + r.g_w - 1 - m, y1 = r.g_y + r.g_h - 1 - m;
      short d1[4] = {static_cast<short>(x0), static_cast<short>(y0), static_cast<short>(x1),
                     static_cast<short>(y1)};
      short d2[4] = {static_cast<short>(x0), static_cast<short>(y1), static_cast<short>(x1),
                     static_cast<short>(y0)};
      vsl_color(aes_vdi(), G_BLACK);
      vswr_mode(aes_vdi(), MD_REPLACE);
      v_pline(aes_vdi(), 2, d1);
      v_pline(aes_vdi(), 2, d2);
    }
    if (l.fuller.g_w > 0) {
      gadget_box(l.fuller);
      GRECT r = l.fuller;
      int m = r.g_w / 4;
      frame(box(r.g_x + m, r.g_y + m, r.g_w - 2 * m, r.g_h - 2 * m), G_BLACK, 1);
      fill(box(r.g_x + m, r.g_y + m, (r.g_w - 2 * m) / 2, (r.g_h - 2 * m) / 2), G_BLACK,
           FIS_SOLID, 1, MD_REPLACE);
    }
    if (l.iconifier.g_w > 0) {
      gadget_box(l.iconifier);
      GRECT r = l.iconifier;
      int m = r.g_w / 4;
      fill(box(r.g_x + m, r.g_y + r.g_h - 1 - m - 2, r.g_w - 2 * m, 3), G_BLACK, FIS_SOLID, 1,
           MD_REPLACE);
    }
  }
  if (l.info.g_w > 0) line_text(l.info, v.info, false, false);
  if (l.vtrack.g_w > 0) {
    if (v.kind & VSLIDE) {
      track(l.vtrack);
      gadget_box(l.vslider);
    } else {
      gadget_box(l.vtrack);
    }
  }
  if (l.htrack.g_w > 0) {
    if (v.kind & HSLIDE) {
      track(l.htrack);
      gadget_box(l.hslider);
    } else {
      gadget_box(l.htrack);
    }
  }
  if (l.up.g_w > 0) arrow(l.up, 0, -1);
  if (l.down.g_w > 0) arrow(l.down, 0, 1);
  if (l.left.g_w > 0) arrow(l.left, -1, 0);
  if (l.right.g_w > 0) arrow(l.right, 1, 0);
  if (l.sizer.g_w > 0) {
    gadget_box(l.sizer);
    if (v.kind & SIZER) {
      GRECT r = l.sizer;
      int m = r.g_w / 4;
      frame(box(r.g_x + m, r.g_y + m, r.g_w - 2 * m, r.g_h - 2 * m), G_BLACK, 1);
      frame(box(r.g_x + m, r.g_y + m, (r.g_w - 2 * m) * 2 / 3, (r.g_h - 2 * m) * 2 / 3), G_BLACK, 1);
    }
  }
}

}  // namespace aes
}  // namespace host

using namespace host;

extern "C" short mt_wind_calc(short type, short kind, short in_x, short in_y, short in_w,
                              short in_h, short *out_x, short *out_y, short *out_w,
                              short *out_h, short *) {
  GRECT in = aes::sane(GRECT{in_x, in_y, in_w, in_h}, -aes::kLimit), out;
  if (type == WC_WORK)
    out = aes::work_of(kind, in);
  else if (type == WC_BORDER)
    out = aes::outer_of(kind, in);
  else
    return 0;
  if (out_x) *out_x = out.g_x;
  if (out_y) *out_y = out.g_y;
  if (out_w) *out_w = out.g_w;
  if (out_h) *out_h = out.g_h;
  return 1;
}

extern "C" short mt_wind_calc_grect(short type, short kind, const GRECT *in, GRECT *out,
                                    short *global) {
  if (!in || !out) return 0;
  return mt_wind_calc(type, kind, in->g_x, in->g_y, in->g_w, in->g_h, &out->g_x, &out->g_y,
                      &out->g_w, &out->g_h, global);
}
