// mt_form_alert: a plain modal alert box, centred on the desktop, built as
// an object tree of its own and drawn straight onto the screen (what lay
// under it is put back afterwards). The text is GEM's alert format
// "[icon][line|line][button|button]": up to 5 lines of up to 40
// characters and up to 3 buttons of up to 20; longer parts are cut, and a
// text without the three bracketed parts shows as one line with an "OK"
// button. A press released over a button answers that button's number
// (from 1); Return or Enter answers the default button when there is one.
// mt_form_center centres a tree on the desktop.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/aes/aes.h"
#include "platform/hostsys.h"

namespace host {
namespace aes {
namespace {

constexpr int kLines = kAlertLines, kButtons = kAlertButtons;

struct Alert {
  int icon = 0;
  char lines[kLines][kAlertLineLen + 1] = {};
  int nlines = 0;
  char buttons[kButtons][kAlertButtonLen + 1] = {};
  int nbuttons = 0;
};

// Reads the parts of a field from p, separated by '|', up to a ']' (when
// bracketed) or the end of the text; put(index, start, length) for each.
// Returns their number; p is left on the character that ended the field.
template <typename Put>
int read_parts(const char *&p, bool bracketed, Put put) {
  int n = 0;
  const char *start = p;
  for (;; ++p) {
    if (*p == '|' || (bracketed && *p == ']') || *p == '\0') {
      put(n++, start, static_cast<int>(p - start));
      if (*p != '|') break;
      start = p + 1;
    }
  }
  return n;
}

void copy_cut(char *out, int cap, const char *s, int len) {
  len = std::min(len, cap);
  std::memcpy(out, s, static_cast<size_t>(len));
  out[len] = '\0';
}

// A text in the alert format as this alert shows it: with its three fields
// closed, the icon digit (0 to 3) and the parts as given; else the whole
// text as lines, with an "OK" button.
Alert parse(const char *text) {
  Alert a;
  const AlertText t = alert_text(text);
  if (t.closed) {
    a.icon = t.icon[0] >= '0' && t.icon[0] <= '3' ? t.icon[0] - '0' : 0;
    std::memcpy(a.lines, t.lines, sizeof a.lines);
    a.nlines = t.nlines;
    std::memcpy(a.buttons, t.buttons, sizeof a.buttons);
    a.nbuttons = t.nbuttons;
  } else {
    a.nlines = alert_plain_lines(text, a.lines);
    std::strcpy(a.buttons[0], "OK");
    a.nbuttons = 1;
  }
  return a;
}

}  // namespace

}  // namespace aes

AlertText alert_text(const char *text) {
  AlertText a;
  const char *p = text ? text : "";
  int closed = 0;
  auto field = [&](auto put) {
    while (*p == ' ') ++p;
    if (*p != '[') return 0;
    ++p;
    const int n = aes::read_parts(p, true, put);
    if (*p == ']') {
      ++p;
      ++closed;
    }
    return n;
  };
  field([&](int i, const char *s, int len) {
    if (i == 0) aes::copy_cut(a.icon, 3, s, len);
  });
  a.nlines = std::min(kAlertLines, field([&](int i, const char *s, int len) {
    if (i < kAlertLines) aes::copy_cut(a.lines[i], kAlertLineLen, s, len);
  }));
  a.nbuttons = std::min(kAlertButtons, field([&](int i, const char *s, int len) {
    if (i < kAlertButtons) aes::copy_cut(a.buttons[i], kAlertButtonLen, s, len);
  }));
  a.closed = closed == 3;
  return a;
}

int alert_plain_lines(const char *text, char (*lines)[kAlertLineLen + 1]) {
  const char *p = text ? text : "";
  return std::min(kAlertLines, aes::read_parts(p, false, [&](int i, const char *s, int len) {
    if (i < kAlertLines) aes::copy_cut(lines[i], kAlertLineLen, s, len);
  }));
}

}  // namespace host

using namespace host;
using namespace host::aes;

