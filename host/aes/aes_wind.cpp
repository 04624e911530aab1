// The window table and the window stack. A handle names a slot of a fixed
// table (1 .. kMaxWindows - 1; 0 is the desktop); the stack lists the open
// windows, the top one first. Every rectangle list is computed from the
// stack when asked: the window's area, cut to the desktop, less every
// window above it. Each change of the stack or of a window's place repaints
// what it uncovers (frames and desktop by the AES, WM_REDRAW to the owner
// of each window whose work area shows there); nothing here moves or sizes
// a window except the program's own mt_wind_set. Every rectangle a program
// hands in is first brought into the range where the frame arithmetic
// cannot wrap (sane()).
#include <algorithm>
#include <cstring>

#include "host/aes/aes.h"

namespace host {
namespace aes {
namespace {

constexpr int kMaxRects = 256;  // pieces of one rectangle list
constexpr short kIconKind = NAME | MOVER;

struct Window {
  bool used = false, open = false, iconified = false;
  short kind = 0;
  GRECT curr{}, prev{}, full{}, unicon{};
  const char *name = nullptr, *info = nullptr;
  short hslide = 1, vslide = 1, hslsize = -1, vslsize = -1;
  GRECT list[kMaxRects];
  int nlist = 0, next = 0;
};

Window win[kMaxWindows];
short stack[kMaxWindows];  // open windows, top first
int depth = 0;
GRECT desk_list[kMaxRects];
int desk_n = 0, desk_next = 0;

bool valid(short h) { return h > 0 && h < kMaxWindows && win[h].used; }

short effective_kind(const Window &w) { return w.iconified ? kIconKind : w.kind; }

GRECT work_area(const Window &w) { return work_of(effective_kind(w), w.curr); }

int stack_pos(short h) {
  for (int i = 0; i < depth; ++i)
    if (stack[i] == h) return i;
  return -1;
}

void unstack(short h) {
  int p = stack_pos(h);
  if (p < 0) return;
  std::memmove(stack + p, stack + p + 1, sizeof(short) * (depth - p - 1));
  --depth;
}

void push_top(short h) {
  unstack(h);
  std::memmove(stack + 1, stack, sizeof(short) * depth);
  stack[0] = h;
  ++depth;
}

// Windows keep their top edge below the menu strip, as in GEM, and a grip
// of their title bar on the desktop, as desktop window managers do: the
// bar's whole height above the desktop's bottom edge, and at least four
// gadgets of its width (all of a narrower window) inside its left and
// right edges, so that wherever a program puts a window, it can be dragged
// back.
GRECT placed(GRECT r) {
  const GRECT d = aes_desk();
  const int grip_w = std::min<int>(std::max<int>(r.g_w, 1), 4 * gadget());
  const int grip_h = gadget();
  int x = r.g_x, y = r.g_y;
  x = std::min(x, d.g_x + d.g_w - grip_w);
  x = std::max(x, d.g_x - r.g_w + grip_w);
  y = std::min(y, d.g_y + d.g_h - grip_h);
  y = std::max<int>(y, d.g_y);
  r.g_x = static_cast<short>(x);
  r.g_y = static_cast<short>(y);
  return r;
}

// Cuts the pieces in list by r; false when the list would overflow, in which
// case the pieces stay as they were.
bool cut(GRECT *list, int *n, const GRECT &r) {
  GRECT out[kMaxRects];
  int m = 0;
  for (int i = 0; i < *n; ++i) {
    GRECT part[4];
    int k = subtract(list[i], r, part);
    if (m + k > kMaxRects) return false;
    for (int j = 0; j < k; ++j) out[m++] = part[j];
  }
  std::copy(out, out + m, list);
  *n = m;
  return true;
}

void sort_pieces(GRECT *list, int n) {
  std::sort(list, list + n, [](const GRECT &a, const GRECT &b) {
    return a.g_y != b.g_y ? a.g_y < b.g_y : a.g_x < b.g_x;
  });
}

void post_redraw(short h, const GRECT &r) {
  if (r.g_w > 0 && r.g_h > 0) post_window(WM_REDRAW, h, r.g_x, r.g_y, r.g_w, r.g_h);
}

// The parts of the window's work area that the stack shows, onto the screen.
void send_work_redraw(short h) {
  GRECT r = work_area(win[h]);
  if (intersect(aes_desk(), &r)) post_redraw(h, r);
}

void draw_visible_frame(short h, const GRECT &area) {
  View v;
  if (!view_of(h, &v)) return;
  GRECT pieces[kMaxRects];
  int n = visible(h, area, pieces, kMaxRects);
  for (int i = 0; i < n; ++i) draw_frame(v, pieces[i]);
}

// A window changes its outer rectangle (or its look, when it iconifies):
// the frame is drawn anew, its work area redrawn by its owner, and what it
// left uncovered repainted. The same rectangle again changes nothing.
void replace(short h, const GRECT &now, bool kind_changed = false) {
  Window &w = win[h];
  GRECT old = w.curr;
  bool same = old.g_x == now.g_x && old.g_y == now.g_y && old.g_w == now.g_w && old.g_h == now.g_h;
  w.curr = now;
  if (!w.open || (same && !kind_changed)) return;
  redraw_frame(h);
  send_work_redraw(h);
  GRECT rest[4];
  int n = subtract(old, now, rest);
  for (int i = 0; i < n; ++i) expose(rest[i], h);
}

}  // namespace

void windows_reset() {
  for (auto &w : win) {
    w.used = w.open = w.iconified = false;
    w.nlist = w.next = 0;
  }
  depth = 0;
  desk_n = desk_next = 0;
}

short create_window(short kind, const GRECT &full) {
  for (short h = 1; h < kMaxWindows; ++h) {
    if (win[h].used) continue;
    Window &w = win[h];
    w = Window{};
    w.used = true;
    w.kind = kind;
    w.full = full;
    w.curr = w.prev = w.unicon = full;
    return h;
  }
  return -1;
}

bool view_of(short h, View *v) {
  if (!valid(h)) return false;
  const Window &w = win[h];
  v->handle = h;
  v->kind = effective_kind(w);
  v->curr = w.curr;
  v->name = w.name;
  v->info = w.iconified ? nullptr : w.info;
  v->hslide = w.hslide;
  v->vslide = w.vslide;
  v->hslsize = w.hslsize;
  v->vslsize = w.vslsize;
  v->top = depth > 0 && stack[0] == h;
  v->iconified = w.iconified;
  return true;
}

short window_at(int x, int y) {
  if (!grect_contains(screen_rect(), x, y)) return -1;
  for (int i = 0; i < depth; ++i)
    if (grect_contains(win[stack[i]].curr, x, y)) return stack[i];
  return 0;
}

int visible(short h, const GRECT &area, GRECT *out, int max) {
  GRECT list[kMaxRects];
  int n = 0;
  GRECT base = area;
  if (!intersect(aes_desk(), &base)) return 0;
  int above;  // windows above h in the stack
  if (h == 0) {
    above = depth;
  } else {
    if (!valid(h) || !win[h].open) return 0;
    if (!intersect(win[h].curr, &base)) return 0;
    above = stack_pos(h);
  }
  list[n++] = base;
  for (int i = 0; i < above && n > 0; ++i) cut(list, &n, win[stack[i]].curr);
  sort_pieces(list, n);
  n = std::min(n, max);
  std::copy(list, list + n, out);
  return n;
}

void expose(const GRECT &area, short skip) {
  GRECT a = area;
  if (!intersect(aes_desk(), &a)) return;
  for (int i = 0; i < depth; ++i) {
    short h = stack[i];
    if (h == skip) continue;
    GRECT part = a;
    if (!intersect(win[h].curr, &part)) continue;
    draw_visible_frame(h, part);
    GRECT work = work_area(win[h]);
    if (intersect(part, &work)) post_redraw(h, work);
  }
  GRECT pieces[kMaxRects];
  int n = visible(0, a, pieces, kMaxRects);
  for (int i = 0; i < n; ++i) draw_desktop(pieces[i]);
}

void redraw_frame(short h) {
  if (valid(h) && win[h].open) draw_visible_frame(h, win[h].curr);
}

GRECT icon_slot(short h) {
  GRECT d = aes_desk();
  int per_row = std::max(1, d.g_w / kIconW);
  for (int slot = 0; slot < kMaxWindows; ++slot) {
    GRECT r{static_cast<short>(d.g_x + slot % per_row * kIconW),
            static_cast<short>(d.g_y + d.g_h - (slot / per_row + 1) * kIconH), kIconW, kIconH};
    bool taken = false;
    for (short o = 1; o < kMaxWindows; ++o)
      if (o != h && valid(o) && win[o].open && win[o].iconified && win[o].curr.g_x == r.g_x &&
          win[o].curr.g_y == r.g_y)
        taken = true;
    if (!taken) return r;
  }
  return {d.g_x, static_cast<short>(d.g_y + d.g_h - kIconH), kIconW, kIconH};
}

void remove_all_windows() {
  GRECT area{};
  bool any = false;
  for (short h = 1; h < kMaxWindows; ++h) {
    Window &w = win[h];
    if (w.used && w.open) {
      area = any ? unite(area, w.curr) : w.curr;
      any = true;
    }
    w.used = w.open = w.iconified = false;
    w.nlist = w.next = 0;
  }
  depth = 0;
  if (any) expose(area);  // no window is left: the desktop alone
}

GRECT uniconify_rect(short h) { return valid(h) ? win[h].unicon : GRECT{}; }

}  // namespace aes

short aes_top_window() { return aes::depth > 0 ? aes::stack[0] : 0; }

void aes_redraw_area(const GRECT &area) { aes::expose(area); }

}  // namespace host

