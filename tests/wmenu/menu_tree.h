// A standard GEM menu tree built in memory, for the window menu bar's tests
// and benchmarks. Sizes follow the system font of the running toolkit.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/gem.h"
#include "platform/toolkit.h"

namespace wmenu_test {

struct EntryDef {
  std::string text;
  unsigned short state = 0;
};
struct TitleDef {
  std::string text;
  unsigned short state = 0;
  std::vector<EntryDef> entries;
};

constexpr unsigned kBoxSpec = 0x00FF1100;  // frame one pixel outside, black on white
constexpr unsigned short kOtherState = 0x4000;  // a state bit that draws nothing

// A standard GEM menu tree: root; bar; title box with the titles (one
// character apart); screen box with one drop-down box per title, its entries
// in columns of `rows` (all in one column when 0).
class MenuTree {
 public:
  // Objects are laid out in one array in a fixed order: root 0, bar 1, title box 2, titles from 3,
  // the screen box, then each drop-down box followed directly by its entries. The links and the
  // index accessors both rely on that order.
  explicit MenuTree(const std::vector<TitleDef> &titles, int rows = 0) {
    const short wc = gl_wchar, hc = gl_hchar, th = static_cast<short>(hc + 3);
    const short nt = static_cast<short>(titles.size());
    // The 4 covers root, bar, title box and screen box. The total must match the layout exactly,
    // because set() writes by index without growing the array.
    size_t n = 4 + titles.size();
    for (const TitleDef &t : titles) n += 1 + t.entries.size();
    obj_.resize(n);
    const short screen = static_cast<short>(3 + nt);
    set(0, G_IBOX, -1, 1, screen, 0, 0, gl_desk.g_w, gl_desk.g_h);
    set(1, G_BOX, screen, 2, 2, 0, 0, gl_desk.g_w, th);
    obj_[1].ob_spec.index = 0x00001100;
    obj_[1].ob_state = OS_OUTLINED | OS_SHADOWED | kOtherState;
    short x = 0;
    for (short i = 0; i < nt; ++i) {
      const short o = static_cast<short>(3 + i), w = static_cast<short>(titles[i].text.size() * wc);
      set(o, G_TITLE, i + 1 < nt ? o + 1 : 2, -1, -1, x, 0, w, th);
      obj_[o].ob_spec.free_string = text(titles[i].text);
      obj_[o].ob_state = titles[i].state;
      // The gap is added after the last title too: with 8-pixel characters, two four-letter titles
      // leave x at 80, not 72.
      x = static_cast<short>(x + w + wc);
    }
    set(2, G_IBOX, 1, nt ? 3 : -1, nt ? screen - 1 : -1, 2 * wc, 0, static_cast<short>(x + 4 * wc), th);
    short o = static_cast<short>(screen + 1);
    set(screen, G_IBOX, 0, nt ? o : -1, -1, 0, th, gl_desk.g_w, gl_desk.g_h);
    for (short i = 0; i < nt; ++i) {
      const std::vector<EntryDef> &es = titles[i].entries;
      // Starting at 1 keeps a box without entries one character wide.
      size_t width = 1;
      for (const EntryDef &e : es) width = std::max(width, e.text.size());
      const short ew = static_cast<short>(width * wc);
      const short ne = static_cast<short>(es.size());
      // At least 1, so that an empty menu does not divide by zero below.
      const short per = static_cast<short>(rows > 0 ? rows : std::max<short>(ne, 1));
      // Rounds up: 7 entries with rows = 3 give 3 columns, and entry 4 lands in column 1, row 1.
      const short cols = static_cast<short>((ne + per - 1) / per);
      const short box = o;
      boxes_.push_back(box);
      // The next box comes right after this one's entries; the last sibling links back to its
      // parent, as GEM trees require.
      const short next = i + 1 < nt ? static_cast<short>(box + 1 + ne) : screen;
      set(box, G_BOX, next, ne ? box + 1 : -1, ne ? box + ne : -1, 0, 0,
          static_cast<short>(ew * std::max<short>(cols, 1)), static_cast<short>(std::min(ne, per) * hc));
      obj_[box].ob_spec.index = static_cast<long>(kBoxSpec);
      obj_[box].ob_state = OS_SHADOWED;
      // Added even for a menu without entries, so that indices stay in step with the titles.
      entries_.emplace_back();
      for (short k = 0; k < ne; ++k) {
        const short e = static_cast<short>(box + 1 + k);
        set(e, G_STRING, k + 1 < ne ? e + 1 : box, -1, -1, static_cast<short>(k / per * ew),
            static_cast<short>(k % per * hc), ew, hc);
        obj_[e].ob_spec.free_string = text(es[k].text);
        obj_[e].ob_state = es[k].state;
        entries_.back().push_back(e);
      }
      o = static_cast<short>(box + 1 + ne);
    }
    // The last box's index is known only after the loop, so the tail is filled in here.
    obj_[screen].ob_tail = nt ? boxes_.back() : -1;
    // Marks the end of the array: the last entry, the last box if it is empty, or the screen box
    // when there are no titles.
    obj_.back().ob_flags |= OF_LASTOB;
  }
  OBJECT *tree() { return obj_.data(); }
  size_t size() const { return obj_.size(); }
  short title(int i) const { return static_cast<short>(3 + i); }
  short box(int i) const { return boxes_[i]; }
  short entry(int t, int e) const { return entries_[t][e]; }

 private:
  // Links of -1 mean none. Flags, state and ob_spec are not touched and stay zero from the resize
  // unless the constructor sets them.
  void set(short o, unsigned short type, int next, int head, int tail, short x, short y, short w,
           short h) {
    OBJECT &ob = obj_[o];
    ob.ob_type = type;
    ob.ob_next = static_cast<short>(next);
    ob.ob_head = static_cast<short>(head);
    ob.ob_tail = static_cast<short>(tail);
    ob.ob_x = x;
    ob.ob_y = y;
    ob.ob_width = w;
    ob.ob_height = h;
  }
  char *text(const std::string &s) {
    texts_.push_back(s);
    return texts_.back().data();
  }
  std::vector<OBJECT> obj_;
  // Owns the strings that ob_spec points into. A deque keeps existing elements in place on
  // push_back, whereas a reallocating vector could move short strings and leave those pointers
  // dangling.
  std::deque<std::string> texts_;
  std::vector<short> boxes_;
  std::vector<std::vector<short>> entries_;
};

}  // namespace wmenu_test
