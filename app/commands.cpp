// Commands, key bindings, the board click and the status texts.
//
// Owns the best score and its bookkeeping, the flags `moved`, `new_best`,
// `quit` and `grid`, and the two status texts of the game window. The AES
// keeps the address of a window's title and information line and reads the
// text whenever it draws the frame, so each text has two buffers used in
// turn (`Session::StatusText`) and the buffer that the window holds (`cur`)
// is never written. Every text comes from
// a free string of the resource file, formatted with the bounded formatter.
// Commands run to their end: no input is read while one runs, and what came
// during a last stand or the pause before a new level is thrown away.
#include <cstring>
#include <initializer_list>
#include <ctime>

#include "app/revazi.h"
#include "app/rsc.h"
#include "app/textfmt.h"
#include "game/game.h"
#include "platform/hostsys.h"
#include "wmenu/wmenu.h"

namespace revazi {

Session session;

namespace {

// Hands text t to the window as its title (0) or information line (1),
// unless the buffer the window holds already says the same.
void hand_over(int which, const char *t) {
  Session::StatusText &text = session.status[which];
  if (text.cur >= 0 && std::strcmp(text.buf[text.cur], t) == 0) return;
  const short next = text.cur == 0 ? 1 : 0;
  char *buf = text.buf[next];
  std::strncpy(buf, t, sizeof text.buf[next] - 1);
  buf[sizeof text.buf[next] - 1] = '\0';
  mt_wind_set_str(window.win, which == 0 ? WF_NAME : WF_INFO, buf, aes_global);
  text.cur = next;
}

void step(int dx, int dy) { after_turn(game_move(dx, dy)); }

// Keys and clicks that came while the board was not the player's to play (a
// last stand, the pause before a new level) are thrown away, all that are
// waiting and no more than a queue holds; messages stay queued.
void discard_input() {
  for (int pass = 0; pass < 64; ++pass) {
    short msg[8], mx, my, button, kstate, key, clicks;
    const short ev = mt_evnt_multi(MU_KEYBD | MU_BUTTON | MU_TIMER, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, msg, 0, &mx, &my, &button, &kstate, &key, &clicks,
                                   aes_global);
    if (!(ev & (MU_KEYBD | MU_BUTTON))) break;
  }
}

}  // namespace

void set_state(OBJECT *tree, int obj, unsigned short bit, bool on) {
  if (on)
    tree[obj].ob_state |= bit;
  else
    tree[obj].ob_state &= static_cast<unsigned short>(~bit);
}

void forget_status_texts() {
  for (Session::StatusText &t : session.status) t.cur = -1;
}

char *rs_str(int n) {
  static char none[1] = "";
  char **p = nullptr;
  if (!mt_rsrc_gaddr(R_FRSTR, static_cast<short>(n), &p, aes_global) || !p || !*p) return none;
  return *p;
}

void alert(int n) { do_walert(1, 1, rs_str(n), rs_str(FS_ALERT_TITLE)); }

void start_game() {
  int32_t s = static_cast<int32_t>(static_cast<uint32_t>(time(nullptr)) ^
                                   static_cast<uint32_t>(clock()));
  game_seed(static_cast<uint64_t>(static_cast<int64_t>(s)));
  game_new();
}

void set_info() {
  int64_t score = game_score();
  if (game_is_over() && session.new_best) {
    FmtArg a[] = {fmt_i64(score)};
    fmt_template(session.info_line, sizeof session.info_line, rs_str(FS_INFO_BEST), a, 1);
  } else if (game_is_over()) {
    FmtArg a[] = {fmt_i64(score), fmt_i64(session.best)};
    fmt_template(session.info_line, sizeof session.info_line, rs_str(FS_INFO_OVER), a, 2);
  } else {
    FmtArg a[] = {fmt_i64(score), fmt_i64(score > session.best ? score : session.best),
                  fmt_int(game_revazi())};
    fmt_template(session.info_line, sizeof session.info_line, rs_str(FS_INFO_PLAY), a, 3);
  }
  if (window.win >= 0) hand_over(1, session.info_line);

  char title[64];
  FmtArg a[] = {fmt_int(game_level())};
  fmt_template(title, sizeof title, rs_str(FS_TITLE), a, 1);
  if (window.win >= 0) hand_over(0, title);
}

void show_state() {
  set_info();
  if (!shell.wm) return;
  OBJECT *tree = wmenu_tree(shell.wm);
  if (game_is_over()) {
    for (int i : {MENU_TELEPORT, MENU_SCREWDRIVER, MENU_WAIT, MENU_LASTSTAND})
      set_state(tree, i, OS_DISABLED, true);
  } else {
    for (int i : {MENU_TELEPORT, MENU_WAIT, MENU_LASTSTAND}) set_state(tree, i, OS_DISABLED, false);
    set_state(tree, MENU_SCREWDRIVER, OS_DISABLED, game_screwdriver_ready() == 0);
  }
}

void best_bookkeeping() {
  session.new_best = false;
  if (game_score() > session.best) {
    session.best = game_score();
    session.new_best = true;
    save_inf();
  }
}

void after_turn(int result) {
  if (result == TURN_REFUSED) return;
  session.moved = true;
  show_player();
  animate_turn();
  update_cells();
  if (result == TURN_CLEARED) {
    FmtArg a[] = {fmt_int(game_level())};
    fmt_template(session.info_line, sizeof session.info_line, rs_str(FS_INFO_CLEARED), a, 1);
    if (window.win >= 0) hand_over(1, session.info_line);
    mt_evnt_timer(1000, aes_global);
    game_next_level();
    show_player();
    update_cells();
    discard_input();
  } else if (result == TURN_CAUGHT) {
    best_bookkeeping();
  }
  show_state();
}

void do_last_stand() {
  int r = game_move(0, 0);
  while (r == TURN_PLAY) {
    session.moved = true;
    show_player();
    animate_turn();
    update_cells();
    set_info();
    mt_evnt_timer(40, aes_global);
    r = game_move(0, 0);
  }
  after_turn(r);
  if (r != TURN_REFUSED) discard_input();
}

void new_game() {
  if (session.moved && !game_is_over() &&
      do_walert(1, 2, rs_str(FS_ASK_NEW), rs_str(FS_ALERT_TITLE)) != 1)
    return;
  if (!game_is_over()) best_bookkeeping();
  session.new_best = false;
  start_game();
  session.moved = false;
  show_player();
  update_cells();
  show_state();
}

void grid_toggle() {
  session.grid = !session.grid;
  if (shell.wm) set_state(wmenu_tree(shell.wm), MENU_GRID, OS_CHECKED, session.grid != 0);
  save_inf();
  if (window.win >= 0) redraw(&geometry.work);
}

void do_menu(int item) {
  switch (item) {
    case MENU_ABOUT: open_wdial(shell.wd_info, -1, -1); break;
    case MENU_NEW: new_game(); break;
    case MENU_QUIT: session.quit = true; break;
    case MENU_TELEPORT: after_turn(game_teleport()); break;
    case MENU_SCREWDRIVER: do_screwdriver(); break;
    case MENU_WAIT: step(0, 0); break;
    case MENU_LASTSTAND: do_last_stand(); break;
    case MENU_GRID: grid_toggle(); break;
    case MENU_ZOOM: toggle_zoom(); break;
    case MENU_KEYS: alert(FS_KEYS); break;
    default: break;
  }
}

void do_key(short key, short kstate) {
  int c = key & 0xFF;
  int scan = (key >> 8) & 0xFF;
  if (kstate & K_CTRL) {
    // Control with a letter gives its control character; bit 6 folds the
    // capital letter onto it too.
    if ((c & 0xBF) == CTRL_Q || c == 'q')
      session.quit = true;
    else if ((c & 0xBF) == CTRL_N || c == 'n')
      new_game();
    return;
  }
  if (scan == SCAN_HELP) {
    alert(FS_KEYS);
  } else if (c >= '1' && c <= '9') {
    int d = c - '1';
    step(d % 3 - 1, 1 - d / 3);
  } else if (c == 'G' || c == 'g') {
    grid_toggle();
  } else if (c == 'L' || c == 'l') {
    do_last_stand();
  } else if (c == 'S' || c == 's') {
    do_screwdriver();
  } else if (c == 'T' || c == 't') {
    after_turn(game_teleport());
  } else if (c == 'Z' || c == 'z') {
    toggle_zoom();
  } else if (scan == SCAN_UP) {
    step(0, -1);
  } else if (scan == SCAN_LEFT) {
    step(-1, 0);
  } else if (scan == SCAN_RIGHT) {
    step(1, 0);
  } else if (scan == SCAN_DOWN) {
    step(0, 1);
  }
}

void do_board_click(short mx, short my) {
  short top = -1, d;
  mt_wind_get(0, WF_TOP, &top, &d, &d, &d, aes_global);
  if (top != window.win || window.win < 0) return;
  int cx, cy;
  if (!cell_at(mx, my, &cx, &cy)) return;
  int px = game_player_x(), py = game_player_y();
  step(cx > px ? 1 : cx < px ? -1 : 0, cy > py ? 1 : cy < py ? -1 : 0);
}

}  // namespace revazi