using namespace host;
using namespace host::aes;

extern "C" {

short mt_wind_create(short kind, short x, short y, short w, short h, short *) {
  return create_window(kind, sane(GRECT{x, y, w, h}));
}

short mt_wind_open(short handle, short x, short y, short w, short h, short *) {
  if (!valid(handle) || win[handle].open) return 0;
  Window &wi = win[handle];
  short old_top = aes_top_window();
  wi.curr = wi.prev = placed(sane(GRECT{x, y, w, h}));
  wi.open = true;
  push_top(handle);
  if (old_top > 0) redraw_frame(old_top);
  redraw_frame(handle);
  send_work_redraw(handle);
  return 1;
}

short mt_wind_open_grect(short handle, const GRECT *r, short *global) {
  if (!r) return 0;
  return mt_wind_open(handle, r->g_x, r->g_y, r->g_w, r->g_h, global);
}

short mt_wind_close(short handle, short *) {
  if (!valid(handle) || !win[handle].open) return 0;
  Window &w = win[handle];
  bool was_top = aes_top_window() == handle;
  unstack(handle);
  w.open = false;
  w.nlist = w.next = 0;
  if (was_top && depth > 0) redraw_frame(stack[0]);
  expose(w.curr);
  return 1;
}

short mt_wind_delete(short handle, short *global) {
  if (!valid(handle)) return 0;
  if (win[handle].open) mt_wind_close(handle, global);
  win[handle].used = false;
  return 1;
}

short mt_wind_get(short handle, short field, short *w1, short *w2, short *w3, short *w4,
                  short *) {
  short o[4] = {0, 0, 0, 0};
  auto put = [&](const GRECT &r) {
    o[0] = r.g_x;
    o[1] = r.g_y;
    o[2] = r.g_w;
    o[3] = r.g_h;
  };
  short result = 1;
  if (handle == 0) {
    switch (field) {
      case WF_WORKXYWH:
      case WF_CURRXYWH:
      case WF_FULLXYWH:
      case WF_PREVXYWH:
        put(aes_desk());
        break;
      case WF_TOP:
        o[0] = aes_top_window();
        break;
      case WF_FIRSTXYWH:
        desk_n = visible(0, aes_desk(), desk_list, kMaxRects);
        desk_next = 0;
        [[fallthrough]];
      case WF_NEXTXYWH:
        if (desk_next < desk_n) put(desk_list[desk_next++]);
        break;
      default:
        result = 0;
    }
  } else if (!valid(handle)) {
    result = 0;
  } else {
    Window &w = win[handle];
    switch (field) {
      case WF_KIND:
        o[0] = w.kind;
        break;
      case WF_WORKXYWH:
        put(work_area(w));
        break;
      case WF_CURRXYWH:
        put(w.curr);
        break;
      case WF_PREVXYWH:
        put(w.prev);
        break;
      case WF_FULLXYWH:
        put(w.full);
        break;
      case WF_HSLIDE:
        o[0] = w.hslide;
        break;
      case WF_VSLIDE:
        o[0] = w.vslide;
        break;
      case WF_HSLSIZE:
        o[0] = w.hslsize;
        break;
      case WF_VSLSIZE:
        o[0] = w.vslsize;
        break;
      case WF_TOP:
        o[0] = aes_top_window();
        break;
      case WF_FIRSTXYWH:
        w.nlist = w.open ? visible(handle, work_area(w), w.list, kMaxRects) : 0;
        w.next = 0;
        [[fallthrough]];
      case WF_NEXTXYWH:
        if (w.next < w.nlist) put(w.list[w.next++]);
        break;
      case WF_ICONIFY:
        o[0] = w.iconified ? 1 : 0;
        o[1] = kIconW;
        o[2] = kIconH;
        break;
      case WF_UNICONIFY:
        put(w.unicon);
        break;
      default:
        result = 0;
    }
  }
  if (w1) *w1 = o[0];
  if (w2) *w2 = o[1];
  if (w3) *w3 = o[2];
  if (w4) *w4 = o[3];
  return result;
}

short mt_wind_get_grect(short handle, short field, GRECT *r, short *global) {
  if (!r) return 0;
  return mt_wind_get(handle, field, &r->g_x, &r->g_y, &r->g_w, &r->g_h, global);
}

short mt_wind_set(short handle, short field, short w1, short w2, short w3, short w4, short *) {
  if (!valid(handle)) return 0;
  Window &w = win[handle];
  GRECT r = sane(GRECT{w1, w2, w3, w4});  // rectangle fields; the others read w1 alone
  auto slider = [&](short *value, short v, bool size) {
    short nv = size && v < 0 ? short(-1) : static_cast<short>(std::clamp<int>(v, 0, 1000));
    if (*value == nv) return;
    *value = nv;
    redraw_frame(handle);
  };
  switch (field) {
    case WF_CURRXYWH: {  // an iconified window moves as its icon
      w.prev = w.curr;
      replace(handle, placed(r));
      return 1;
    }
    case WF_FULLXYWH:
      w.full = r;
      return 1;
    case WF_TOP: {
      if (!w.open || aes_top_window() == handle) return 1;
      short old_top = aes_top_window();
      GRECT work = work_area(w);
      GRECT before[kMaxRects];
      int nb = visible(handle, work, before, kMaxRects);
      push_top(handle);
      GRECT exposed[kMaxRects];
      int ne = visible(handle, work, exposed, kMaxRects);
      for (int i = 0; i < nb && ne > 0; ++i) cut(exposed, &ne, before[i]);
      for (int i = 0; i < ne; ++i) post_redraw(handle, exposed[i]);
      redraw_frame(handle);
      if (old_top > 0) redraw_frame(old_top);
      return 1;
    }
    case WF_HSLIDE:
      slider(&w.hslide, w1, false);
      return 1;
    case WF_VSLIDE:
      slider(&w.vslide, w1, false);
      return 1;
    case WF_HSLSIZE:
      slider(&w.hslsize, w1, true);
      return 1;
    case WF_VSLSIZE:
      slider(&w.vslsize, w1, true);
      return 1;
    case WF_KIND:
      w.kind = w1;
      if (w.open) {
        redraw_frame(handle);
        send_work_redraw(handle);
      }
      return 1;
    case WF_ICONIFY:
      if (w.iconified) return 0;
      w.unicon = w.curr;
      w.iconified = true;
      replace(handle, placed(r), true);
      return 1;
    case WF_UNICONIFY:
      if (!w.iconified) return 0;
      w.iconified = false;
      replace(handle, placed(r), true);
      return 1;
    case WF_UNICONIFYXYWH:
      w.unicon = r;
      return 1;
    default:
      return 0;
  }
}

short mt_wind_set_grect(short handle, short field, const GRECT *r, short *global) {
  if (!r) return 0;
  return mt_wind_set(handle, field, r->g_x, r->g_y, r->g_w, r->g_h, global);
}

short mt_wind_set_str(short handle, short field, const char *str, short *) {
  if (!valid(handle) || (field != WF_NAME && field != WF_INFO)) return 0;
  Window &w = win[handle];
  (field == WF_NAME ? w.name : w.info) = str;
  redraw_frame(handle);
  return 1;
}

short mt_wind_find(short x, short y, short *) {
  short h = window_at(x, y);
  return h < 0 ? 0 : h;
}

}  // extern "C"
