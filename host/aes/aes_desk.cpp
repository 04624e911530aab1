// The desktop: its background below the strip, and the strip itself. The
// strip shows the program's menu bar when one is installed, else the host's
// own small menu: its name at the left and the palette icon at the right.
// A click on the icon opens the palette, a row of pen swatches below it;
// a swatch dragged onto one of the program's windows is delivered as
// message COLOUR_DROP to the window's owner; a press elsewhere or Escape
// closes the row. Keys typed while it is open are the palette's and are
// dropped.
// The screen under the row is kept in a fixed buffer.
#include <algorithm>

#include "host/aes/aes.h"

namespace host {
namespace aes {
namespace {

constexpr short kColourDrop = static_cast<short>(COLOUR_DROP);
constexpr int kSwatches = 16;
constexpr int kMaxGadget = 24;  // font height 16 + 3, with room
constexpr const char *kName = " GEM host";

uint8_t save_buffer[(kSwatches * kMaxGadget + 4) * (kMaxGadget + 4)];

bool colour() { return framebuffer().pens >= 4; }

int swatches() { return std::min(kSwatches, framebuffer().pens); }

int swatch_size() { return std::min(gadget(), kMaxGadget); }

GRECT icon_rect() {
  int g = swatch_size();
  GRECT s = screen_rect();
  return {static_cast<short>(s.g_w - 3 * g), 1, static_cast<short>(2 * g),
          static_cast<short>(aes_strip_height() - 3)};
}

GRECT palette_rect() {
  int g = swatch_size(), n = swatches();
  GRECT s = screen_rect();
  int w = n * g + 2;
  return {static_cast<short>(std::max(0, s.g_w - w - 1)), static_cast<short>(aes_strip_height()),
          static_cast<short>(w), static_cast<short>(g + 2)};
}

GRECT swatch_rect(int i) {
  GRECT p = palette_rect();
  int g = swatch_size();
  return {static_cast<short>(p.g_x + 1 + i * g), static_cast<short>(p.g_y + 1),
          static_cast<short>(g), static_cast<short>(g)};
}

void draw_icon() {
  GRECT r = icon_rect();
  fill_white(r);
  frame(r, G_BLACK, 1);
  // Four small squares of ink: red, green, blue, yellow (black and grey
  // patterns on a monochrome screen).
  int w = (r.g_w - 6) / 4;
  for (int i = 0; i < 4; ++i) {
    GRECT q{static_cast<short>(r.g_x + 3 + i * w), static_cast<short>(r.g_y + 3),
            static_cast<short>(w - 1), static_cast<short>(r.g_h - 6)};
    static constexpr int kInk[4] = {G_RED, G_GREEN, G_BLUE, G_YELLOW};
    if (colour() && framebuffer().pens >= 16)
      fill(q, kInk[i], FIS_SOLID, 1, MD_REPLACE);
    else
      fill(q, G_BLACK, FIS_PATTERN, 2 + 2 * i, MD_REPLACE);
  }
}

void draw_palette() {
  GRECT p = palette_rect();
  clip(p);
  fill_white(p);
  frame(p, G_BLACK, 1);
  for (int i = 0; i < swatches(); ++i) {
    GRECT s = swatch_rect(i);
    fill(s, i, FIS_SOLID, 1, MD_REPLACE);
    frame(s, G_BLACK, 1);
  }
}

constexpr int kEscapeScan = 0x01;

// A key while the row is open is the palette's: Escape closes the row (and
// ends a drag without a drop), any other key is dropped, so that nothing
// typed meanwhile reaches the program later. True for Escape.
bool closing_key(const RawEvent &e) { return e.kind == EventKind::Key && (e.key >> 8) == kEscapeScan; }

// The palette open: until a drop, a press elsewhere or Escape.
void run_palette() {
  GRECT p = palette_rect();
  save_pixels(p, save_buffer);
  draw_palette();
  RawEvent e;
  bool escaped = false;
  // The press on the icon: wait for its release first.
  while (!escaped && (buttons() & 1) && next_raw(&e)) escaped = closing_key(e);
  while (!escaped && next_raw(&e)) {
    if (e.kind == EventKind::Key) {
      escaped = closing_key(e);
      continue;
    }
    if (e.kind != EventKind::Button || !e.down) continue;
    int pen = -1;
    for (int i = 0; i < swatches(); ++i)
      if (grect_contains(swatch_rect(i), e.x, e.y)) pen = i;
    if (pen < 0) break;
    // Drag the swatch: its outline follows the pointer.
    int g = swatch_size();
    auto at = [&] {
      return GRECT{static_cast<short>(mouse_x() - g / 2), static_cast<short>(mouse_y() - g / 2),
                   static_cast<short>(g), static_cast<short>(g)};
    };
    GRECT cur = at();
    clip(screen_rect());
    xor_box(cur);
    bool ok = true;
    while ((buttons() & 1) && (ok = next_raw(&e))) {
      if (e.kind == EventKind::Key) {
        if ((escaped = closing_key(e))) break;
        continue;
      }
      clip(screen_rect());
      xor_box(cur);
      cur = at();
      xor_box(cur);
    }
    clip(screen_rect());
    xor_box(cur);
    if (!escaped) {
      restore_pixels(p, save_buffer);
      if (ok) deliver_drop(mouse_x(), mouse_y(), pen);
      return;
    }
    break;
  }
  restore_pixels(p, save_buffer);
  // The press that closed the row, or the drag that Escape ended, is the
  // palette's up to its release; so are keys meanwhile.
  while ((buttons() & 1) && next_raw(&e)) {
  }
}

}  // namespace

void draw_desktop(const GRECT &c) {
  GRECT r = c;
  if (!intersect(aes_desk(), &r)) return;
  clip(r);
  if (colour())
    fill(r, G_GREEN, FIS_PATTERN, 4, MD_REPLACE);
  else
    fill(r, G_BLACK, FIS_PATTERN, 4, MD_REPLACE);
}

void draw_strip(const GRECT &c) {
  GRECT strip{0, 0, screen_rect().g_w, static_cast<short>(aes_strip_height())};
  GRECT r = c;
  if (!intersect(strip, &r)) return;
  clip(r);
  fill_white(strip);
  hline(0, strip.g_w - 1, strip.g_h - 1, G_BLACK);
  if (menu_installed()) {
    draw_menu_strip(r);
    return;
  }
  text(0, (strip.g_h - 1 - font_height()) / 2, kName, -1, G_BLACK, MD_TRANS);
  draw_icon();
}

bool strip_press(int x, int y) {
  if (menu_installed()) return menu_press(x, y);
  if (grect_contains(icon_rect(), x, y)) run_palette();
  return true;
}

void open_palette() { run_palette(); }

void deliver_drop(int x, int y, int pen) {
  if (window_at(x, y) <= 0) return;  // the desktop takes no colours
  short msg[8] = {kColourDrop, -1, 0, static_cast<short>(x), static_cast<short>(y),
                  static_cast<short>(pen), 0, 0};
  post(msg);
}

}  // namespace aes
}  // namespace host
