// The SDL2 window: shows the framebuffer scaled by a whole factor, centred
// on black when the window is larger, and turns SDL's keyboard, mouse and
// window events into raw input.
//
// Presenting converts only the damaged areas into the window surface and
// updates only those rectangles, through the display driver's own
// framebuffer (no OpenGL); a resize or an expose repaints all. The scale is
// the configured one, or the largest that fits the display; after a resize
// or a switch to full screen (Alt+Enter, which the program never sees), the
// largest that fits the window. Tall pixels are shown twice as high as
// wide. The pointer maps back through the same factors; a press outside the
// picture goes nowhere, and so does its release. The pointer is the
// system's, hidden while the VDI hides it.
//
// SDL itself is loaded on the first use of the window (sdl_library.h).
//
// Waiting blocks in SDL without a timeout. A signal only writes to the
// signal pipe (input.cpp), which SDL does not watch, so a waker thread sleeps
// on that pipe and on a stop pipe of its own, and turns each wake-up into an
// SDL event of the host's own type, which ends the wait; the request itself
// is taken on the main thread by drain_signals. The waker runs from the first
// wait until the window closes; without it, waits are cut into half seconds.
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/machine/display_fit.h"
#include "host/machine/lower.h"
#include "host/machine/sdl_library.h"
#include "platform/gem.h"

