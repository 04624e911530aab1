// The program's desktop menu bar (mt_menu_bar) in the strip at the top of
// the screen. The tree has GEM's menu structure: the root's first child is
// the bar, whose first child holds the titles; the root's last child holds
// one drop-down box for each title, in the titles' order. Pointing at a
// title, or pressing on it, drops its box; moving over the entries
// highlights them, moving onto another title drops that one's box; a press
// on an enabled entry (or a release there after a press on the title)
// sends MN_SELECTED (msg[3] the title, msg[4] the entry, msg[7] the box)
// and leaves the title selected until the program calls mt_menu_tnormal;
// a press off the titles and the box closes it without a choice. The screen under a box is saved in a
// buffer sized for the largest box when the bar is installed.
#include <algorithm>
#include <vector>

#include "host/aes/aes.h"

namespace host {
namespace aes {
namespace {

constexpr int kMaxTitles = 64;

struct State {
  OBJECT *tree = nullptr;
  short bar = -1, titles = -1, screen = -1;
  std::vector<uint8_t> save;
} m;

short first_child(short obj) {
  short c = m.tree[obj].ob_head;
  return c == obj ? -1 : c;
}

short next_sibling(short parent, short obj) {
  short n = m.tree[obj].ob_next;
  return n == parent ? -1 : n;
}

// The drop-down box of a title: the n-th box for the n-th title.
short box_of(short title) {
  short t = first_child(m.titles), b = first_child(m.screen);
  for (int i = 0; i < kMaxTitles && t >= 0 && b >= 0; ++i) {
    if (t == title) return b;
    t = next_sibling(m.titles, t);
    b = next_sibling(m.screen, b);
  }
  return -1;
}

short title_at(int x, int y) {
  if (!m.tree) return -1;
  short t = mt_objc_find(m.tree, m.titles, 1, static_cast<short>(x), static_cast<short>(y),
                         aes_global);
  if (t < 0 || t == m.titles || (m.tree[t].ob_state & OS_DISABLED) || box_of(t) < 0) return -1;
  return t;
}

GRECT box_area(short box) {
  GRECT s = object_area(m.tree, box);
  intersect(screen_rect(), &s);
  return s;
}

void draw_title(short title) {
  GRECT r = object_rect(m.tree, title);
  mt_objc_draw_grect(m.tree, m.bar, MAX_DEPTH, &r, aes_global);
}

short entry_at(short box, const GRECT &area, int x, int y) {
  if (!grect_contains(area, x, y)) return -1;
  short o = mt_objc_find(m.tree, box, 1, static_cast<short>(x), static_cast<short>(y), aes_global);
  if (o < 0 || o == box || (m.tree[o].ob_state & OS_DISABLED)) return -1;
  return o;
}

void set_state(short obj, bool selected, const GRECT &clip_rect) {
  short st = static_cast<short>(selected ? (m.tree[obj].ob_state | OS_SELECTED)
                                         : (m.tree[obj].ob_state & ~OS_SELECTED));
  mt_objc_change_grect(m.tree, obj, 0, &clip_rect, st, 1, aes_global);
}

// Drops the title's box and follows the mouse until a choice or a close.
void run(short title) {
  short box = -1, hl = -1;
  GRECT area{};
  auto open = [&](short t) {
    title = t;
    set_state(title, true, screen_rect());
    box = box_of(title);
    // The box lies below its title, inside the screen.
    GRECT tr = object_rect(m.tree, title);
    GRECT br = object_rect(m.tree, box);
    GRECT sr = screen_rect();
    int x = std::clamp<int>(tr.g_x, 1, std::max(1, sr.g_w - br.g_w - 3));
    int y = aes_strip_height();
    m.tree[box].ob_x = static_cast<short>(m.tree[box].ob_x + x - br.g_x);
    m.tree[box].ob_y = static_cast<short>(m.tree[box].ob_y + y - br.g_y);
    area = box_area(box);
    if (static_cast<size_t>(area.g_w) * area.g_h > m.save.size()) area.g_w = area.g_h = 0;
    save_pixels(area, m.save.data());
    mt_objc_draw_grect(m.tree, box, MAX_DEPTH, &area, aes_global);
    hl = -1;
  };
  auto close = [&](bool keep_title) {
    if (hl >= 0) m.tree[hl].ob_state &= ~OS_SELECTED;
    restore_pixels(area, m.save.data());
    if (!keep_title) set_state(title, false, screen_rect());
  };
  open(title);
  short chosen = -1;
  RawEvent e;
  bool ended = false;  // a request to end came: the program is to hear of it at once
  for (;;) {
    if (!next_raw(&e)) {
      ended = true;
      break;
    }
    if (e.kind == EventKind::Key) {
      keep_key(e);
      continue;
    }
    int x = mouse_x(), y = mouse_y();
    short t = title_at(x, y);
    if (e.kind == EventKind::Move) {
      if (t >= 0 && t != title) {
        close(false);
        open(t);
        continue;
      }
      short o = entry_at(box, area, x, y);
      if (o != hl) {
        if (hl >= 0) set_state(hl, false, area);
        if (o >= 0) set_state(o, true, area);
        hl = o;
      }
      continue;
    }
    if (!e.down) {
      short o = entry_at(box, area, x, y);
      if (o >= 0) {  // a press on the title dragged onto an entry
        chosen = o;
        break;
      }
      continue;
    }
    short o = entry_at(box, area, x, y);
    if (o >= 0) {
      chosen = o;
      break;
    }
    if (t >= 0 && t != title) {
      close(false);
      open(t);
      continue;
    }
    if (t == title || grect_contains(area, x, y)) continue;  // the open title, a separator, the frame
    break;                                            // elsewhere: closed without a choice
  }
  close(chosen >= 0);
  if (chosen >= 0) {
    short msg[8] = {MN_SELECTED, apid(), 0, title, chosen, 0, 0, box};
    post(msg);
  }
  // The press that ended the menu is the menu's, and so is its release
  // (not awaited when the program is being asked to end).
  while (!ended && (buttons() & 1) && next_raw(&e))
    if (e.kind == EventKind::Key) keep_key(e);
}

}  // namespace

void menu_reset() {
  m.tree = nullptr;
  m.save.clear();
  m.save.shrink_to_fit();
}

bool menu_installed() { return m.tree != nullptr; }

void draw_menu_strip(const GRECT &c) {
  if (!m.tree) return;
  GRECT r = c;
  mt_objc_draw_grect(m.tree, m.bar, MAX_DEPTH, &r, aes_global);
}

bool menu_press(int x, int y) {
  short t = title_at(x, y);
  if (t >= 0) run(t);
  return true;
}

bool menu_hover(int x, int y) {
  short t = title_at(x, y);
  if (t < 0) return false;
  run(t);
  return true;
}

}  // namespace aes
}  // namespace host

