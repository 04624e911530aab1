// The window menu bar: a GEM menu tree shown as the top strip of one window's
// work area, with pull-down boxes drawn straight onto the screen over a saved
// background, operated by mouse and keyboard.
//
// A WMENU owns a private shallow copy of the menu tree (the texts stay the
// loaded resource's). The positions of the root, the bar and the title box are
// recomputed from the window's work area at every use (place_bar), so the bar
// follows the window without being told. Between calls no menu is open: the
// open state (PULLDOWN) lives only while open_menu runs, and it leaves no
// title or entry selected. The module's only static is the keyboard table,
// fetched from the system at its first use. Nothing is allocated except the
// record and its copy in wmenu_create.

#include "wmenu/wmenu.h"

#include <cctype>
#include <cstring>
#include <new>

#include "platform/hostsys.h"
#include "platform/grect.h"
#include "platform/objtree.h"
#include "platform/toolkit.h"

struct WMENU {
  short handle;          // the window showing the bar; -1 while there is none
  OBJECT *tree;          // the private copy
  short bar;             // ob_head of the root: the bar's box
  short active;          // ob_head of the bar: the title box
  short screen;          // ob_tail of the root: parent of the drop-down boxes
  unsigned short height; // pixel rows of the titles, the line excluded
};

namespace {

// Lists of children hold at most this many members; the keyboard sees no more.
constexpr int kMaxList = 64;
// Messages an open menu keeps for the program.
constexpr int kMaxHeld = 32;
// Texts longer than this carry no shortcut.
constexpr size_t kMaxShortcutText = 49;

constexpr long kBarSpec = 0x11170L;  // white, solid, one-pixel black frame inward
constexpr int kForward = 1, kBackward = -1;


// Modifier marks of a shortcut word and the bits they stand for.
constexpr char kMarkShift = 0x01, kMarkControl = '^', kMarkAlternate = 0x07;
constexpr short kModShift = 2, kModControl = 4, kModAlternate = 8;

struct KeyName {
  const char *name;
  unsigned scan;
};
constexpr KeyName kKeyNames[] = {
  {"DEL", SCAN_DELETE}, {"ESC", SCAN_ESC}, {"HELP", SCAN_HELP}, {"UNDO", SCAN_UNDO},
  {"HOME", SCAN_HOME}, {"INS", SCAN_INSERT}, {"TAB", SCAN_TAB},
};

// The system's keyboard tables; null until the first key needs them.
KEYTAB *keytab = nullptr;

// The open drop-down box while open_menu runs.
struct PULLDOWN {
  WMENU *owner;
  short title;  // the open title
  short box;    // its drop-down box
  short hl;     // the highlighted entry, -1 when none
  bool hl_mouse;  // the highlight follows the pointer (else the keyboard made it)
  GRECT area;   // screen area under the box, frame and shadow included
  MFDB save;    // the saved screen under area; fd_addr null when nothing saved
};

struct ChildList {
  short n = 0;
  short member[kMaxList];
};

using Test = bool (*)(const OBJECT &ob);

unsigned scan_of(short key) { return (static_cast<unsigned short>(key) >> 8) & 0xFF; }

bool same_letter(unsigned char a, unsigned char b) {
  return std::toupper(a) == std::toupper(b);
}

// The Caps Lock character of the key's scan code, or 0; the digit keys 1 to 8
// with Alternate count as the plain digit keys.
unsigned char scan_char(short key) {
  if (!keytab) keytab = Keytbl(reinterpret_cast<void *>(-1), reinterpret_cast<void *>(-1),
                               reinterpret_cast<void *>(-1));
  unsigned s = scan_of(key);
  if (key > 0x77FF) s -= 0x76;
  if (s >= 0x80) return 0;
  return static_cast<unsigned char>(keytab->capslock[s]);
}

// The children of parent in ob_next order, at most kMaxList of them.
ChildList children(const OBJECT *tree, short parent) {
  ChildList list;
  for (short c = tree[parent].ob_head; c >= 0 && c != parent && list.n < kMaxList;
       c = tree[c].ob_next)
    list.member[list.n++] = c;
  return list;
}

bool is_selectable(const OBJECT &ob) {
  return (ob.ob_type & 0xFF) == G_STRING && !(ob.ob_state & OS_DISABLED);
}

bool is_enabled(const OBJECT &ob) { return !(ob.ob_state & OS_DISABLED); }

// From none (current not a child) the first or last child passing test; from
// a child the next or previous one, wrapping, the child itself tried last.
short next_item(const OBJECT *tree, short parent, short current, int direction, Test test) {
  const ChildList list = children(tree, parent);
  const short n = list.n;
  if (n == 0) return -1;
  short p = direction == kForward ? -1 : n;
  for (short i = 0; i < n; ++i)
    if (list.member[i] == current) p = i;
  for (short i = 0; i < n; ++i) {
    if (direction == kForward) {
      if (++p >= n) p = 0;
    } else {
      if (--p < 0) p = n - 1;
    }
    if (test(tree[list.member[p]])) return list.member[p];
  }
  return -1;
}

// The drop-down box of a title: the n-th title owns the n-th box.
short box_of_title(const WMENU *wm, short title) {
  const OBJECT *tree = wm->tree;
  short t = tree[wm->active].ob_head;
  short b = tree[wm->screen].ob_head;
  while (t != title && t != wm->active) {
    t = tree[t].ob_next;
    b = tree[b].ob_next;
  }
  return b;
}

GRECT screen_rect() {
  return GRECT{0, 0, static_cast<short>(gl_desk.g_x + gl_desk.g_w),
               static_cast<short>(gl_desk.g_y + gl_desk.g_h)};
}

// Puts the root, the bar and the title box at the window's work area, which
// it returns.
GRECT place_bar(WMENU *wm) {
  GRECT work;
  mt_wind_get_grect(wm->handle, WF_WORKXYWH, &work, aes_global);
  OBJECT *tree = wm->tree;
  tree[ROOT].ob_x = work.g_x;
  tree[ROOT].ob_y = work.g_y;
  tree[ROOT].ob_width = work.g_w;
  OBJECT &bar = tree[wm->bar];
  bar.ob_x = -1;
  bar.ob_y = -1;
  bar.ob_width = static_cast<short>(work.g_w + 2);
  bar.ob_height = static_cast<short>(wm->height + 2);
  tree[wm->active].ob_x = 1;
  tree[wm->active].ob_y = 1;
  return work;
}

// The strip of the work area that the bar takes, its line included.
GRECT bar_area(const WMENU *wm, const GRECT &work) {
  const short h = static_cast<short>(wm->height + 1);
  return GRECT{work.g_x, work.g_y, work.g_w, h < work.g_h ? h : work.g_h};
}

// Lays the bar out and clips area to the bar area and the screen; false when
// area misses the bar.
bool bar_clip(WMENU *wm, const GRECT &area, GRECT *c) {
  const GRECT work = place_bar(wm);
  *c = area;
  const GRECT bar = bar_area(wm, work);
  if (!rc_intersect(&bar, c)) return false;
  const GRECT screen = screen_rect();
  if (!rc_intersect(&screen, c)) c->g_w = c->g_h = 0;
  return true;
}

// Draws the bar within area through the window's rectangle list; the caller
// holds the screen lock.
void draw_bar_area(WMENU *wm, const GRECT &area) {
  GRECT c;
  if (!bar_clip(wm, area, &c)) return;
  hide_mouse();
  GRECT r;
  mt_wind_get_grect(wm->handle, WF_FIRSTXYWH, &r, aes_global);
  while (r.g_w > 0 && r.g_h > 0) {
    if (rc_intersect(&c, &r)) mt_objc_draw_grect(wm->tree, wm->bar, MAX_DEPTH, &r, aes_global);
    mt_wind_get_grect(wm->handle, WF_NEXTXYWH, &r, aes_global);
  }
  show_mouse();
}

// The enabled title under the point, or -1.
short title_at(WMENU *wm, short x, short y) {
  const GRECT work = place_bar(wm);
  if (!grect_contains(bar_area(wm, work), x, y)) return -1;
  if (mt_wind_find(x, y, aes_global) != wm->handle) return -1;
  const short o = mt_objc_find(wm->tree, wm->active, 1, x, y, aes_global);
  if (o < 1 || o == wm->active) return -1;
  if (wm->tree[o].ob_state & OS_DISABLED) return -1;
  return o;
}

// The first enabled title whose text begins, after blanks, with ch; or -1.
short title_by_letter(const WMENU *wm, unsigned char ch) {
  const ChildList titles = children(wm->tree, wm->active);
  if (titles.n == 0 || ch == 0) return -1;
  for (short i = 0; i < titles.n; ++i) {
    const OBJECT &t = wm->tree[titles.member[i]];
    if (!is_enabled(t)) continue;
    const char *s = t.ob_spec.free_string;
    while (*s == ' ') ++s;
    if (same_letter(static_cast<unsigned char>(*s), ch)) return titles.member[i];
  }
  return -1;
}

// Redraws a title in the bar, as its selected bit shows it.
void draw_title(WMENU *wm, short title) {
  place_bar(wm);
  GRECT r;
  mt_objc_offset(wm->tree, title, &r.g_x, &r.g_y, aes_global);
  r.g_w = wm->tree[title].ob_width;
  r.g_h = wm->tree[title].ob_height;
  draw_bar_area(wm, r);
}

// What the box's frame and shadow add on each side.
short box_margin(const OBJECT &box) {
  const auto f = static_cast<signed char>((static_cast<unsigned long>(box.ob_spec.index) >> 16) & 0xFF);
  short m = f < 0 ? static_cast<short>(-f) : 0;
  if (box.ob_state & OS_SHADOWED) m = static_cast<short>(m + 2 * (f < 0 ? -f : f > 0 ? f : 1));
  return m;
}

// Where a box goes: below the title when it fits on the desktop, else above
// the title when it fits there, else (taller than either side) kept on the
// desktop at the cost of covering the title. The left and top edges win.
void place_box(const OBJECT &box, short m, short tx, short ty, short title_h, short *bx, short *by) {
  const short right = static_cast<short>(gl_desk.g_x + gl_desk.g_w);
  const short bottom = static_cast<short>(gl_desk.g_y + gl_desk.g_h);
  short x = tx;
  short y = static_cast<short>(ty + title_h + 1);
  if (x + box.ob_width + m > right) x = static_cast<short>(right - box.ob_width - m);
  if (y + box.ob_height + m > bottom) {
    const short above = static_cast<short>(ty - box.ob_height - m);
    y = above - m >= gl_desk.g_y ? above : static_cast<short>(bottom - box.ob_height - m);
  }
  if (x - m < gl_desk.g_x) x = static_cast<short>(gl_desk.g_x + m);
  if (y - m < gl_desk.g_y) y = static_cast<short>(gl_desk.g_y + m);
  *bx = x;
  *by = y;
}

void open_box(PULLDOWN *pd, short title) {
  WMENU *wm = pd->owner;
  OBJECT *tree = wm->tree;
  pd->title = title;
  pd->box = box_of_title(wm, title);
  pd->hl = -1;
  pd->hl_mouse = false;
  tree[title].ob_state |= OS_SELECTED;
  draw_title(wm, title);

  OBJECT &box = tree[pd->box];
  const short m = box_margin(box);
  short tx, ty, x, y;
  mt_objc_offset(tree, title, &tx, &ty, aes_global);
  place_box(box, m, tx, ty, static_cast<short>(wm->height), &x, &y);
  short sx, sy;
  mt_objc_offset(tree, wm->screen, &sx, &sy, aes_global);
  box.ob_x = static_cast<short>(x - sx);
  box.ob_y = static_cast<short>(y - sy);

  pd->area = GRECT{static_cast<short>(x - m), static_cast<short>(y - m),
                   static_cast<short>(box.ob_width + 2 * m),
                   static_cast<short>(box.ob_height + 2 * m)};
  const GRECT screen = screen_rect();
  if (!rc_intersect(&screen, &pd->area)) pd->area.g_w = pd->area.g_h = 0;
  pd->save.fd_addr = nullptr;
  save_background(&pd->area, &pd->save);
  hide_mouse();
  mt_objc_draw_grect(tree, pd->box, MAX_DEPTH, &pd->area, aes_global);
  show_mouse();
}

void close_box(PULLDOWN *pd) {
  WMENU *wm = pd->owner;
  if (pd->hl >= 1) wm->tree[pd->hl].ob_state &= ~OS_SELECTED;
  restore_background(&pd->area, &pd->save);
  wm->tree[pd->title].ob_state &= ~OS_SELECTED;
  draw_title(wm, pd->title);
}

void set_hl(PULLDOWN *pd, short e) {
  if (e == pd->hl) return;
  OBJECT *tree = pd->owner->tree;
  hide_mouse();
  if (pd->hl >= 1)
    mt_objc_change_grect(tree, pd->hl, 0, &pd->area,
                         static_cast<short>(tree[pd->hl].ob_state & ~OS_SELECTED), 1, aes_global);
  if (e >= 1)
    mt_objc_change_grect(tree, e, 0, &pd->area,
                         static_cast<short>(tree[e].ob_state | OS_SELECTED), 1, aes_global);
  show_mouse();
  pd->hl = e;
  pd->hl_mouse = false;
}

short first_entry(const PULLDOWN *pd) {
  return next_item(pd->owner->tree, pd->box, -1, kForward, is_selectable);
}

void switch_to(PULLDOWN *pd, short t, int first) {
  if (t < 0 || t == pd->title) return;
  close_box(pd);
  open_box(pd, t);
  if (first) set_hl(pd, first_entry(pd));
}

// The selectable entry of the open box under the point: -1 outside the box's
// area, 0 inside it but on no selectable entry.
short entry_under(const PULLDOWN *pd, short x, short y) {
  if (!grect_contains(pd->area, x, y)) return -1;
  const OBJECT *tree = pd->owner->tree;
  const short o = mt_objc_find(pd->owner->tree, pd->box, 1, x, y, aes_global);
  return o >= 1 && o != pd->box && is_selectable(tree[o]) ? o : 0;
}

// Whether the point lies on the open box itself: there the box is in front
// of the bar, also where a box too tall for the desktop covers its title.
bool on_box(const PULLDOWN *pd, short x, short y) {
  OBJECT *tree = pd->owner->tree;
  GRECT r;
  mt_objc_offset(tree, pd->box, &r.g_x, &r.g_y, aes_global);
  r.g_w = tree[pd->box].ob_width;
  r.g_h = tree[pd->box].ob_height;
  return grect_contains(r, x, y);
}

// The enabled title under the point, unless the open box lies over it.
short title_outside_box(const PULLDOWN *pd, short x, short y) {
  return on_box(pd, x, y) ? -1 : title_at(pd->owner, x, y);
}

enum class Step { Stay, Cancel, Choose };

// A key while the menu is open.
Step menu_key(PULLDOWN *pd, short key, short kstate) {
  WMENU *wm = pd->owner;
  if (kstate & K_ALT) {
    const short t = title_by_letter(wm, scan_char(key));
    if (t >= 1) {
      if (t != pd->title) switch_to(pd, t, 1);
      else if (pd->hl < 0) set_hl(pd, first_entry(pd));
      return Step::Stay;
    }
  }
  const OBJECT *tree = wm->tree;
  switch (scan_of(key)) {
    case SCAN_RETURN:
    case SCAN_ENTER:
      return pd->hl > 0 ? Step::Choose : Step::Stay;
    case SCAN_ESC:
    case SCAN_UNDO:
    case SCAN_F10:
      return Step::Cancel;
    case SCAN_UP:
      set_hl(pd, next_item(tree, pd->box, pd->hl, kBackward, is_selectable));
      break;
    case SCAN_DOWN:
      set_hl(pd, next_item(tree, pd->box, pd->hl, kForward, is_selectable));
      break;
    case SCAN_HOME:
      set_hl(pd, next_item(tree, pd->box, -1, (kstate & (K_RSHIFT | K_LSHIFT)) ? kBackward : kForward,
                           is_selectable));
      break;
    case SCAN_LEFT:
      switch_to(pd, next_item(tree, wm->active, pd->title, kBackward, is_enabled), 1);
      break;
    case SCAN_RIGHT:
      switch_to(pd, next_item(tree, wm->active, pd->title, kForward, is_enabled), 1);
      break;
    default:
      break;
  }
  return Step::Stay;
}

// Messages that come while the menu is open wait here, in their order,
// for the program: they go back to its queue once the menu has closed.
struct Held {
  short msg[kMaxHeld][8];
  int n = 0;
  // Keeps one; true when the menu must close at once, without a choice: the
  // system's end (AP_TERM), the loss of the windows (AC_CLOSE), a full store.
  bool keep(const short m[8]) {
    std::memcpy(msg[n++], m, sizeof msg[0]);
    return m[0] == AP_TERM || m[0] == AC_CLOSE || n == kMaxHeld;
  }
};

// Waits for the held button's release, keeping the messages that come
// meanwhile; false when one of them closes the menu first.
bool wait_release(Held *held) {
  for (;;) {
    short msg[8], x, y, buttons, kstate, key, clicks;
    const short ev = mt_evnt_multi(MU_BUTTON | MU_MESAG, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   msg, 0, &x, &y, &buttons, &kstate, &key, &clicks, aes_global);
    if ((ev & MU_MESAG) && held->keep(msg)) return false;
    if (ev & MU_BUTTON) return true;
  }
}

// Runs one open menu until it closes; 1 with *title_out and *entry_out
// written when an entry was chosen, 0 otherwise.
short open_menu(WMENU *wm, short title, int by_key, short *title_out, short *entry_out) {
  mt_wind_update(BEG_UPDATE, aes_global);
  mt_wind_update(BEG_MCTRL, aes_global);
  mt_graf_mouse(ARROW, nullptr, aes_global);
  PULLDOWN pd{};
  pd.owner = wm;
  open_box(&pd, title);
  if (by_key) set_hl(&pd, first_entry(&pd));

  short x, y, buttons, kstate, key = 0, clicks;
  mt_graf_mkstate(&x, &y, &buttons, &kstate, aes_global);
  bool down = buttons & 1;
  // The release of the held button chooses an entry only once the pointer
  // has been off the box since the box opened: a click on a title whose box
  // opens under the pointer only opens it.
  bool armed = !on_box(&pd, x, y);
  short chosen = -1;
  short msg[8];
  Held held;
  for (bool done = false; !done;) {
    const short ev = mt_evnt_multi(MU_KEYBD | MU_BUTTON | MU_M1 | MU_MESAG, 1, 1, down ? 0 : 1, 1,
                                   x, y, 1, 1, 0, 0, 0, 0, 0, msg, 0, &x, &y, &buttons, &kstate,
                                   &key, &clicks, aes_global);
    if ((ev & MU_MESAG) && held.keep(msg)) break;
    if (ev & MU_M1) {
      const short t = title_outside_box(&pd, x, y);
      if (t >= 1) {
        if (t != pd.title) {
          switch_to(&pd, t, 0);
          armed = false;  // until the pointer is seen outside the new box
        } else if (pd.hl_mouse) set_hl(&pd, -1);  // the pointer has left the box for its title
      } else {
        const short e = entry_under(&pd, x, y);
        set_hl(&pd, e >= 1 ? e : -1);
        pd.hl_mouse = pd.hl >= 1;
      }
      if (!on_box(&pd, x, y)) armed = true;
    }
    if (ev & MU_KEYBD) {
      const Step s = menu_key(&pd, key, kstate);
      if (s == Step::Choose) chosen = pd.hl;
      if (s != Step::Stay) break;
    }
    if (!(ev & MU_BUTTON)) continue;
    const short under = entry_under(&pd, x, y);
    if (down) {  // the release
      if (under >= 1 && armed) {
        chosen = under;
        done = true;
      } else {
        down = false;
        if (under < 0 && title_at(wm, x, y) != pd.title) done = true;
      }
      continue;
    }
    const short t2 = title_outside_box(&pd, x, y);  // a press
    if (under >= 1 || t2 == pd.title || (t2 < 1 && under < 0)) {
      // The menu closes on the release; until then messages are held as
      // above, and a request to end closes it at once, without a choice.
      if (wait_release(&held) && under >= 1) chosen = under;
      done = true;
    } else if (t2 >= 1) {
      switch_to(&pd, t2, 0);
      down = true;
      armed = !on_box(&pd, x, y);
    }
  }
  close_box(&pd);
  mt_wind_update(END_MCTRL, aes_global);
  mt_wind_update(END_UPDATE, aes_global);
  if (held.n > 0) mt_appl_write(gl_apid, static_cast<short>(16 * held.n), held.msg, aes_global);
  if (chosen < 1) return 0;
  *title_out = pd.title;
  *entry_out = chosen;
  return 1;
}

short top_window() {
  short top = -1, w2, w3, w4;
  mt_wind_get(0, WF_TOP, &top, &w2, &w3, &w4, aes_global);
  return top;
}

// Whether the entry's shortcut word matches the modifiers and the key whose
// character is c.
bool shortcut_matches(const char *text, short mods, short key, unsigned char c) {
  const size_t len = std::strlen(text);
  if (len == 0 || len > kMaxShortcutText) return false;
  char word[kMaxShortcutText + 1];
  std::memcpy(word, text, len + 1);
  int k = static_cast<int>(len) - 1;
  if (word[k] == ' ') --k;
  if (k < 0 || word[k] == ' ') return false;
  word[k + 1] = '\0';
  int start = k;
  while (start > 0 && word[start - 1] != ' ') --start;
  const char *w = word + start;
  short bits = 0;
  for (;; ++w) {
    if (*w == kMarkShift) bits |= kModShift;
    else if (*w == kMarkControl) bits |= kModControl;
    else if (*w == kMarkAlternate) bits |= kModAlternate;
    else break;
  }
  if (bits != mods || *w == '\0') return false;
  const unsigned scan = scan_of(key);
  if (w[1] == '\0') {
    return same_letter(static_cast<unsigned char>(*w), c);
  }
  for (const KeyName &name : kKeyNames)
    if (std::strcmp(w, name.name) == 0) return scan == name.scan;
  if (w[0] == 'F' && w[1] >= '1' && w[1] <= '9') {
    const unsigned n = w[2] == '0' ? 10 : static_cast<unsigned>(w[1] - '0');
    return scan == n + SCAN_F1 - 1 || scan == n + SCAN_SHIFT_F1 - 1;
  }
  return false;
}

// Whether the n objects of tree have what the bar relies on: a bar and a
// screen box under the root, a title box in the bar, titles that carry a
// text, and a drop-down box for every title.
bool menu_structure(const OBJECT *tree, int n) {
  const auto in_tree = [n](short o) { return o >= 1 && o < n; };
  const short bar = tree[ROOT].ob_head, screen = tree[ROOT].ob_tail;
  if (!in_tree(bar) || !in_tree(screen) || bar == screen) return false;
  const short active = tree[bar].ob_head;
  if (!in_tree(active)) return false;
  const ChildList titles = children(tree, active);
  for (short i = 0; i < titles.n; ++i) {
    const OBJECT &t = tree[titles.member[i]];
    const unsigned type = t.ob_type & 0xFF;
    if ((type != G_TITLE && type != G_STRING) || t.ob_spec.free_string == nullptr) return false;
  }
  // box_of_title pairs the n-th title with the n-th box, also past 64 titles.
  short t = tree[active].ob_head, b = tree[screen].ob_head;
  for (int i = 0; t >= 0 && t != active && i < n; ++i, t = tree[t].ob_next, b = tree[b].ob_next)
    if (!in_tree(b) || b == screen) return false;
  return true;
}

}  // namespace

