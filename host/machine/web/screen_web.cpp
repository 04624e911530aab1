// The web screen (browser build only): the framebuffer shown in the page's
// canvas, and the page's keyboard and mouse turned into raw input.
//
// The drawing and the browser events live in JavaScript (canvas.js, page.js);
// this side hands over the damaged areas at each present and takes the input
// records that the page has gathered. The page shows the screen at a whole
// scale factor, each pixel repeated as the pixel's shape asks (tall pixels
// twice down, as in the SDL window), and reports pointer positions in screen
// pixels; keys arrive as
// the USB usage codes that SDL's scancodes are, so that the window's PC-to-GEM
// key map serves the page unchanged. A wait yields to the browser (Asyncify)
// until a record arrives or its timeout passes: an idle page runs nothing.
#include <cstdint>

#include "host/machine/display_fit.h"
#include "host/machine/lower.h"
#include "platform/gem.h"

extern "C" {
void gemweb_room(int32_t *width, int32_t *height);
int gemweb_open(int width, int height, int scale, int shape_x, int shape_y, const uint32_t *palette);
void gemweb_present(const uint8_t *pixels, const int32_t *rects, int n, int pointer_hidden);
void gemweb_wait(int timeout_ms);
int gemweb_take(int32_t *records, int max);
}

namespace host {
namespace {

constexpr int kRects = kDamageRects;
constexpr int kRecords = 32;

// Input records of the page, six words each: kind and five arguments.
enum Record : int32_t {
  kKeyDown = 1,  // usage code, keyboard state, Caps Lock, repeat
  kKeyState,     // keyboard state (a modifier went down or up, or the page lost focus)
  kMove,         // x, y
  kButton,       // x, y, down, clicks
  kPalette,      // the page's palette button
};

// The usage codes of the host's own keys (Pause, Menu): the colour palette.
constexpr int32_t kUsagePause = 72, kUsageMenu = 101;

struct State {
  bool open = false;
} s;

bool open_web(const Config &config, std::string *error) {
  uint32_t palette[256];
  for (int p = 0; p < 256; ++p) palette[p] = pen_rgb(p);
  const Framebuffer &fb = framebuffer();
  const PixelShape shape = pixel_shape(config.pix_w, config.pix_h);
  if (gemweb_open(fb.width, fb.height, config.scale, shape.x, shape.y, palette) != 0) {
    *error = "GEMHOST_SCREEN: the browser cannot make a canvas of " + std::to_string(fb.width) +
             " x " + std::to_string(fb.height);
    return false;
  }
  s.open = true;
  return true;
}

void present_web() {
  if (!s.open) return;
  static Rect r[kRects];  // a present's areas, too many for the stack
  int n = take_damage(r, kRects);
  if (n == 0) return;
  static int32_t words[4 * kRects];
  for (int i = 0; i < n; ++i) {
    words[4 * i] = r[i].x;
    words[4 * i + 1] = r[i].y;
    words[4 * i + 2] = r[i].w;
    words[4 * i + 3] = r[i].h;
  }
  gemweb_present(framebuffer().pixels, words, n, pointer_hidden() ? 1 : 0);
}

int16_t coordinate(int32_t v, int size) {
  return static_cast<int16_t>(v < 0 ? 0 : v >= size ? size - 1 : v);
}

void handle(const int32_t *r) {
  const Framebuffer &fb = framebuffer();
  switch (r[0]) {
    case kKeyDown: {
      const uint16_t ks = static_cast<uint16_t>(r[2] & (K_RSHIFT | K_LSHIFT | K_CTRL | K_ALT));
      set_keyboard_state(ks);
      if (r[1] == kUsagePause || r[1] == kUsageMenu) {
        if (!r[4]) {
          RawEvent ev{EventKind::Palette};
          ev.x = mouse_x();
          ev.y = mouse_y();
          push_event(ev);
        }
        break;
      }
      const int scan = scan_of_sdl(r[1]);
      if (!scan) break;
      RawEvent ev{EventKind::Key};
      ev.key = key_code(scan, ks, r[3] != 0);
      ev.kstate = ks;
      ev.x = mouse_x();
      ev.y = mouse_y();
      push_event(ev);
      break;
    }
    case kKeyState:
      set_keyboard_state(static_cast<uint16_t>(r[1] & (K_RSHIFT | K_LSHIFT | K_CTRL | K_ALT)));
      break;
    case kMove: {
      RawEvent ev{EventKind::Move};
      ev.x = coordinate(r[1], fb.width);
      ev.y = coordinate(r[2], fb.height);
      ev.kstate = keyboard_state();
      push_event(ev);
      break;
    }
    case kButton: {
      RawEvent ev{EventKind::Button};
      ev.x = coordinate(r[1], fb.width);
      ev.y = coordinate(r[2], fb.height);
      ev.down = r[3] != 0;
      ev.clicks = static_cast<uint8_t>(ev.down && r[4] >= 2 ? 2 : 1);
      ev.kstate = keyboard_state();
      push_event(ev);
      break;
    }
    case kPalette: {
      RawEvent ev{EventKind::Palette};
      ev.x = mouse_x();
      ev.y = mouse_y();
      push_event(ev);
      break;
    }
    default: break;
  }
}

void pump_web(int timeout_ms) {
  if (timeout_ms != 0) gemweb_wait(timeout_ms < 0 ? -1 : timeout_ms);
  int32_t records[6 * kRecords];
  for (int n; (n = gemweb_take(records, kRecords)) > 0;)
    for (int i = 0; i < n; ++i) handle(records + 6 * i);
  drain_signals();
}

void close_web() { s.open = false; }

const ScreenBackend kWeb{"web", open_web, present_web, pump_web, close_web, nullptr};

}  // namespace

const ScreenBackend &screen_web() { return kWeb; }

void web_display(DisplayArea *out) {
  int32_t w = 0, h = 0;
  gemweb_room(&w, &h);
  *out = DisplayArea{w, h, w, h};
}

}  // namespace host
