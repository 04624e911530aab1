// Object trees: drawing, the hit test, absolute positions and state
// changes. A tree is walked by its links (ob_head, ob_next back to the
// parent, ob_tail); every walk is bounded, so a tree whose links loop ends
// the walk instead of the program. Objects with HIDETREE are skipped with
// their children. Box ob_spec words are decoded as gem.h documents them;
// SELECTED shows inverted (an XOR over the object), so that a change of that
// bit alone is drawn by inverting once more.
#include <algorithm>
#include <cstring>

#include "host/aes/aes.h"

namespace host {
namespace aes {
namespace {

constexpr int kMaxWalk = 4096;  // objects visited by one walk at most

struct Colours {
  int frame, text, pattern, interior;
  bool replace;
};

Colours decode(uint32_t word) {
  return Colours{static_cast<int>(word >> 12 & 15), static_cast<int>(word >> 8 & 15),
                 static_cast<int>(word >> 4 & 7), static_cast<int>(word & 15),
                 (word & 0x80) != 0};
}

uint32_t spec_word(const OBJECT &o) { return static_cast<uint32_t>(o.ob_spec.index); }

int basic_type(const OBJECT &o) { return o.ob_type & 0xFF; }

short parent_of(OBJECT *tree, short obj) {
  if (obj <= 0) return -1;
  for (int i = 0; i < kMaxWalk; ++i) {
    short next = tree[obj].ob_next;
    if (next < 0) return -1;
    if (tree[next].ob_tail == obj) return next;
    obj = next;
  }
  return -1;
}

GRECT grow(const GRECT &r, int d) {
  return {static_cast<short>(r.g_x - d), static_cast<short>(r.g_y - d),
          static_cast<short>(r.g_w + 2 * d), static_cast<short>(r.g_h + 2 * d)};
}

void interior(const GRECT &r, const Colours &c) {
  if (c.pattern == 0)
    fill_white(r);
  else if (c.pattern == 7)
    fill(r, c.interior, FIS_SOLID, 1, MD_REPLACE);
  else
    fill(r, c.interior, FIS_PATTERN, c.pattern, MD_REPLACE);
}

void centred_text(const GRECT &r, const char *s, int just, int colour, int mode) {
  if (!s) return;
  int w = text_width(s);
  int x = just == 2 ? r.g_x + (r.g_w - w) / 2 : just == 1 ? r.g_x + r.g_w - w : r.g_x;
  text(x, r.g_y + (r.g_h - font_height()) / 2, s, -1, colour, mode);
}

// The text of an editable object: the template with its '_' filled from the text.
void formatted(const TEDINFO *t, char *out, size_t size) {
  const char *tm = t->te_ptmplt ? t->te_ptmplt : "";
  const char *tx = t->te_ptext ? t->te_ptext : "";
  size_t n = 0;
  for (; *tm && n + 1 < size; ++tm) out[n++] = (*tm == '_' && *tx) ? *tx++ : *tm;
  out[n] = 0;
}

void draw_ted(const OBJECT &o, const GRECT &r, bool boxed, bool editable) {
  const TEDINFO *t = o.ob_spec.tedinfo;
  if (!t) return;
  Colours c = decode(static_cast<uint16_t>(t->te_color));
  if (boxed) {
    interior(r, c);
    frame(r, c.frame, t->te_thickness);
  }
  char buf[256];
  const char *s = t->te_ptext;
  if (editable) {
    formatted(t, buf, sizeof buf);
    s = buf;
  }
  centred_text(r, s, t->te_just, c.text, c.replace ? MD_REPLACE : MD_TRANS);
}

void draw_image(const OBJECT &o, const GRECT &r) {
  const BITBLK *b = o.ob_spec.bitblk;
  if (!b || !b->bi_pdata || b->bi_wb <= 0 || b->bi_hl <= 0) return;
  short words = static_cast<short>((b->bi_wb + 1) / 2);
  MFDB src{b->bi_pdata, static_cast<short>(words * 16), b->bi_hl, words, 1, 1, 0, 0, 0};
  MFDB dst{};
  short w = static_cast<short>(b->bi_wb * 8), h = b->bi_hl;
  short pxy[8] = {0, 0, static_cast<short>(w - 1), static_cast<short>(h - 1), r.g_x, r.g_y,
                  static_cast<short>(r.g_x + w - 1), static_cast<short>(r.g_y + h - 1)};
  short colours[2] = {b->bi_color, G_WHITE};
  vrt_cpyfm(aes_vdi(), MD_TRANS, pxy, &src, &dst, colours);
}

// The frame thickness an object's states (outline, shadow) are drawn around.
int thickness_of(const OBJECT &o) {
  switch (basic_type(o)) {
    case G_BOX:
    case G_IBOX:
    case G_BOXCHAR:
      return static_cast<signed char>(spec_word(o) >> 16 & 0xFF);
    case G_BOXTEXT:
    case G_FBOXTEXT:
      return o.ob_spec.tedinfo ? o.ob_spec.tedinfo->te_thickness : 0;
    case G_BUTTON:
      return -(1 + ((o.ob_flags & OF_EXIT) ? 1 : 0) + ((o.ob_flags & OF_DEFAULT) ? 1 : 0));
    default:
      return 0;
  }
}

void draw_states(const OBJECT &o, const GRECT &r, int states) {
  int t = thickness_of(o);
  if (states & OS_OUTLINED) {
    frame(r, G_WHITE, -2);
    frame(grow(r, 2), G_BLACK, -1);
  }
  if (states & OS_SHADOWED) {
    int s = t == 0 ? 1 : std::abs(t);
    GRECT e = grow(r, t < 0 ? -t : 0);
    int colour = (basic_type(o) == G_BOX || basic_type(o) == G_IBOX || basic_type(o) == G_BOXCHAR)
                     ? decode(spec_word(o)).frame
                     : G_BLACK;
    fill(GRECT{static_cast<short>(e.g_x + e.g_w), static_cast<short>(e.g_y + 2 * s),
               static_cast<short>(2 * s), e.g_h},
         colour, FIS_SOLID, 1, MD_REPLACE);
    fill(GRECT{static_cast<short>(e.g_x + 2 * s), static_cast<short>(e.g_y + e.g_h), e.g_w,
               static_cast<short>(2 * s)},
         colour, FIS_SOLID, 1, MD_REPLACE);
  }
  if (states & OS_CROSSED) {
    short a[4] = {r.g_x, r.g_y, static_cast<short>(r.g_x + r.g_w - 1),
                  static_cast<short>(r.g_y + r.g_h - 1)};
    short b[4] = {r.g_x, static_cast<short>(r.g_y + r.g_h - 1),
                  static_cast<short>(r.g_x + r.g_w - 1), r.g_y};
    vswr_mode(aes_vdi(), MD_REPLACE);
    vsl_color(aes_vdi(), G_WHITE);
    v_pline(aes_vdi(), 2, a);
    v_pline(aes_vdi(), 2, b);
  }
  if (states & OS_CHECKED) {
    const char check[2] = {0x08, 0};
    text(r.g_x + 2, r.g_y + (r.g_h - font_height()) / 2, check, 1, G_BLACK, MD_TRANS);
  }
  if (states & OS_DISABLED) fill(r, G_WHITE, FIS_PATTERN, 4, MD_TRANS);  // greyed
  if (states & OS_SELECTED) invert(r);
}

void draw_object(OBJECT *tree, short obj, const GRECT &r, const GRECT &clip_rect) {
  OBJECT &o = tree[obj];
  int states = o.ob_state;
  switch (basic_type(o)) {
    case G_BOX:
    case G_IBOX:
    case G_BOXCHAR: {
      uint32_t w = spec_word(o);
      Colours c = decode(w);
      if (basic_type(o) != G_IBOX) interior(r, c);
      frame(r, c.frame, static_cast<signed char>(w >> 16 & 0xFF));
      if (basic_type(o) == G_BOXCHAR) {
        char ch[2] = {static_cast<char>(w >> 24 & 0xFF), 0};
        if (ch[0]) centred_text(r, ch, 2, c.text, c.replace ? MD_REPLACE : MD_TRANS);
      }
      break;
    }
    case G_STRING:
    case G_TITLE:
      centred_text(r, o.ob_spec.free_string, 0, G_BLACK, MD_TRANS);
      break;
    case G_BUTTON:
      fill_white(r);
      frame(r, G_BLACK, thickness_of(o));
      centred_text(r, o.ob_spec.free_string, 2, G_BLACK, MD_TRANS);
      break;
    case G_TEXT:
      draw_ted(o, r, false, false);
      break;
    case G_FTEXT:
      draw_ted(o, r, false, true);
      break;
    case G_BOXTEXT:
      draw_ted(o, r, true, false);
      break;
    case G_FBOXTEXT:
      draw_ted(o, r, true, true);
      break;
    case G_IMAGE:
      draw_image(o, r);
      break;
    case G_USERDEF: {
      USERBLK *u = o.ob_spec.userblk;
      states = 0;
      if (u && u->ub_code) {
        PARMBLK pb{tree, obj, static_cast<short>(o.ob_state), static_cast<short>(o.ob_state), r.g_x, r.g_y, r.g_w, r.g_h,
                   clip_rect.g_x, clip_rect.g_y, clip_rect.g_w, clip_rect.g_h, u->ub_parm};
        states = u->ub_code(&pb) & o.ob_state;
        clip(clip_rect);  // the routine may have drawn with clipping of its own
      }
      break;
    }
    default:
      break;  // a type this AES does not draw
  }
  if (states) draw_states(o, r, states);
}

void draw_tree(OBJECT *tree, short obj, int x, int y, int depth, const GRECT &c, int *budget) {
  if (--*budget < 0) return;
  OBJECT &o = tree[obj];
  if (o.ob_flags & OF_HIDETREE) return;
  GRECT r{static_cast<short>(x), static_cast<short>(y), o.ob_width, o.ob_height};
  draw_object(tree, obj, r, c);
  if (depth <= 0) return;
  for (short ch = o.ob_head; ch >= 0 && ch != obj && *budget > 0; ch = tree[ch].ob_next)
    draw_tree(tree, ch, x + tree[ch].ob_x, y + tree[ch].ob_y, depth - 1, c, budget);
}

void find_in(OBJECT *tree, short obj, int x, int y, int depth, int mx, int my, short *found,
             int *budget) {
  if (--*budget < 0) return;
  OBJECT &o = tree[obj];
  if (o.ob_flags & OF_HIDETREE) return;
  if (!grect_contains(GRECT{static_cast<short>(x), static_cast<short>(y), o.ob_width, o.ob_height},
                mx, my))
    return;
  *found = obj;  // a later sibling, drawn over this one, wins
  if (depth <= 0) return;
  for (short ch = o.ob_head; ch >= 0 && ch != obj && *budget > 0; ch = tree[ch].ob_next)
    find_in(tree, ch, x + tree[ch].ob_x, y + tree[ch].ob_y, depth - 1, mx, my, found, budget);
}

bool offset_of(OBJECT *tree, short obj, int *x, int *y) {
  int ax = 0, ay = 0;
  for (int i = 0; i < kMaxWalk && obj >= 0; ++i) {
    ax += tree[obj].ob_x;
    ay += tree[obj].ob_y;
    if (obj == 0) {
      *x = ax;
      *y = ay;
      return true;
    }
    obj = parent_of(tree, obj);
  }
  return false;
}

}  // namespace

GRECT object_area(OBJECT *tree, short obj) {
  GRECT r = object_rect(tree, obj);
  int t = thickness_of(tree[obj]);
  int m = std::max(0, -t);
  if (tree[obj].ob_state & OS_OUTLINED) m = std::max(m, 3);
  if (tree[obj].ob_state & OS_SHADOWED) m += 2 * (t == 0 ? 1 : std::abs(t));
  return grow(r, m);
}

GRECT object_rect(OBJECT *tree, short obj) {
  int x = 0, y = 0;
  if (!tree || obj < 0 || !offset_of(tree, obj, &x, &y)) return GRECT{};
  return {static_cast<short>(x), static_cast<short>(y), tree[obj].ob_width, tree[obj].ob_height};
}

}  // namespace aes
}  // namespace host

