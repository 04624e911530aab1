// The game window and the AES messages.
//
// Owns the window handle and kind, the scrolling flag, the iconified state
// and the position at which the next window opens. open_window() sizes the
// window to the board, cut to the desktop, with sizer, fuller, arrows and
// sliders only when the board does not fit; do_message() dispatches every
// AES message that reaches the program. Messages come from other programs
// too: a window message acts only on the game window, and the colour drop
// changes a colour only after every value in it has been checked.
//
// Invariants: `win` is negative exactly when there is no game window;
// `iconified` is set only while it exists; `reopen_x` is -1 except between
// a zoom toggle and the next open.
#include "app/revazi.h"
#include "app/rsc.h"
#include "game/game.h"
#include "platform/aesfix.h"
#include "sprites/sprites.h"
#include "wmenu/wmenu.h"

namespace revazi {

Window window;

namespace {

constexpr short kind_scroll =
    FULLER | SIZER | UPARROW | DNARROW | VSLIDE | LFARROW | RTARROW | HSLIDE;

bool supports_iconify() {
  if (aes_without_agi(aes_global)) return false;
  short o1 = 0, o2 = 0, o3 = 0, o4 = 0;
  return mt_appl_getinfo(AES_WINDOW, &o1, &o2, &o3, &o4, aes_global) != 0 && (o1 & 0x80);
}

short max16(short a, short b) { return a > b ? a : b; }

void window_message(const short msg[8]) {
  GRECT r = {msg[4], msg[5], msg[6], msg[7]};
  switch (static_cast<unsigned short>(msg[0])) {
    case WM_REDRAW: redraw(&r); break;
    case WM_TOPPED: mt_wind_set(window.win, WF_TOP, window.win, 0, 0, 0, aes_global); break;
    case WM_CLOSED: session.quit = true; break;
    case WM_FULLED: do_fulled(); break;
    case WM_ARROWED: do_arrowed(msg[4]); break;
    case WM_HSLID:
    case WM_VSLID: do_slid(msg[0], msg[4]); break;
    case WM_SIZED:
      limit_size(&r);
      set_size(&r);
      break;
    case WM_MOVED:
      mt_wind_set(window.win, WF_CURRXYWH, r.g_x, r.g_y, r.g_w, r.g_h, aes_global);
      update_geometry();
      break;
    case WM_ICONIFY:
      mt_wind_set(window.win, WF_ICONIFY, r.g_x, r.g_y, r.g_w, r.g_h, aes_global);
      window.iconified = true;
      update_geometry();
      break;
    case WM_UNICONIFY:
      mt_wind_set(window.win, WF_UNICONIFY, r.g_x, r.g_y, r.g_w, r.g_h, aes_global);
      window.iconified = false;
      update_geometry();
      if (window.win >= 0) redraw(&geometry.work);
      break;
    default: break;
  }
}

}  // namespace

int open_window() {
  short h = static_cast<short>(wmenu_height(shell.wm));
  short wn = static_cast<short>(geometry.zoom * BOARD_W);
  short hn = static_cast<short>(geometry.zoom * BOARD_H + h);
  window.win_kind = NAME | CLOSER | MOVER | INFO;
  if (supports_iconify()) window.win_kind |= SMALLER;

  short x, y, wd, hd;
  mt_wind_calc(WC_WORK, window.win_kind, shell.desk.g_x, shell.desk.g_y, shell.desk.g_w,
               shell.desk.g_h, &x, &y, &wd, &hd, aes_global);
  window.scrolling = (wn > wd || hn > hd) ? 1 : 0;
  if (window.scrolling) {
    window.win_kind |= kind_scroll;
    mt_wind_calc(WC_WORK, window.win_kind, shell.desk.g_x, shell.desk.g_y, shell.desk.g_w,
                 shell.desk.g_h, &x, &y, &wd, &hd, aes_global);
    if (wn > wd) wn = wd;
    if (hn > hd) hn = hd;
  }

  window.win = mt_wind_create(window.win_kind, shell.desk.g_x, shell.desk.g_y, shell.desk.g_w,
                              shell.desk.g_h, aes_global);
  if (window.win < 0) return 0;
  wmenu_window(shell.wm, window.win);
  window.iconified = false;
  // A new window has been given neither texts nor slider values.
  forget_status_texts();
  forget_sliders();
  set_info();

  short ow, oh;
  mt_wind_calc(WC_BORDER, window.win_kind, 0, 0, wn, hn, &x, &y, &ow, &oh, aes_global);
  if (window.reopen_x < 0) {
    x = static_cast<short>(shell.desk.g_x + (shell.desk.g_w - ow) / 2);
    y = static_cast<short>(shell.desk.g_y + (shell.desk.g_h - oh) / 2);
  } else {
    x = window.reopen_x;
    y = window.reopen_y;
    if (x + ow > shell.desk.g_x + shell.desk.g_w)
      x = static_cast<short>(shell.desk.g_x + shell.desk.g_w - ow);
    if (y + oh > shell.desk.g_y + shell.desk.g_h)
      y = static_cast<short>(shell.desk.g_y + shell.desk.g_h - oh);
    window.reopen_x = window.reopen_y = -1;
  }
  x = max16(x, shell.desk.g_x);
  y = max16(y, shell.desk.g_y);
  mt_wind_open(window.win, x, y, ow, oh, aes_global);

  geometry_refresh();
  place_board();
  show_player();
  return 1;
}

void do_fulled() {
  GRECT cur, prev, full;
  mt_wind_get_grect(window.win, WF_CURRXYWH, &cur, aes_global);
  mt_wind_get_grect(window.win, WF_PREVXYWH, &prev, aes_global);
  mt_wind_get_grect(window.win, WF_FULLXYWH, &full, aes_global);
  limit_size(&full);
  if (cur.g_x == full.g_x && cur.g_y == full.g_y && cur.g_w == full.g_w && cur.g_h == full.g_h)
    set_size(&prev);
  else
    set_size(&full);
}

void reopen_window() {
  GRECT outer;
  mt_wind_get_grect(window.win, WF_CURRXYWH, &outer, aes_global);
  mt_wind_close(window.win, aes_global);
  mt_wind_delete(window.win, aes_global);
  window.win = -1;
  window.iconified = false;
  window.reopen_x = outer.g_x;
  window.reopen_y = outer.g_y;
  if (!open_window()) alert(FS_NO_WINDOW);
}

void colour_drop(short x, short y, short c) {
  if (window.win < 0 || c < 0 || window.iconified) return;
  if (shell.planes <= 8 && c >= (1 << shell.planes)) return;
  int column, row;
  if (mt_wind_find(x, y, aes_global) != window.win || !cell_at(x, y, &column, &row)) return;

  int r;
  switch (game_cell(column, row)) {
    case PIECE_ZYROK: r = 0; break;
    case PIECE_PLAYER:
    case PIECE_CAUGHT: r = 1; break;
    case PIECE_RUBBLE: r = 2; break;
    case PIECE_EMPTY: r = 3; break;
    default: return;
  }
  short old = drawing.col[r];
  if (old == c) return;

  short *u = drawing.user_col[shell.planes];
  for (int k = 0; k < 4; ++k) u[k] = drawing.col[k];
  u[r] = c;
  if (r == 3) {
    for (int k = 0; k < 3; ++k)
      if (drawing.col[k] == c) u[k] = old;
  } else if (drawing.col[3] == c) {
    u[3] = old;
    for (int k = 0; k < 3; ++k)
      if (k != r && drawing.col[k] == old) u[k] = c;
  }
  if (u[0] == 1) u[0] = -1;
  if (u[1] == (shell.std_col.colour ? 4 : 1)) u[1] = -1;
  if (u[2] == shell.std_col.red) u[2] = -1;
  if (u[3] == 0) u[3] = -1;

  apply_colours();
  save_inf();
  if (window.win >= 0) redraw(&geometry.work);
}

void do_message(short msg[8]) {
  switch (static_cast<unsigned short>(msg[0])) {
    case MN_SELECTED:
      if (msg[4] == DESK_ABOUT) open_wdial(shell.wd_info, -1, -1);
      if (shell.deskmenu && msg[3] >= 0 && msg[3] < tree_count(shell.deskmenu))
        mt_menu_tnormal(shell.deskmenu, msg[3], 1, aes_global);
      return;
    case AC_OPEN:
      if (msg[4] != -1) return;
      if (window.win >= 0)
        mt_wind_set(window.win, WF_TOP, window.win, 0, 0, 0, aes_global);
      else if (!open_window())
        alert(FS_NO_WINDOW);
      return;
    case AC_CLOSE:
      if (msg[3] != -1) return;
      window.win = -1;
      window.iconified = false;
      if (shell.wd_info && ((shell.wd_info->mode & WD_OPEN) || shell.wd_info->win_handle >= 1)) {
        shell.wd_info->mode = 0;
        shell.wd_info->win_handle = -1;
      }
      return;
    case AP_TERM: session.quit = true; return;
    case COLOUR_DROP: colour_drop(msg[3], msg[4], msg[5]); return;
    default: break;
  }
  if (window.win >= 0 && msg[3] == window.win) window_message(msg);
}

}  // namespace revazi