extern "C" {

short mt_form_alert(short default_button, const char *alert_text, short *) {
  if (!alert_text || !aes_vdi()) return 0;
  Alert a = parse(alert_text);
  int fw = font_width(), fh = font_height();
  // The tree: box, icon, lines, buttons.
  enum { kMax = 1 + 1 + kLines + kButtons };
  OBJECT t[kMax] = {};
  char icon_char[4] = {0, '!', '?', 'X'};
  int n = 0;
  size_t longest = 0;
  for (int i = 0; i < a.nlines; ++i) longest = std::max(longest, std::strlen(a.lines[i]));
  int bw = 0;
  for (int i = 0; i < a.nbuttons; ++i)
    bw = std::max<int>(bw, static_cast<int>(std::strlen(a.buttons[i])) + 2);
  int icon_w = a.icon ? 4 * fw : 0;
  int text_x = fw * 2 + icon_w;
  int w = std::max<int>(text_x + static_cast<int>(longest) * fw + 2 * fw,
                        a.nbuttons * (bw + 2) * fw + 2 * fw);
  int h = fh * (a.nlines + 4);
  // Each child is linked after the last one; the last child's ob_next
  // leads back to the root.
  auto add = [&](unsigned short type, short x, short y, short ow, short oh) -> OBJECT & {
    OBJECT &o = t[n];
    o.ob_next = 0;
    o.ob_head = o.ob_tail = -1;
    o.ob_type = type;
    o.ob_x = x;
    o.ob_y = y;
    o.ob_width = ow;
    o.ob_height = oh;
    if (n > 0) {
      if (t[0].ob_head < 0) t[0].ob_head = static_cast<short>(n);
      if (t[0].ob_tail >= 0) t[t[0].ob_tail].ob_next = static_cast<short>(n);
      t[0].ob_tail = static_cast<short>(n);
    }
    ++n;
    return o;
  };
  OBJECT &root = add(G_BOX, 0, 0, static_cast<short>(w), static_cast<short>(h));
  root.ob_next = -1;
  root.ob_spec.index = 0x00021100;  // frame 2 inward, black, white inside
  root.ob_state = OS_OUTLINED;
  if (a.icon) {
    OBJECT &ic = add(G_BOXCHAR, static_cast<short>(fw), static_cast<short>(fh),
                     static_cast<short>(3 * fw), static_cast<short>(2 * fh));
    ic.ob_spec.index = static_cast<long>(static_cast<uint32_t>(icon_char[a.icon]) << 24 |
                                         0x00011180u);
  }
  for (int i = 0; i < a.nlines && i < kLines; ++i) {
    OBJECT &l = add(G_STRING, static_cast<short>(text_x), static_cast<short>(fh * (1 + i)),
                    static_cast<short>(std::strlen(a.lines[i]) * fw), static_cast<short>(fh));
    l.ob_spec.free_string = a.lines[i];
  }
  int first_button = n;
  int bx = w - a.nbuttons * (bw + 2) * fw;
  for (int i = 0; i < a.nbuttons; ++i) {
    OBJECT &b = add(G_BUTTON, static_cast<short>(bx + i * (bw + 2) * fw),
                    static_cast<short>(fh * (a.nlines + 2)), static_cast<short>(bw * fw),
                    static_cast<short>(fh + fh / 2));
    b.ob_spec.free_string = a.buttons[i];
    b.ob_flags = OF_SELECTABLE | OF_EXIT | (i + 1 == default_button ? OF_DEFAULT : 0);
  }
  t[n - 1].ob_flags |= OF_LASTOB;
  short x, y, cw, ch;
  mt_form_center(t, &x, &y, &cw, &ch, aes_global);
  GRECT area{x, y, cw, ch};
  intersect(screen_rect(), &area);
  std::vector<uint8_t> under(static_cast<size_t>(area.g_w) * area.g_h);
  save_pixels(area, under.data());
  mt_objc_draw_grect(t, 0, MAX_DEPTH, &area, aes_global);
  short chosen = 0;
  RawEvent e;
  while (!chosen && next_raw(&e)) {
    if (e.kind == EventKind::Key) {
      int scan = e.key >> 8;
      if ((scan == SCAN_RETURN || scan == SCAN_ENTER) && default_button >= 1 && default_button <= a.nbuttons)
        chosen = default_button;
      continue;
    }
    if (e.kind != EventKind::Button || !e.down) continue;
    short o = mt_objc_find(t, 0, MAX_DEPTH, e.x, e.y, aes_global);
    if (o < first_button) continue;
    GRECT br = object_rect(t, o);
    mt_objc_change_grect(t, o, 0, &area, OS_SELECTED, 1, aes_global);
    while ((buttons() & 1) && next_raw(&e))
      if (e.kind == EventKind::Key) keep_key(e);
    mt_objc_change_grect(t, o, 0, &area, OS_NORMAL, 1, aes_global);
    if (grect_contains(br, aes::mouse_x(), aes::mouse_y())) chosen = static_cast<short>(o - first_button + 1);
  }
  restore_pixels(area, under.data());
  return chosen;
}

short mt_form_center(OBJECT *tree, short *x, short *y, short *w, short *h, short *) {
  if (!tree) return 0;
  GRECT d = aes_desk();
  OBJECT &r = tree[0];
  r.ob_x = static_cast<short>(d.g_x + (d.g_w - r.ob_width) / 2);
  r.ob_y = static_cast<short>(d.g_y + (d.g_h - r.ob_height) / 2);
  int m = (r.ob_state & OS_OUTLINED) ? 3 : 0;
  if (x) *x = static_cast<short>(r.ob_x - m);
  if (y) *y = static_cast<short>(r.ob_y - m);
  if (w) *w = static_cast<short>(r.ob_width + 2 * m);
  if (h) *h = static_cast<short>(r.ob_height + 2 * m);
  return 1;
}

}  // extern "C"
