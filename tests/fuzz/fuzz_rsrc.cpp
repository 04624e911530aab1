// Fuzz target: a resource file as the hosted machine loads it, and every use
// of a file that loads: object drawing, finding, offsets and state changes
// in every tree; then the program's own path where the file has the trees
// and objects the program checks for: the about dialog in its window with
// clicks and keys, the narrow-screen shortening, the window menu with clicks
// and keys, the desktop menu bar on a single-tasking AES with its pull-downs,
// every free string as an alert and the templates with their arguments.
//
// The input's length picks the screen (a resource file may carry bytes
// after its own size): 320 x 200 x 4 with one application, 640 x 400 x 1
// with several, 640 x 200 x 2 with one.
#include <cstring>
#include <string>

#include "app/revazi.h"
#include "app/rsc.h"
#include "app/textfmt.h"
#include "fuzz_host.h"
#include "platform/aesfix.h"
#include "platform/toolkit.h"
#include "wmenu/wmenu.h"

namespace {

constexpr int kMaxTrees = 8, kMaxObjects = 512, kMaxStrings = 16;

std::string dir;
WMENU *menu = nullptr;
short win = -1;
OBJECT *desk_tree = nullptr;

struct Screen {
  int w, h, planes;
  bool single;
};
constexpr Screen kScreens[] = {{320, 200, 4, true}, {640, 400, 1, false}, {640, 200, 2, true}};

int objects_of(const OBJECT *tree) {
  int n = 0;
  while (n < kMaxObjects - 1 && !(tree[n].ob_flags & OF_LASTOB)) ++n;
  return n + 1;
}

GRECT screen_rect() {
  const host::Framebuffer &fb = host::framebuffer();
  return {0, 0, static_cast<short>(fb.width), static_cast<short>(fb.height)};
}

// Drawing, finding, offsets and state changes in one tree, where the file put it.
void use_tree(OBJECT *tree) {
  GRECT all = screen_rect();
  mt_objc_draw_grect(tree, ROOT, MAX_DEPTH, &all, aes_global);
  const int n = objects_of(tree);
  for (int i = 0; i < n; ++i) {
    short x, y;
    mt_objc_offset(tree, static_cast<short>(i), &x, &y, aes_global);
  }
  for (int i = 0; i < 16; ++i) {
    const short x = static_cast<short>(all.g_w * (i % 4) / 4 + 3);
    const short y = static_cast<short>(all.g_h * (i / 4) / 4 + 3);
    mt_objc_find(tree, ROOT, MAX_DEPTH, x, y, aes_global);
    mt_objc_find(tree, ROOT, 1, x, y, aes_global);
  }
  for (int i = 0; i < n && i < 24; ++i) {
    const unsigned short state = tree[i].ob_state;
    mt_objc_change_grect(tree, static_cast<short>(i), 0, &all, state ^ OS_SELECTED, 1,
                         aes_global);
    mt_objc_change_grect(tree, static_cast<short>(i), 0, &all, state, 1, aes_global);
  }
}

void redraw_window(const GRECT &area) {
  mt_wind_update(BEG_UPDATE, aes_global);
  GRECT r;
  mt_wind_get_grect(win, WF_FIRSTXYWH, &r, aes_global);
  while (r.g_w > 0 && r.g_h > 0) {
    GRECT c = area;
    if (rc_intersect(&r, &c)) wmenu_redraw(menu, &c);
    mt_wind_get_grect(win, WF_NEXTXYWH, &r, aes_global);
  }
  mt_wind_update(END_UPDATE, aes_global);
}

void on_message(short msg[8]) {
  if (message_wdial(msg)) return;
  if (msg[0] == WM_REDRAW && msg[3] == win && menu) redraw_window({msg[4], msg[5], msg[6], msg[7]});
  if (msg[0] == MN_SELECTED && desk_tree) mt_menu_tnormal(desk_tree, msg[3], 1, aes_global);
}

// The program's event loop over the input queued so far, and then the
// messages that follow from it; ends when nothing is left.
void run_events() {
  for (int i = 0; i < 64; ++i) {
    short msg[8] = {}, mx, my, mb, ks, key, clicks;
    short ev = mt_evnt_multi(MU_KEYBD | MU_BUTTON | MU_MESAG | MU_TIMER, 1, 1, 1, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, msg, 0, &mx, &my, &mb, &ks, &key, &clicks,
                             aes_global);
    if (ev == MU_TIMER) break;
    if (ev & MU_MESAG) on_message(msg);
    short title, entry;
    if ((ev & MU_KEYBD) && !key_wdial(key, ks) && menu) wmenu_key(menu, ks, key, &title, &entry);
    if ((ev & MU_BUTTON) && !click_wdial(clicks, mx, my, ks, mb) && menu)
      wmenu_click(menu, mx, my, &title, &entry);
  }
  // A modal loop that the input given did not close was ended by the end of
  // the headless input (AP_TERM); the next interaction may end its own so.
  fuzz::forget_input();
}

// A way out of whatever a press opened, as a person finds one: a release, a
// click in the screen's far corner, Escape twice; with the desktop menu bar
// installed also a click on the bar beside its titles (a drop-down box may
// cover all the rest of the screen).
bool bar_installed = false;

void push_way_out() {
  const GRECT all = screen_rect();
  fuzz::push_button(host::mouse_x(), host::mouse_y(), false);
  fuzz::push_click(all.g_w - 1, all.g_h - 1);
  if (bar_installed) fuzz::push_click(all.g_w - 2, 2);
  fuzz::push_key(0x011B);
  fuzz::push_key(0x011B);
}

// The centre of each child of parent, at most max of them.
int child_centres(OBJECT *tree, short parent, short (*out)[2], int max) {
  const int n = objects_of(tree);
  int count = 0;
  for (short c = tree[parent].ob_head; c > parent && c < n && count < max; c = tree[c].ob_next) {
    short x, y;
    mt_objc_offset(tree, c, &x, &y, aes_global);
    out[count][0] = static_cast<short>(x + tree[c].ob_width / 2);
    out[count][1] = static_cast<short>(y + tree[c].ob_height / 2);
    ++count;
  }
  return count;
}

// A menu tree as a person uses it: a press on each title, and on some
// entries of its box a click, each time followed by a way out; then a press beside
// the bar. GEM's menu structure: the root's first child is the bar, whose
// first child holds the titles; the root's last child holds the boxes.
void click_menu(OBJECT *tree, int x_beside, int y_beside) {
  const int n = objects_of(tree);
  const short bar = tree[ROOT].ob_head, screen = tree[ROOT].ob_tail;
  if (bar < 1 || bar >= n || screen < 1 || screen >= n) return;
  const short titles = tree[bar].ob_head;
  if (titles < 1 || titles >= n) return;
  short title_at[8][2], box_at[8][2], entry_at[12][2];
  const int nt = child_centres(tree, titles, title_at, 8);
  const int nb = child_centres(tree, screen, box_at, 8);
  short box = tree[screen].ob_head;
  for (int t = 0; t < nt; ++t, box = box > 0 && box < n ? tree[box].ob_next : -1) {
    const int ne = t < nb && box > screen && box < n ? child_centres(tree, box, entry_at, 12) : 0;
    // The title alone, then the first, second, middle and last entries.
    const int pick[] = {-1, 0, 1, ne / 2, ne - 1};
    for (int i = 0; i < 5; ++i) {
      const int e = pick[i];
      if (e >= ne || (i > 1 && (e <= pick[i - 1] || e < 0))) continue;
      fuzz::push_click(title_at[t][0], title_at[t][1]);
      if (e >= 0) {
        fuzz::push_move(entry_at[e][0], entry_at[e][1]);
        fuzz::push_click(entry_at[e][0], entry_at[e][1]);
      }
      push_way_out();
      run_events();
    }
  }
  fuzz::push_click(x_beside, y_beside);
  push_way_out();
  run_events();
}

void about_dialog(OBJECT *info) {
  fix_dial(info);
  aesfix_userdefs(info);
  WDIALOG *d = create_wdial_kind(info, nullptr, 0, nullptr, revazi::info_exit, NAME | CLOSER | MOVER);
  if (!d) return;
  open_wdial(d, -1, -1);
  run_events();
  if (d->mode & WD_OPEN) {
    const GRECT w = d->work;
    for (int i = 0; i < 6; ++i) {
      fuzz::push_click(w.g_x + w.g_w * (i + 1) / 7, w.g_y + w.g_h * (i % 3 + 1) / 4);
      run_events();
    }
    fuzz::push_key(0x1C0D);
    run_events();
  }
  close_wdial(d);
  delete_wdial(d);
}

void window_menu(OBJECT *tree) {
  if (gl_desk.g_x + gl_desk.g_w <= 349) revazi::apply_narrow_menu(tree);
  menu = wmenu_create(-1, tree);
  if (!menu) return;
  aesfix_userdefs(wmenu_tree(menu));
  win = mt_wind_create(NAME | MOVER | CLOSER | FULLER | SIZER, gl_desk.g_x, gl_desk.g_y,
                       gl_desk.g_w, gl_desk.g_h, aes_global);
  if (win > 0) {
    wmenu_window(menu, win);
    mt_wind_open_grect(win, &gl_desk, aes_global);
    run_events();
    short wx, wy, ww, wh;
    mt_wind_get(win, WF_WORKXYWH, &wx, &wy, &ww, &wh, aes_global);
    click_menu(wmenu_tree(menu), wx + ww - 2, wy + 2);
    const uint16_t keys[][2] = {{0x4400, 0}, {0x5000, 0}, {0x4D00, 0}, {0x1C0D, 0},
                                {0x1900, 8}, {0x1300, 8}, {0x3100, 8}, {0x4B00, 0},
                                {0x4800, 0}, {0x011B, 0}, {0x1011, 4}, {0x1414, 4}};
    for (const auto &k : keys) {
      fuzz::push_key(k[0], k[1]);
      push_way_out();
      run_events();
    }
    mt_wind_close(win, aes_global);
    mt_wind_delete(win, aes_global);
  }
  win = -1;
  wmenu_delete(menu);
  menu = nullptr;
}

void desktop_menu(OBJECT *tree) {
  create_menu(tree);
  aesfix_userdefs(tree);
  desk_tree = tree;
  bar_installed = true;
  // Pointing at a title drops its box too.
  const GRECT all = screen_rect();
  for (int x = 4; x < all.g_w; x += 40) {
    fuzz::push_move(x, 4);
    fuzz::push_move(x, 4 + gl_hchar * 2);
    push_way_out();
    run_events();
  }
  click_menu(tree, all.g_w - 2, 2);
  delete_menu();
  desk_tree = nullptr;
  bar_installed = false;
}

char *free_string(int n) {
  static char none[1] = "";
  char *s = nullptr;
  mt_rsrc_gaddr(R_FRSTR, static_cast<short>(n), &s, aes_global);
  return s ? s : none;
}

void templates() {
  using revazi::fmt_i64;
  using revazi::fmt_int;
  const revazi::FmtArg args[][3] = {{fmt_int(7)}, {fmt_i64(123), fmt_i64(456), fmt_int(30)},
                                    {fmt_i64(1), fmt_i64(2)}, {fmt_i64(99)}, {fmt_int(2)}};
  const int counts[] = {1, 3, 2, 1, 1};
  for (int n = FS_TITLE; n <= FS_INFO_CLEARED; ++n) {
    char out[128];
    revazi::fmt_template(out, sizeof out, free_string(n), args[n - FS_TITLE], counts[n - FS_TITLE]);
  }
}

void alerts() {
  for (int n = 0; n < kMaxStrings; ++n) {
    char *s = nullptr;
    if (!mt_rsrc_gaddr(R_FRSTR, static_cast<short>(n), &s, aes_global) || !s) break;
    fuzz::push_key(0x1C0D);
    fuzz::push_key(0x011B);
    do_walert(1, 1, s, free_string(FS_ALERT_TITLE));
    fuzz::forget_input();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  dir = fuzz::make_dir("fuzz_rsrc");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const Screen &screen = kScreens[size % 3];
  fuzz::boot(screen.w, screen.h, screen.planes, screen.single, dir);
  fuzz::write_file(dir + "REVAZI.RSC", data, size);
  // A file that does not load ends the program at start with the toolkit's
  // alert; its uses begin only with one that loads.
  if (!mt_rsrc_load((dir + "REVAZI.RSC").c_str(), aes_global)) return 0;
  mt_rsrc_free(aes_global);
  char rsc_name[] = "REVAZI.RSC";  // the binding takes a char *
  init_app(rsc_name);
  if (gl_apid < 0) fuzz::fail("fuzz_rsrc", "no registration");
  aesfix_userdefs(cf_alert_box);

  OBJECT *trees[kMaxTrees] = {};
  for (int i = 0; i < kMaxTrees; ++i)
    if (mt_rsrc_gaddr(R_TREE, static_cast<short>(i), &trees[i], aes_global) && trees[i])
      use_tree(trees[i]);
  fuzz::forget_input();

  OBJECT *deskmenu = trees[TREE_DESKMENU], *info = trees[TREE_INFO], *wtree = trees[TREE_MENU];
  // The program ends at start without these (exit code 1).
  if (deskmenu && info && wtree && tree_count(info) > INFO_IMAGE &&
      tree_count(wtree) > MENU_KEYS) {
    set_mdial_wincb(on_message);
    about_dialog(info);
    fuzz::forget_input();
    window_menu(wtree);
    fuzz::forget_input();
    if (screen.single) desktop_menu(deskmenu);
    fuzz::forget_input();
    templates();
    alerts();
  }
  exit_gem();
  return 0;
}