WMENU *wmenu_create(short handle, OBJECT *tree) {
  const int n = tree_count(tree);
  if (!menu_structure(tree, n)) return nullptr;
  WMENU *wm = new (std::nothrow) WMENU;
  if (!wm) return nullptr;
  wm->tree = new (std::nothrow) OBJECT[n];
  if (!wm->tree) {
    delete wm;
    return nullptr;
  }
  std::memcpy(wm->tree, tree, sizeof(OBJECT) * static_cast<size_t>(n));
  fix_menu(wm->tree);
  wm->handle = handle;
  wm->bar = wm->tree[ROOT].ob_head;
  wm->screen = wm->tree[ROOT].ob_tail;
  wm->active = wm->tree[wm->bar].ob_head;
  wm->height = static_cast<unsigned short>(wm->tree[wm->active].ob_height);
  wm->tree[wm->bar].ob_spec.index = kBarSpec;
  wm->tree[wm->bar].ob_state &= ~(OS_OUTLINED | OS_SHADOWED);
  return wm;
}

void wmenu_delete(WMENU *wm) {
  if (!wm) return;
  delete[] wm->tree;
  delete wm;
}

void wmenu_window(WMENU *wm, short handle) { wm->handle = handle; }

OBJECT *wmenu_tree(WMENU *wm) { return wm->tree; }