using namespace host;
using namespace host::aes;

extern "C" {

short mt_menu_bar(OBJECT *tree, short show, short *) {
  if (show == 0) {
    if (!m.tree || (tree && tree != m.tree)) return m.tree ? 0 : 1;
    m.tree = nullptr;
  } else if (show == 1) {
    if (!tree) return 0;
    short bar = tree[0].ob_head;
    if (bar < 0) return 0;
    short titles = tree[bar].ob_head, screen = tree[0].ob_tail;
    if (titles < 0 || screen < 0 || screen == bar) return 0;
    m.tree = tree;
    m.bar = bar;
    m.titles = titles;
    m.screen = screen;
    GRECT sr = screen_rect();
    tree[0].ob_x = tree[0].ob_y = 0;
    tree[0].ob_width = sr.g_w;
    tree[bar].ob_x = tree[bar].ob_y = 0;
    tree[bar].ob_width = sr.g_w;
    tree[bar].ob_height = static_cast<short>(aes_strip_height() - 1);
    // A box is shown clipped to the screen: no buffer larger than the screen.
    size_t largest = 0;
    short b = first_child(screen);
    for (int i = 0; i < kMaxTitles && b >= 0; ++i, b = next_sibling(screen, b)) {
      GRECT a = object_area(tree, b);
      int w = std::clamp<int>(a.g_w, 0, sr.g_w), h = std::clamp<int>(a.g_h, 0, sr.g_h);
      largest = std::max(largest, static_cast<size_t>(w) * static_cast<size_t>(h));
    }
    m.save.assign(largest, 0);
  } else {
    return m.tree ? apid() : -1;  // the owner of the bar shown
  }
  GRECT strip{0, 0, screen_rect().g_w, static_cast<short>(aes_strip_height())};
  draw_strip(strip);
  return 1;
}

short mt_menu_tnormal(OBJECT *tree, short title, short normal, short *) {
  if (!tree || title < 0) return 0;
  if (normal)
    tree[title].ob_state &= ~OS_SELECTED;
  else
    tree[title].ob_state |= OS_SELECTED;
  if (tree == m.tree) draw_title(title);
  return 1;
}

}  // extern "C"
