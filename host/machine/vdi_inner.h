// The VDI's inside, shared by its sources: the workstations, the target a
// call draws into, boxes, pens and what a call marks as changed.
//
// vdi.cpp owns the workstations and the target; every other source of the
// VDI (fills, lines, text, raster copies) reaches them only through the
// functions below. A call sets the workstation it draws on as the target
// (get), so the drawing code reads and writes target(), and only a call on a
// screen workstation marks damage (damage_box). Boxes are inclusive.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/machine/lower.h"
#include "platform/gem.h"

namespace host::vdi {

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

// The open workstation handle, made the target of the drawing code; null
// for a bad handle or while there is no screen.
Ws *get(short handle);

// What the current call draws into: the screen or its workstation's bitmap.
Framebuffer &target();

// What a call changed: damage on the screen, written through to the raster
// on a bitmap; either cut to the target.
void damage_box(const Box &b);

// Writes the box b of bitmap m's pixels through to its raster (vdi_raster.cpp).
void write_through(const Bitmap &m, const Box &b);

// A polyline of count points in pen color, cut to w's drawing area, and the
// outline of a box in w's fill colour, each pixel once (vdi_line.cpp).
void polyline(const Ws &w, int count, const short *pxy, int color);
void perimeter_box(const Ws &w, const Box &b);

inline int pen_ok(int pen, const Framebuffer &fb) { return pen >= 0 && pen < fb.pens ? pen : G_BLACK; }
inline int pen_ok(int pen) { return pen_ok(pen, target()); }

// The area a call on w may touch: the target, cut to the clip rectangle
// when clipping is on.
inline Box area_of(const Ws &w, const Framebuffer &fb) {
  Box b{0, 0, fb.width - 1, fb.height - 1};
  if (w.clip_on) {
    b.x0 = std::max(b.x0, w.clip.x0);
    b.y0 = std::max(b.y0, w.clip.y0);
    b.x1 = std::min(b.x1, w.clip.x1);
    b.y1 = std::min(b.y1, w.clip.y1);
  }
  return b;
}

inline Box area_of(const Ws &w) { return area_of(w, target()); }

inline Box corners(const short pxy[4]) {
  return {std::min(pxy[0], pxy[2]), std::min(pxy[1], pxy[3]), std::max(pxy[0], pxy[2]),
          std::max(pxy[1], pxy[3])};
}

inline Box meet(Box a, const Box &b) {
  a.x0 = std::max(a.x0, b.x0);
  a.y0 = std::max(a.y0, b.y0);
  a.x1 = std::min(a.x1, b.x1);
  a.y1 = std::min(a.y1, b.y1);
  return a;
}

inline bool empty(const Box &b) { return b.x1 < b.x0 || b.y1 < b.y0; }

// A pen as a pixel value of the target and back: a bitmap of one plane
// holds pens 0 and 1 as the values 0 and 1, any other as the screen does.
inline uint8_t target_value(int pen) {
  return target().planes == 1 ? static_cast<uint8_t>(pen & 1) : pen_to_value(pen);
}
inline int target_pen(uint8_t value) { return target().planes == 1 ? value & 1 : value_to_pen(value); }

inline uint8_t *row_of(int y) {
  const Framebuffer &fb = target();
  return fb.pixels + static_cast<size_t>(y) * fb.width;
}

// The number of pens plus one, for inversion.
inline uint8_t top_pen(const Framebuffer &fb) { return static_cast<uint8_t>(fb.pens + 1); }
inline uint8_t top_pen() { return top_pen(target()); }


// n (1 or more) pixels of pen from p on. The short spans of filled shapes
// are two overlapping stores of a word; a call of memset costs more.
inline void pen_span(uint8_t *p, int n, uint8_t pen) {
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
inline Surface raster_of(const Bitmap &m) { return {m.words, m.fb.width, m.fb.height, m.wdwidth, m.fb.planes, false}; }

}  // namespace host::vdi