int wmenu_height(WMENU *wm) { return wm->height + 1; }

void wmenu_work(WMENU *wm, GRECT *r) {
  mt_wind_get_grect(wm->handle, WF_WORKXYWH, r, aes_global);
  const short m = bar_area(wm, *r).g_h;
  r->g_y = static_cast<short>(r->g_y + m);
  r->g_h = static_cast<short>(r->g_h - m);
}

void wmenu_redraw(WMENU *wm, const GRECT *clip) {
  GRECT c;
  if (!bar_clip(wm, *clip, &c)) return;
  mt_objc_draw_grect(wm->tree, wm->bar, MAX_DEPTH, &c, aes_global);
}

void wmenu_redraw_bar(WMENU *wm) {
  mt_wind_update(BEG_UPDATE, aes_global);
  const GRECT work = place_bar(wm);
  draw_bar_area(wm, bar_area(wm, work));
  mt_wind_update(END_UPDATE, aes_global);
}

short wmenu_click(WMENU *wm, short x, short y, short *title, short *entry) {
  const GRECT work = place_bar(wm);
  if (!grect_contains(bar_area(wm, work), x, y)) return -1;
  if (top_window() != wm->handle) return -1;
  const short t = title_at(wm, x, y);
  if (t < 1) return 0;
  return open_menu(wm, t, 0, title, entry);
}

