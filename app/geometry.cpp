// Where the board lies in the game window. Owns the zoom factor, the cell
// size, the window's work area and the board area below its menu bar, the
// screen corner of cell (0, 0), the scroll offsets and the slider values last
// sent. Invariants: cw = ch = 14 x zoom once a window has opened; the scroll
// offsets stay within 0 and their ranges (both ranges 0 without scrolling);
// a slider value is sent to the AES only when it differs from the last one.
// All geometry is 16-bit: each result is taken as a 16-bit signed value.
#include <algorithm>

#include "app/revazi.h"
#include "app/rsc.h"
#include "game/game.h"
#include "platform/grect.h"
#include "sprites/sprites.h"
#include "wmenu/wmenu.h"

namespace revazi {

Geometry geometry;

namespace {

// The board with its margins, and how far it can scroll in the board area.
struct Extent {
  short bw, bh;  // board and margins
  short dx, dy;  // board less board area
  short mx, my;  // scroll ranges
};

Extent extent() {
  Extent e;
  e.bw = static_cast<short>(GAME_W * geometry.cw + 2 * MARGIN * geometry.zoom);
  e.bh = static_cast<short>(GAME_H * geometry.ch + 2 * MARGIN * geometry.zoom);
  e.dx = static_cast<short>(e.bw - geometry.work.g_w);
  e.dy = static_cast<short>(e.bh - geometry.work.g_h);
  e.mx = window.scrolling ? std::max<short>(0, e.dx) : 0;
  e.my = window.scrolling ? std::max<short>(0, e.dy) : 0;
  return e;
}

// Origin along one axis: the margin in view at offset 0 when it scrolls,
// else the cells centred in the board area.
short origin(short range, short area_pos, short area_len, short cells_len, short offset) {
  if (range != 0) return static_cast<short>(area_pos + MARGIN * geometry.zoom - offset);
  return static_cast<short>(area_pos + (area_len - cells_len) / 2);
}

void set_sliders(const Extent &e) {
  short v[4];
  if (e.dx < 1) {
    v[0] = 1000;
    v[1] = 0;
  } else {
    v[0] = static_cast<short>(geometry.work.g_w * 1000 / e.bw);
    v[1] = static_cast<short>(geometry.scroll_x * 1000 / e.mx);
  }
  if (e.dy < 1) {
    v[2] = 1000;
    v[3] = 0;
  } else {
    v[2] = static_cast<short>(geometry.work.g_h * 1000 / e.bh);
    v[3] = static_cast<short>(geometry.scroll_y * 1000 / e.my);
  }
  static const short field[4] = {WF_HSLSIZE, WF_HSLIDE, WF_VSLSIZE, WF_VSLIDE};
  for (int i = 0; i < 4; i++) {
    if (v[i] != geometry.slider_last[i])
      mt_wind_set(window.win, field[i], v[i], 0, 0, 0, aes_global);
    geometry.slider_last[i] = v[i];
  }
}

// New scroll offsets; the board area is redrawn when they moved.
void scroll_and_redraw(short x, short y) {
  const short ox = geometry.scroll_x, oy = geometry.scroll_y;
  geometry.scroll_x = x;
  geometry.scroll_y = y;
  place_board();
  if ((geometry.scroll_x != ox || geometry.scroll_y != oy) && window.win >= 0)
    redraw(&geometry.work);
}

// The new offset along one axis that keeps the player's cell and one cell
// around it in the board area, centring it when it is not.
short follow(short offset, short cell, unsigned short size, short origin_pos, short area_pos,
             short area_len) {
  const short s = static_cast<short>(cell * size + origin_pos);
  if (s - size < area_pos || s + 2 * size > area_pos + area_len)
    return static_cast<short>(cell * size + size / 2 + 6 * geometry.zoom - area_len / 2);
  return offset;
}

}  // namespace

void geometry_refresh() {
  mt_wind_get_grect(window.win, WF_WORKXYWH, &geometry.wwork, aes_global);
  if (window.iconified)
    geometry.work = geometry.wwork;
  else
    wmenu_work(shell.wm, &geometry.work);
  geometry.cw = geometry.ch = static_cast<unsigned short>(CELL * geometry.zoom);
  sprite_zoom(static_cast<short>(geometry.zoom));
}

void place_board() {
  const Extent e = extent();
  if (geometry.scroll_x > e.mx) geometry.scroll_x = e.mx;
  if (geometry.scroll_y > e.my) geometry.scroll_y = e.my;
  if (geometry.scroll_x < 0) geometry.scroll_x = 0;
  if (geometry.scroll_y < 0) geometry.scroll_y = 0;
  geometry.gx = origin(e.mx, geometry.work.g_x, geometry.work.g_w,
                       static_cast<short>(GAME_W * geometry.cw), geometry.scroll_x);
  geometry.gy = origin(e.my, geometry.work.g_y, geometry.work.g_h,
                       static_cast<short>(GAME_H * geometry.ch), geometry.scroll_y);
  if (geometry.zoom >= 2) {
    geometry.gx = static_cast<short>(geometry.gx & ~1);
    geometry.gy = static_cast<short>(geometry.gy & ~1);
  }
  if (window.scrolling == 0 || window.win < 0) return;
  set_sliders(e);
}

void show_player() {
  if (window.win < 0 || window.iconified) return;
  const short px = static_cast<short>(game_player_x());
  const short py = static_cast<short>(game_player_y());
  short nx = geometry.scroll_x, ny = geometry.scroll_y;
  if (window.scrolling) {
    const Extent e = extent();
    if (e.dx >= 1)
      nx = follow(nx, px, geometry.cw, geometry.gx, geometry.work.g_x, geometry.work.g_w);
    if (e.dy >= 1)
      ny = follow(ny, py, geometry.ch, geometry.gy, geometry.work.g_y, geometry.work.g_h);
  }
  scroll_and_redraw(nx, ny);
}

void scroll_to(short x, short y) { scroll_and_redraw(x, y); }

void do_arrowed(short action) {
  short x = geometry.scroll_x, y = geometry.scroll_y;
  switch (action) {
    case WA_UPPAGE: y = static_cast<short>(y - geometry.work.g_h + geometry.ch); break;
    case WA_DNPAGE: y = static_cast<short>(y + geometry.work.g_h - geometry.ch); break;
    case WA_UPLINE: y = static_cast<short>(y - geometry.ch); break;
    case WA_DNLINE: y = static_cast<short>(y + geometry.ch); break;
    case WA_LFPAGE: x = static_cast<short>(x - geometry.work.g_w + geometry.cw); break;
    case WA_RTPAGE: x = static_cast<short>(x + geometry.work.g_w - geometry.cw); break;
    case WA_LFLINE: x = static_cast<short>(x - geometry.cw); break;
    case WA_RTLINE: x = static_cast<short>(x + geometry.cw); break;
    default: break;
  }
  scroll_and_redraw(x, y);
}

void update_geometry() {
  geometry_refresh();
  place_board();
}

void limit_size(GRECT *r) {
  short x, y, w, h;
  mt_wind_calc(WC_WORK, window.win_kind, r->g_x, r->g_y, r->g_w, r->g_h, &x, &y, &w, &h,
               aes_global);
  const short bar = static_cast<short>(wmenu_height(shell.wm));
  w = std::min(w, static_cast<short>(geometry.zoom * BOARD_W));
  h = std::min(h, static_cast<short>(geometry.zoom * BOARD_H + bar));
  if (w <= 111) w = 112;
  if (h < bar + 56) h = static_cast<short>(bar + 56);
  mt_wind_calc(WC_BORDER, window.win_kind, x, y, w, h, &r->g_x, &r->g_y, &r->g_w, &r->g_h,
               aes_global);
}

void set_size(GRECT *r) {
  mt_wind_set_grect(window.win, WF_CURRXYWH, r, aes_global);
  geometry_refresh();
  place_board();
  show_player();
  redraw(&geometry.wwork);
}

void toggle_zoom() {
  if (window.win >= 0 && window.iconified) return;
  geometry.zoom = geometry.zoom == 1 ? 2 : 1;
  set_state(wmenu_tree(shell.wm), MENU_ZOOM, OS_CHECKED, geometry.zoom == 2);
  build_grid_pat();
  vsf_udpat(shell.vh, drawing.grid_pat, 1);
  save_inf();
  if (window.win < 0) return;
  geometry.scroll_x = geometry.scroll_y = 0;
  reopen_window();
}

void do_slid(short message, short value) {
  const Extent e = extent();
  if (message == WM_HSLID)
    scroll_to(static_cast<short>(value * e.mx / 1000), geometry.scroll_y);
  else
    scroll_to(geometry.scroll_x, static_cast<short>(value * e.my / 1000));
}

bool cell_at(short x, short y, int *column, int *row) {
  const GRECT cells{geometry.gx, geometry.gy, static_cast<short>(GAME_W * geometry.cw),
                    static_cast<short>(GAME_H * geometry.ch)};
  if (!grect_contains(cells, x, y) || !grect_contains(geometry.work, x, y)) return false;
  *column = (x - geometry.gx) / geometry.cw;
  *row = (y - geometry.gy) / geometry.ch;
  return true;
}

void forget_sliders() {
  for (short &v : geometry.slider_last) v = -1;
}

}  // namespace revazi