using namespace host;
using namespace host::aes;

extern "C" {

short mt_objc_draw_grect(OBJECT *tree, short start, short depth, const GRECT *clip_rect,
                         short *) {
  if (!tree || start < 0 || !clip_rect || !aes_vdi()) return 0;
  GRECT c = *clip_rect;
  if (!intersect(screen_rect(), &c)) return 1;
  int x, y;
  if (!offset_of(tree, start, &x, &y)) return 0;
  clip(c);
  int budget = kMaxWalk;
  draw_tree(tree, start, x, y, depth, c, &budget);
  return 1;
}

short mt_objc_find(OBJECT *tree, short start, short depth, short mx, short my, short *) {
  if (!tree || start < 0) return -1;
  int x, y;
  if (!offset_of(tree, start, &x, &y)) return -1;
  short found = -1;
  int budget = kMaxWalk;
  find_in(tree, start, x, y, depth, mx, my, &found, &budget);
  return found;
}

short mt_objc_offset(OBJECT *tree, short object, short *x, short *y, short *) {
  int ax = 0, ay = 0;
  if (!tree || object < 0 || !offset_of(tree, object, &ax, &ay)) {
    if (x) *x = 0;
    if (y) *y = 0;
    return 0;
  }
  if (x) *x = static_cast<short>(ax);
  if (y) *y = static_cast<short>(ay);
  return 1;
}

short mt_objc_change_grect(OBJECT *tree, short object, short, const GRECT *clip_rect,
                           short new_state, short redraw, short *global) {
  if (!tree || object < 0) return 0;
  OBJECT &o = tree[object];
  unsigned short old = o.ob_state;
  o.ob_state = static_cast<unsigned short>(new_state);
  if (!redraw || !clip_rect || !aes_vdi() || old == o.ob_state) return 1;
  GRECT c = *clip_rect;
  if (!intersect(screen_rect(), &c)) return 1;
  if ((old ^ o.ob_state) == OS_SELECTED && basic_type(o) != G_USERDEF) {
    GRECT r = object_rect(tree, object);
    if (intersect(c, &r)) {
      clip(r);
      invert(r);
    }
    return 1;
  }
  // Other changes: what lies under the object is drawn again with it.
  GRECT area = object_area(tree, object);
  if (!intersect(c, &area)) return 1;
  short parent = parent_of(tree, object);
  return mt_objc_draw_grect(tree, parent >= 0 ? parent : object, MAX_DEPTH, &area, global);
}

}  // extern "C"