short wmenu_key(WMENU *wm, short kstate, short key, short *title, short *entry) {
  if (top_window() != wm->handle) return -1;
  if ((kstate & (K_CTRL | K_ALT)) == K_ALT) {
    const short t = title_by_letter(wm, scan_char(key));
    if (t >= 1) return open_menu(wm, t, 1, title, entry);
  }
  if (scan_of(key) == SCAN_F10 && (kstate & 0x0F) == 0) {
    const short t = next_item(wm->tree, wm->active, -1, kForward, is_enabled);
    if (t >= 1) return open_menu(wm, t, 1, title, entry);
  }
  const short mods = static_cast<short>((kstate & 0x0E) | ((kstate & K_RSHIFT) << 1));
  const unsigned char c = scan_char(key);
  const OBJECT *tree = wm->tree;
  const ChildList titles = children(tree, wm->active);
  for (short i = 0; i < titles.n; ++i) {
    const short t = titles.member[i];
    if (!is_enabled(tree[t])) continue;
    const ChildList entries = children(tree, box_of_title(wm, t));
    for (short j = 0; j < entries.n; ++j) {
      const OBJECT &e = tree[entries.member[j]];
      if (!is_selectable(e) || e.ob_spec.free_string[0] == '-') continue;
      if (!shortcut_matches(e.ob_spec.free_string, mods, key, c)) continue;
      *title = t;
      *entry = entries.member[j];
      return 1;
    }
  }
  return -1;
}