namespace host {
namespace {

constexpr int kRects = kDamageRects;

const SdlLibrary *api = nullptr;  // loaded by start_video

struct State {
  SDL_Window *window = nullptr;
  PixelShape shape;           // of the configured pixel
  int kx = 1, ky = 1;         // window pixels per screen pixel, across and down
  int off_x = 0, off_y = 0;   // the picture's top left corner in the window
  bool press_outside = false; // the button went down outside the picture
  bool full = true;           // repaint everything at the next present
  bool cursor_hidden = false;
  Uint32 mapped[256] = {};    // pen colours in the surface's format
  Uint32 format = 0;
  SDL_Thread *waker = nullptr;
  int stop[2] = {-1, -1};     // the waker ends when stop[0] becomes readable
  Uint32 wake_type = 0;       // the SDL event type of the waker's events
} s;

int waker_main(void *) {
  pollfd p[2] = {{signal_fd(), POLLIN, 0}, {s.stop[0], POLLIN, 0}};
  for (;;) {
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (p[1].revents) return 0;
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return 1;
    if (p[0].revents & POLLIN) {
      clear_wakeups();
      SDL_Event e{};
      e.type = s.wake_type;
      api->PushEvent(&e);
    }
  }
}

// Starts the waker once the signal pipe exists; false when it cannot run.
bool start_waker() {
  if (s.waker) return true;
  if (signal_fd() < 0) return false;
  if (s.wake_type == 0) {
    s.wake_type = api->RegisterEvents(1);
    if (s.wake_type == static_cast<Uint32>(-1)) {
      s.wake_type = 0;
      return false;
    }
  }
  if (pipe(s.stop) != 0) {
    s.stop[0] = s.stop[1] = -1;
    return false;
  }
  for (int fd : s.stop) fcntl(fd, F_SETFD, FD_CLOEXEC);
  s.waker = api->CreateThread(waker_main, "gemhost waker", nullptr);
  if (!s.waker) {
    for (int &fd : s.stop) close(fd), fd = -1;
    return false;
  }
  return true;
}

void stop_waker() {
  if (!s.waker) return;
  char c = 1;
  ssize_t n = write(s.stop[1], &c, 1);
  (void)n;
  api->WaitThread(s.waker, nullptr);
  s.waker = nullptr;
  for (int &fd : s.stop) close(fd), fd = -1;
}

// The picture's factors across and down, and its place in the window: the
// largest whole scale that fits the window, centred.
void fit() {
  const Framebuffer &fb = framebuffer();
  int w = 0, h = 0;
  api->GetWindowSize(s.window, &w, &h);
  int k = std::max(1, std::min(w / (fb.width * s.shape.x), h / (fb.height * s.shape.y)));
  s.kx = k * s.shape.x;
  s.ky = k * s.shape.y;
  s.off_x = std::max(0, (w - fb.width * s.kx) / 2);
  s.off_y = std::max(0, (h - fb.height * s.ky) / 2);
  s.full = true;
}

std::string no_display(const std::string &why) {
  return "GEMHOST_DISPLAY=window, but " + why + "; to run without a window, set GEMHOST_DISPLAY=headless";
}

// Loads SDL and starts its video once; false with *error when either fails
// or no display is reachable.
bool start_video(std::string *error) {
  std::string why;
  if (!api && !(api = sdl_library(&why))) {
    *error = no_display(why);
    return false;
  }
  if (api->WasInit(SDL_INIT_VIDEO)) return true;
  api->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (api->InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = no_display(std::string("no display can be opened (") + api->GetError() + ")");
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing; a window
  // nobody can see is no window, unless SDL_VIDEODRIVER asked for one.
  const char *driver = api->GetCurrentVideoDriver();
  const char *asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
      !(asked && !strcasecmp(asked, driver))) {
    api->QuitSubSystem(SDL_INIT_VIDEO);
    *error = no_display("no display can be opened (no X11 or Wayland display is reachable)");
    return false;
  }
  // On X11 the window surface is presented by the driver itself (shared
  // memory images), rectangle by rectangle, not composited whole through
  // OpenGL, which without a GPU is software rendering in a pool of threads.
  // SDL reads the hint at the first window surface; drivers without a
  // framebuffer of their own (Wayland) keep SDL's way, and
  // SDL_FRAMEBUFFER_ACCELERATION in the environment still decides.
  if (driver && !std::strcmp(driver, "x11")) api->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return true;
}

// Room for the window manager's frame around the window (a title bar, its
// borders), on any window manager, a panel or not: the window is placed
// before its frame's size can be known.
constexpr int kFrameW = 16, kFrameH = 48;

DisplayArea display_area() {
  DisplayArea d;
  SDL_Rect all{0, 0, 0, 0};
  if (api->GetNumVideoDisplays() < 1 || api->GetDisplayBounds(0, &all) != 0) return d;
  SDL_Rect usable = all;
  if (api->GetDisplayUsableBounds(0, &usable) != 0) usable = all;
  d.width = all.w;
  d.height = all.h;
  d.free_w = std::max(0, usable.w - kFrameW);
  d.free_h = std::max(0, usable.h - kFrameH);
  return d;
}

// The program's icon as the window's: the installed one (PREFIX/share/icons)
// or the one built beside the program; none when neither can be read.
void set_icon(const Config &config) {
  const std::string exe = program_file(), name = exe.substr(exe.rfind('/') + 1);
  const std::string path = config.datadir.empty()
                               ? exe.substr(0, exe.rfind('/') + 1) + "icons/" + name + "-64.png"
                               : config.datadir + "../icons/hicolor/64x64/apps/" + name + ".png";
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  if (!read_png_rgba(path, &w, &h, &rgba)) return;
  SDL_Surface *icon = api->CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  api->SetWindowIcon(s.window, icon);
  api->FreeSurface(icon);
}

void title_window(const std::string &name) {
  if (s.window) api->SetWindowTitle(s.window, name.c_str());
}

bool open_window(const Config &config, std::string *error) {
  if (!start_video(error)) return false;
  const Framebuffer &fb = framebuffer();
  s.shape = pixel_shape(config.pix_w, config.pix_h);
  int scale = config.scale;
  if (scale <= 0) scale = largest_scale(fb.width, fb.height, s.shape, display_area());
  s.window = api->CreateWindow(program_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               fb.width * scale * s.shape.x, fb.height * scale * s.shape.y,
                               SDL_WINDOW_RESIZABLE);
  if (!s.window) {
    *error = no_display(std::string("the window cannot be opened (") + api->GetError() + ")");
    return false;
  }
  // Never smaller than the whole picture at scale 1.
  api->SetWindowMinimumSize(s.window, fb.width * s.shape.x, fb.height * s.shape.y);
  set_icon(config);
  s.cursor_hidden = false;
  s.format = 0;
  s.press_outside = false;
  fit();
  return true;
}

// Rows r.y .. r.y + r.h - 1 of the framebuffer, columns r.x .. r.x + r.w - 1,
// into the surface at the picture's factors: each screen row is made once
// and copied to the rows below it.
void paint(SDL_Surface *surface, const Rect &r) {
  const Framebuffer &fb = framebuffer();
  const int kx = s.kx, ky = s.ky;
  // The part of the rectangle that lands on the surface.
  const int x0 = std::max(r.x, (0 - s.off_x + kx - 1) / kx);
  const int x1 = std::min(r.x + r.w, (surface->w - s.off_x + kx - 1) / kx);
  const int y0 = std::max(r.y, (0 - s.off_y + ky - 1) / ky);
  const int y1 = std::min(r.y + r.h, (surface->h - s.off_y + ky - 1) / ky);
  if (x0 >= x1 || y0 >= y1) return;
  const int left = s.off_x + x0 * kx;
  const int width = std::min((x1 - x0) * kx, surface->w - left);
  uint8_t *pixels = static_cast<uint8_t *>(surface->pixels);
  for (int y = y0; y < y1; ++y) {
    const uint8_t *src = fb.pixels + static_cast<size_t>(y) * fb.width;
    const int top = s.off_y + y * ky;
    const int rows = std::min(ky, surface->h - top);
    if (surface->format->BytesPerPixel == 4) {
      Uint32 *dst = reinterpret_cast<Uint32 *>(pixels + static_cast<size_t>(top) * surface->pitch) + left;
      if (kx == 1) {
        for (int x = x0; x < x1; ++x) *dst++ = s.mapped[src[x]];
      } else {
        Uint32 *end = dst + width;
        for (int x = x0; x < x1; ++x) {
          const Uint32 c = s.mapped[src[x]];
          for (int i = 0; i < kx && dst < end; ++i) *dst++ = c;
        }
      }
      const uint8_t *made = pixels + static_cast<size_t>(top) * surface->pitch + left * 4;
      for (int j = 1; j < rows; ++j)
        std::memcpy(pixels + static_cast<size_t>(top + j) * surface->pitch + left * 4, made,
                    static_cast<size_t>(width) * 4);
    } else {
      for (int x = x0; x < x1; ++x) {
        SDL_Rect px{s.off_x + x * kx, top, kx, rows};
        api->FillRect(surface, &px, s.mapped[src[x]]);
      }
    }
  }
}

void present_window() {
  if (!s.window) return;
  bool hide = pointer_hidden();
  if (hide != s.cursor_hidden) {
    api->ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    s.cursor_hidden = hide;
  }
  SDL_Surface *surface = api->GetWindowSurface(s.window);
  if (!surface) return;
  if (surface->format->format != s.format) {
    for (int p = 0; p < 256; ++p) {
      uint32_t c = pen_rgb(p);
      s.mapped[p] = api->MapRGB(surface->format, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF);
    }
    s.format = surface->format->format;
    s.full = true;
  }
  static Rect rects[kRects];  // a present's areas, too many for the stack
  int n = take_damage(rects, kRects);
  const Framebuffer &fb = framebuffer();
  if (s.full) {
    api->FillRect(surface, nullptr, api->MapRGB(surface->format, 0, 0, 0));
    rects[0] = Rect{0, 0, fb.width, fb.height};
    n = 1;
  }
  if (n == 0) return;
  if (SDL_MUSTLOCK(surface)) api->LockSurface(surface);
  static SDL_Rect out[kRects];
  for (int i = 0; i < n; ++i) {
    paint(surface, rects[i]);
    out[i] = SDL_Rect{s.off_x + rects[i].x * s.kx, s.off_y + rects[i].y * s.ky,
                      rects[i].w * s.kx, rects[i].h * s.ky};
  }
  if (SDL_MUSTLOCK(surface)) api->UnlockSurface(surface);
  if (s.full) {
    api->UpdateWindowSurface(s.window);
    s.full = false;
  } else {
    api->UpdateWindowSurfaceRects(s.window, out, n);
  }
}

uint16_t kstate_of(Uint16 mod) {
  uint16_t k = 0;
  if (mod & KMOD_RSHIFT) k |= K_RSHIFT;
  if (mod & KMOD_LSHIFT) k |= K_LSHIFT;
  if (mod & KMOD_CTRL) k |= K_CTRL;
  if (mod & KMOD_ALT) k |= K_ALT;
  return k;
}

// The screen pixel under a window point, clamped to the screen; whether the
// point is on the picture.
bool to_screen(int wx, int wy, int16_t *x, int16_t *y) {
  const Framebuffer &fb = framebuffer();
  const int px = wx - s.off_x, py = wy - s.off_y;
  const bool inside = px >= 0 && py >= 0 && px < fb.width * s.kx && py < fb.height * s.ky;
  *x = static_cast<int16_t>(std::clamp(px < 0 ? -1 : px / s.kx, 0, fb.width - 1));
  *y = static_cast<int16_t>(std::clamp(py < 0 ? -1 : py / s.ky, 0, fb.height - 1));
  return inside;
}

bool is_enter(SDL_Scancode code) {
  return code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
}

void toggle_full_screen() {
  const Uint32 full = api->GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  api->SetWindowFullscreen(s.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  fit();
}

void handle(const SDL_Event &e) {
  switch (e.type) {
    case SDL_QUIT: request_term(); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) request_term();
      else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) fit();
      else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) s.full = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      uint16_t ks = kstate_of(e.key.keysym.mod);
      set_live_keyboard_state(ks);
      const SDL_Scancode code = e.key.keysym.scancode;
      if (code == SDL_SCANCODE_PRINTSCREEN) {
        // The host's own key: a screenshot.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) live_screenshot();
        break;
      }
      if (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_APPLICATION) {
        // The host's own keys: they open the colour palette.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
          RawEvent ev{EventKind::Palette};
          ev.x = mouse_x();
          ev.y = mouse_y();
          push_live(ev);
        }
        break;
      }
      if (is_enter(code) && (e.key.keysym.mod & KMOD_ALT) && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_SHIFT))) {
        // The host's full-screen switch.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) toggle_full_screen();
        break;
      }
      int scan = scan_of_sdl(code);
      if (e.type == SDL_KEYDOWN && scan) {
        RawEvent ev{EventKind::Key};
        ev.key = key_code(scan, ks, e.key.keysym.mod & KMOD_CAPS);
        ev.kstate = ks;
        ev.x = mouse_x();
        ev.y = mouse_y();
        push_live(ev);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      RawEvent ev{EventKind::Move};
      to_screen(e.motion.x, e.motion.y, &ev.x, &ev.y);
      ev.kstate = keyboard_state();
      push_live(ev);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.button != SDL_BUTTON_LEFT) break;
      RawEvent ev{EventKind::Button};
      const bool inside = to_screen(e.button.x, e.button.y, &ev.x, &ev.y);
      ev.down = e.type == SDL_MOUSEBUTTONDOWN;
      // A press on the black around the picture, and its release, go nowhere.
      const bool outside = ev.down ? !inside : s.press_outside;
      if (ev.down) s.press_outside = !inside;
      else s.press_outside = false;
      if (outside) break;
      ev.clicks = static_cast<uint8_t>(ev.down && e.button.clicks >= 2 ? 2 : 1);
      ev.kstate = keyboard_state();
      push_live(ev);
      break;
    }
    default: break;
  }
}

void pump_window(int timeout_ms) {
  SDL_Event e;
  if (timeout_ms != 0) {
    // Without the waker, a signal's request must be seen within half a second.
    int wait = start_waker() || (timeout_ms > 0 && timeout_ms <= 500) ? timeout_ms : 500;
    if (api->WaitEventTimeout(&e, wait)) handle(e);
  }
  while (api->PollEvent(&e)) handle(e);
  drain_signals();
}

// The video subsystem stays up until the process ends, so that the display
// libraries it loaded stay loaded (and a later boot reuses them).
void close_window() {
  if (!s.window) return;
  stop_waker();
  api->DestroyWindow(s.window);
  s.window = nullptr;
}

const ScreenBackend kWindow{"window", open_window, present_window, pump_window, close_window,
                            title_window};

}  // namespace

const ScreenBackend &screen_window() { return kWindow; }

bool window_display(DisplayArea *out, std::string *error) {
  if (!start_video(error)) return false;
  *out = display_area();
  return true;
}

}  // namespace host
