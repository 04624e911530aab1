// The window manager: what a press does on a frame, on a window below the
// top one, or on the strip. It only ever sends messages to the window's
// owner; moving, sizing, topping, closing and iconifying are the program's
// to do with mt_wind_set. The closer, fuller and iconifier act when the
// button is released over them; the name bar, the sizer and the sliders
// drag an outline and report where it was let go; the arrows and the
// slider tracks act at once and repeat while the button stays down over
// them (one message at a time in the queue).
#include <algorithm>

#include "host/aes/aes.h"

namespace host {
namespace aes {
namespace {

constexpr int kRepeatFirst = 300;  // ms before the first repeat
constexpr int kRepeatNext = 60;

struct Repeat {
  bool active = false;
  short handle = 0, action = 0;
  Part part = P_NONE;
  int64_t next = 0;
} rep;

GRECT inner(const GRECT &r) {
  return {static_cast<short>(r.g_x + 1), static_cast<short>(r.g_y + 1),
          static_cast<short>(r.g_w - 2), static_cast<short>(r.g_h - 2)};
}

// Shows the gadget pressed while the pointer is over it; true when the
// button went up over it.
bool watch(const GRECT &gadget) {
  GRECT in = inner(gadget);
  GRECT vis = in;
  bool onscreen = intersect(aes_desk(), &vis);
  auto show = [&] {
    if (!onscreen) return;
    clip(vis);
    invert(in);
  };
  bool over = true;
  show();
  RawEvent e;
  bool ok = true;
  while ((buttons() & 1) && (ok = next_raw(&e))) {
    if (e.kind == EventKind::Key) keep_key(e);
    bool now = grect_contains(gadget, mouse_x(), mouse_y());
    if (now != over) {
      show();
      over = now;
    }
  }
  if (over) show();
  return ok && over;
}

// Drags an outline: shape(dx, dy) gives the outline for the pointer moved
// by (dx, dy) from the press. Returns false when the drag was cut short.
template <typename Shape>
bool drag(Shape shape, GRECT *result) {
  int x0 = mouse_x(), y0 = mouse_y();
  GRECT cur = shape(0, 0);
  clip(aes_desk());
  xor_box(cur);
  RawEvent e;
  bool ok = true;
  while ((buttons() & 1) && (ok = next_raw(&e))) {
    if (e.kind == EventKind::Key) {
      keep_key(e);
      continue;
    }
    GRECT n = shape(mouse_x() - x0, mouse_y() - y0);
    if (n.g_x == cur.g_x && n.g_y == cur.g_y && n.g_w == cur.g_w && n.g_h == cur.g_h) continue;
    clip(aes_desk());
    xor_box(cur);
    xor_box(n);
    cur = n;
  }
  clip(aes_desk());
  xor_box(cur);
  *result = cur;
  return ok;
}

short arrow_action(Part p) {
  switch (p) {
    case P_UP: return WA_UPLINE;
    case P_DOWN: return WA_DNLINE;
    case P_VPAGEUP: return WA_UPPAGE;
    case P_VPAGEDN: return WA_DNPAGE;
    case P_LEFT: return WA_LFLINE;
    case P_RIGHT: return WA_RTLINE;
    case P_HPAGELF: return WA_LFPAGE;
    case P_HPAGERT: return WA_RTPAGE;
    default: return -1;
  }
}

// Where the slider was let go, in thousandths of the track's free length.
short slider_position(int pos, int track_start, int free) {
  if (free <= 0) return 0;
  return static_cast<short>(std::clamp((pos - track_start) * 1000 / free, 0, 1000));
}

}  // namespace

void wm_repeat_reset() { rep = Repeat{}; }

int64_t wm_repeat_deadline() { return rep.active ? rep.next : -1; }

void wm_repeat_tick() {
  if (!rep.active) return;
  View v;
  if (!(buttons() & 1) || !view_of(rep.handle, &v) || !v.top) {
    rep.active = false;
    return;
  }
  if (clock_ms() < rep.next) return;
  rep.next = clock_ms() + kRepeatNext;
  if (hit(layout(v), mouse_x(), mouse_y()) != rep.part) return;  // paused off the gadget
  if (!queued(WM_ARROWED, rep.handle)) post_window(WM_ARROWED, rep.handle, rep.action, 0, 0, 0);
}

bool wm_press(const RawEvent &e) {
  if (e.y < aes_strip_height()) return strip_press(e.x, e.y);
  short h = window_at(e.x, e.y);
  if (h <= 0) return false;
  View v;
  if (!view_of(h, &v)) return false;
  if (!v.top) {
    post_window(WM_TOPPED, h, 0, 0, 0, 0);
    return true;
  }
  Layout l = layout(v);
  Part p = hit(l, e.x, e.y);
  if (v.iconified && e.clicks >= 2) {
    GRECT r = uniconify_rect(h);
    post_window(WM_UNICONIFY, h, r.g_x, r.g_y, r.g_w, r.g_h);
    return true;
  }
  GRECT desk = aes_desk();
  GRECT to;
  switch (p) {
    case P_WORK:
    case P_NONE:
      return false;
    case P_CLOSER:
      if (watch(l.closer)) post_window(WM_CLOSED, h, 0, 0, 0, 0);
      return true;
    case P_FULLER:
      if (watch(l.fuller)) post_window(WM_FULLED, h, 0, 0, 0, 0);
      return true;
    case P_ICONIFIER:
      if (watch(l.iconifier)) {
        GRECT r = icon_slot(h);
        post_window(WM_ICONIFY, h, r.g_x, r.g_y, r.g_w, r.g_h);
      }
      return true;
    case P_MOVER: {
      GRECT o = v.curr;
      auto shape = [&](int dx, int dy) {
        GRECT r = o;
        r.g_x = static_cast<short>(o.g_x + dx);
        r.g_y = static_cast<short>(std::max<int>(desk.g_y, o.g_y + dy));
        return r;
      };
      if (drag(shape, &to) && (to.g_x != o.g_x || to.g_y != o.g_y))
        post_window(WM_MOVED, h, to.g_x, to.g_y, to.g_w, to.g_h);
      return true;
    }
    case P_SIZER: {
      GRECT o = v.curr;
      int g = gadget();
      auto shape = [&](int dx, int dy) {
        GRECT r = o;
        r.g_w = static_cast<short>(std::clamp(o.g_w + dx, 5 * g, desk.g_x + desk.g_w - o.g_x + 4 * g));
        r.g_h = static_cast<short>(std::clamp(o.g_h + dy, 4 * g, desk.g_y + desk.g_h - o.g_y + 4 * g));
        return r;
      };
      if (drag(shape, &to) && (to.g_w != o.g_w || to.g_h != o.g_h))
        post_window(WM_SIZED, h, to.g_x, to.g_y, to.g_w, to.g_h);
      return true;
    }
    case P_VSLIDER: {
      GRECT t = l.vtrack, sl = l.vslider;
      int free = t.g_h - sl.g_h;
      if (free <= 0) return true;
      auto shape = [&](int, int dy) {
        GRECT r = sl;
        r.g_y = static_cast<short>(std::clamp(sl.g_y + dy, int(t.g_y), t.g_y + free));
        return r;
      };
      if (drag(shape, &to) && to.g_y != sl.g_y)
        post_window(WM_VSLID, h, slider_position(to.g_y, t.g_y, free), 0, 0, 0);
      return true;
    }
    case P_HSLIDER: {
      GRECT t = l.htrack, sl = l.hslider;
      int free = t.g_w - sl.g_w;
      if (free <= 0) return true;
      auto shape = [&](int dx, int) {
        GRECT r = sl;
        r.g_x = static_cast<short>(std::clamp(sl.g_x + dx, int(t.g_x), t.g_x + free));
        return r;
      };
      if (drag(shape, &to) && to.g_x != sl.g_x)
        post_window(WM_HSLID, h, slider_position(to.g_x, t.g_x, free), 0, 0, 0);
      return true;
    }
    default: {
      short action = arrow_action(p);
      if (action < 0) return true;  // the outer line, the information line
      post_window(WM_ARROWED, h, action, 0, 0, 0);
      rep = Repeat{true, h, action, p, clock_ms() + kRepeatFirst};
      return true;
    }
  }
}

}  // namespace aes
}  // namespace host
