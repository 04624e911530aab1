// Start-up, the event loop and shut-down of Revazi.
//
// run() is the whole life of the program: it registers with the AES through
// the toolkit, opens the program's own VDI workstation, looks at the
// display's colours, prepares the about dialog, starts the first game, reads
// the settings, builds the grid pattern and the window menu (shortened on a
// narrow desktop), opens the game window and turns the one event loop until
// `quit` is set; then it drains the input, records a better score of an
// unfinished game and releases everything in a fixed order. Every failure of
// start-up after registration ends with exit_gem() and exit code 1, except a
// game window that cannot be opened, which is a normal end (0).
//
// Invariants: `vh` is -1 until the workstation is open; `wm` is null until
// the window menu exists; the shortened menu texts live in `narrow_text`,
// never in the resource's own string storage.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/revazi.h"
#include "app/rsc.h"
#include "game/game.h"
#include "platform/aesfix.h"
#include "sprites/sprites.h"
#include "wmenu/wmenu.h"

namespace revazi {

Shell shell;

namespace {

const char app_name[] = "  Revazi";

// The entries of the window menu's drop-down box that the narrow desktop
// shortens, and the width they all get, in characters.
constexpr int narrow_first = MENU_TELEPORT;
constexpr int narrow_last = MENU_KEYS;
constexpr int narrow_chars = 20;

// Room for a shortened text: a label and shortcut from a 127-character
// entry cannot grow past this.
char narrow_text[narrow_last - narrow_first + 1][160];

bool is_string(const OBJECT &ob) {
  return (ob.ob_type & 0xFF) == G_STRING && ob.ob_spec.free_string != nullptr;
}

// One entry text "  label   shortcut" as label and shortcut: the shortcut
// is the last word (at most 7 characters, blanks at its end dropped), the
// label runs from index 2 to the last non-blank before the shortcut.
void shorten(const char *t, bool screwdriver, char *out, size_t size) {
  int len = static_cast<int>(std::strlen(t));
  int end = len;
  while (end > 0 && t[end - 1] == ' ') --end;
  int start = end;
  while (start > 0 && t[start - 1] != ' ') --start;
  char shortcut[8];
  int sl = end - start < 7 ? end - start : 7;
  std::memcpy(shortcut, t + start, sl);
  while (sl > 0 && shortcut[sl - 1] == ' ') --sl;
  shortcut[sl] = '\0';

  int lend = start;
  while (lend > 2 && t[lend - 1] == ' ') --lend;
  char label[160];
  int ll = lend > 2 ? lend - 2 : 0;
  if (ll > static_cast<int>(sizeof label) - 1) ll = sizeof label - 1;
  if (ll > 0) std::memcpy(label, t + 2, ll);
  label[ll] = '\0';
  if (screwdriver) {
    std::strcpy(label, "Vexon screwdr.");
    ll = static_cast<int>(std::strlen(label));
  }
  int pad = 17 - ll - sl;
  if (pad < 1) pad = 1;
  std::snprintf(out, size, "  %s%*s%s ", label, pad, "", shortcut);
}

}  // namespace

void apply_narrow_menu(OBJECT *tree) {
  if (tree_count(tree) <= narrow_last) return;
  for (int i = narrow_first; i <= narrow_last; ++i) {
    OBJECT &ob = tree[i];
    if (is_string(ob)) {
      char *buf = narrow_text[i - narrow_first];
      const char *t = ob.ob_spec.free_string;
      if (t[0] == '-') {
        std::snprintf(buf, sizeof narrow_text[0], "%.*s", narrow_chars, t);
      } else {
        shorten(t, i == MENU_SCREWDRIVER, buf, sizeof narrow_text[0]);
      }
      ob.ob_spec.free_string = buf;
    }
    ob.ob_width = narrow_chars * gl_wchar;
  }
  short box = tree[narrow_last].ob_next;
  if (box >= 0 && box < tree_count(tree)) tree[box].ob_width = narrow_chars * gl_wchar;
}

void mdial_messages(short msg[8]) {
  unsigned short m = static_cast<unsigned short>(msg[0]);
  if (m != WM_REDRAW && m != WM_SIZED && m != WM_MOVED) return;
  if (!message_wdial(msg)) do_message(msg);
}

int info_exit(WDIALOG *, short) { return 1; }

short draw_info_image(PARMBLK *pb) {
  GRECT clip = {pb->pb_xc, pb->pb_yc, pb->pb_wc, pb->pb_hc};
  sprite_draw_big(pb->pb_x, pb->pb_y, &clip, 1);
  return 0;
}

namespace {

// The screen colour nearest to dark red (600, 0, 0); the lower index wins a
// tie, and 1 stays when no index is answered.
short nearest_red() {
  short best_index = 1;
  int64_t best_dist = 0x7FFFFFFF;
  for (short i = 0; i <= 255; ++i) {
    short rgb[3];
    if (vq_color(shell.vh, i, 1, rgb) < 0) break;
    int64_t r = rgb[0] - 600, g = rgb[1], b = rgb[2];
    int64_t d = r * r + g * g + b * b;
    if (d < best_dist) {
      best_dist = d;
      best_index = i;
    }
  }
  return best_index;
}

// The about dialog's image: object 2 becomes the big pursuer, centred
// across the dialog, two character heights from its top.
void prepare_info_image() {
  sprite_big(SPRITE_ZYROK, shell.info[ROOT].ob_width, static_cast<short>(4 * gl_hchar));
  short w, h;
  sprite_big_size(&w, &h);
  OBJECT &img = shell.info[INFO_IMAGE];
  img.ob_type = G_USERDEF;
  img.ob_spec.userblk = &shell.info_image;
  img.ob_width = w;
  img.ob_height = h;
  img.ob_x = static_cast<short>((shell.info[ROOT].ob_width - w) / 2);
  img.ob_y = static_cast<short>(2 * gl_hchar);
}

// Keys typed while the program ends, the repeats of the quit key among
// them, are thrown away while keys arrive or Control is held, for at most
// 150 passes of 20 ms.
void drain_input() {
  for (int pass = 0; pass < 150; ++pass) {
    short msg[8], mx, my, button, kstate, key, clicks;
    short ev = mt_evnt_multi(MU_KEYBD | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             msg, 20, &mx, &my, &button, &kstate, &key, &clicks, aes_global);
    mt_graf_mkstate(&mx, &my, &button, &kstate, aes_global);
    if (!(ev & MU_KEYBD) && !(kstate & K_CTRL)) break;
  }
}

// From a better score of an unfinished game on, everything is released in
// order.
int shut_down() {
  if (!game_is_over()) best_bookkeeping();
  close_wdial(shell.wd_info);
  delete_wdial(shell.wd_info);
  shell.wd_info = nullptr;
  if (window.win >= 0) {
    mt_wind_close(window.win, aes_global);
    mt_wind_delete(window.win, aes_global);
    window.win = -1;
  }
  window.iconified = false;
  wmenu_delete(shell.wm);
  shell.wm = nullptr;
  sprite_exit();
  delete_menu();
  v_clsvwk(shell.vh);
  shell.vh = -1;
  exit_gem();
  return 0;
}

void event_loop() {
  do {
    short msg[8] = {}, mx, my, button, kstate, key, clicks;
    short ev = mt_evnt_multi(MU_KEYBD | MU_BUTTON | MU_MESAG, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, msg, 0, &mx, &my, &button, &kstate, &key, &clicks,
                             aes_global);
    if (ev & MU_MESAG) {
      if (!message_wdial(msg)) do_message(msg);
    }
    // Asked to end: a key or a click of the same pass opens nothing more (a
    // menu or an alert would wait for input that no longer comes).
    if (session.quit) break;
    if (ev & MU_KEYBD) {
      if (!key_wdial(key, kstate) && window.win >= 0) {
        short title, item;
        short r = window.iconified ? -1 : wmenu_key(shell.wm, kstate, key, &title, &item);
        if (r > 0)
          do_menu(item);
        else if (r < 0)
          do_key(key, kstate);
      }
    }
    if (ev & MU_BUTTON) {
      if (!click_wdial(clicks, mx, my, kstate, button) && window.win >= 0 && !window.iconified) {
        short title, item;
        short r = wmenu_click(shell.wm, mx, my, &title, &item);
        if (r > 0)
          do_menu(item);
        else if (r < 0)
          do_board_click(mx, my);
      }
    }
  } while (!session.quit);
}

}  // namespace

void reset_state() {
  shell = Shell{};
  session = Session{};
  window = Window{};
  geometry = Geometry{};
  drawing = Drawing{};
}

int run() {
  reset_state();
  char rsc_name[] = "REVAZI.RSC";  // the binding takes a char *
  init_app(rsc_name);
  if (gl_apid < 0) return 1;

  OBJECT *menu = nullptr;
  const bool trees = mt_rsrc_gaddr(R_TREE, TREE_DESKMENU, &shell.deskmenu, aes_global) != 0 &&
                     mt_rsrc_gaddr(R_TREE, TREE_INFO, &shell.info, aes_global) != 0 &&
                     mt_rsrc_gaddr(R_TREE, TREE_MENU, &menu, aes_global) != 0;
  if (!trees || !shell.deskmenu || !shell.info || !menu || tree_count(shell.info) <= INFO_IMAGE ||
      tree_count(menu) <= MENU_KEYS) {
    // A resource file without the trees and objects the program addresses.
    exit_gem();
    return 1;
  }

  if (aes_global[1] != 1) mt_menu_register(gl_apid, app_name, aes_global);
  if (static_cast<unsigned short>(aes_global[0]) >= 0x400)
    mt_shel_write(9, 1, 0, nullptr, nullptr, aes_global);

  short wchar, hchar, wbox, hbox;
  shell.vh = mt_graf_handle(&wchar, &hchar, &wbox, &hbox, aes_global);
  short work_in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
  short work_out[57] = {};
  v_opnvwk(work_in, &shell.vh, work_out);
  if (shell.vh < 1) {
    alert(FS_NO_VDI);
    exit_gem();
    return 1;
  }
  sprite_init(shell.vh, work_out[3] < 1 ? 1 : work_out[3], work_out[4] < 1 ? 1 : work_out[4]);

  if (work_out[13] >= 5) {
    shell.std_col.colour = true;
    shell.std_col.red = nearest_red();
  }
  vq_extnd(shell.vh, 1, work_out);
  shell.planes = (work_out[4] >= 1 && work_out[4] <= 32) ? work_out[4] : 1;
  for (auto &row : drawing.user_col)
    for (short &c : row) c = -1;
  apply_colours();

  mt_wind_get(0, WF_WORKXYWH, &shell.desk.g_x, &shell.desk.g_y, &shell.desk.g_w, &shell.desk.g_h,
              aes_global);
  sprite_cell_size(14, 14);
  make_images();
  prepare_info_image();
  fix_dial(shell.info);
  aesfix_userdefs(shell.info);
  aesfix_userdefs(cf_alert_box);
  set_mdial_wincb(mdial_messages);
  shell.wd_info =
      create_wdial_kind(shell.info, nullptr, 0, nullptr, info_exit, NAME | CLOSER | MOVER);

  start_game();
  read_inf();
  build_grid_pat();
  vsf_udpat(shell.vh, drawing.grid_pat, 1);

  if (shell.desk.g_x + shell.desk.g_w <= 349) apply_narrow_menu(menu);
  shell.wm = wmenu_create(-1, menu);
  if (!shell.wm) {
    exit_gem();
    return 1;
  }
  OBJECT *tree = wmenu_tree(shell.wm);
  aesfix_userdefs(tree);
  set_state(tree, MENU_GRID, OS_CHECKED, session.grid != 0);
  set_state(tree, MENU_ZOOM, OS_CHECKED, geometry.zoom > 1);
  show_state();

  if (aes_global[1] == 1) {
    create_menu(shell.deskmenu);
    aesfix_userdefs(shell.deskmenu);
  }

  if (!open_window()) {
    alert(FS_NO_WINDOW);
    return shut_down();
  }
  if (!session.quit) event_loop();
  drain_input();
  return shut_down();
}

}  // namespace revazi
