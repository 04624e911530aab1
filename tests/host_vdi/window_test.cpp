// The SDL window on a real X server (run under Xvfb): it shows the
// framebuffer's pixels at the chosen scale, rescales on a resize without
// touching the emulated screen, and typed keys and mouse actions arrive as
// GEM events. The window's picture is captured with ImageMagick's import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/machine/lower.h"
#include "host/machine/sdl_library.h"
#include "picture.h"
#include "platform/gem.h"
#include "../support/png_rgb.h"

#ifndef PICTURES_DIR
#define PICTURES_DIR "/tmp/"
#endif

namespace {

std::string run(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

class Window : public ::testing::Test {
 protected:
  virtual host::Config screen() const {
    host::Config c;
    c.display = host::Display::Window;
    c.width = 320;
    c.height = 200;
    c.planes = 4;
    c.scale = 2;
    return c;
  }
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    char tmpl[] = "/tmp/host_vdi_windowXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    std::string error;
    ASSERT_TRUE(host::try_boot(screen(), &error)) << error;
    vh = host::vdi_screen_handle();
    short in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, out[57];
    v_opnvwk(in, &vh, out);
    ASSERT_GT(vh, 0);
    settle();
    id = run("xdotool search --sync --onlyvisible --pid " + std::to_string(getpid()) + " | head -1");
    ASSERT_FALSE(id.empty());
  }
  void TearDown() override {
    v_clsvwk(vh);
    host::shutdown();
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
  }
  // Lets the window present and take what the X server sent.
  static void settle(int ms = 150) {
    int64_t end = host::clock_ms() + ms;
    while (host::clock_ms() < end) host::wait_input(end);
  }
  // The window's picture as RGB rows.
  bool capture(const std::string &name, std::vector<uint8_t> *rgb, unsigned *w, unsigned *h) {
    std::string path = dir + "/" + name;
    if (std::system(("import -window " + id + " " + path).c_str()) != 0) return false;
    test_support::RgbPicture picture;
    bool ok = test_support::read_png_rgb(path, &picture);
    *rgb = std::move(picture.rgb);
    *w = picture.w;
    *h = picture.h;
    std::system(("cp " + path + " " + PICTURES_DIR + name).c_str());
    return ok;
  }
  // Pixels of the capture that differ from the framebuffer at scale k
  // (ky down, k when 0) and offset.
  static int differ(const std::vector<uint8_t> &rgb, unsigned w, int k, int ox, int oy, int ky = 0) {
    const host::Framebuffer &fb = host::framebuffer();
    if (ky == 0) ky = k;
    int wrong = 0;
    for (int y = 0; y < fb.height * ky; ++y)
      for (int x = 0; x < fb.width * k; ++x) {
        uint32_t c = host::pen_rgb(fb.pixels[(y / ky) * fb.width + x / k]);
        const uint8_t *p = &rgb[(static_cast<size_t>(y + oy) * w + x + ox) * 3];
        wrong += p[0] != (c >> 16 & 0xFF) || p[1] != (c >> 8 & 0xFF) || p[2] != (c & 0xFF);
      }
    return wrong;
  }

  // Clicks at a window point; the screen points of the button events that
  // arrive within a second.
  std::vector<std::pair<int, int>> click(int wx, int wy) {
    std::vector<std::pair<int, int>> got;
    host::RawEvent e;
    while (host::pop_event(&e)) {
    }
    std::system(("xdotool mousemove --window " + id + " " + std::to_string(wx) + " " +
                 std::to_string(wy) + " click 1").c_str());
    int64_t end = host::clock_ms() + 1000;
    while (host::clock_ms() < end) {
      host::wait_input(end);
      while (host::pop_event(&e))
        if (e.kind == host::EventKind::Button) got.emplace_back(e.x, e.y);
    }
    return got;
  }

  std::string dir, id;
  short vh = 0;
};

using Points = std::vector<std::pair<int, int>>;

TEST_F(Window, ShowsTheFramebufferAndRescalesOnResize) {
  draw_test_picture(vh);
  settle();
  std::vector<uint8_t> rgb;
  unsigned w = 0, h = 0;
  ASSERT_TRUE(capture("window_320x200x4.png", &rgb, &w, &h));
  ASSERT_EQ(w, 640u);
  ASSERT_EQ(h, 400u);
  EXPECT_EQ(differ(rgb, w, 2, 0, 0), 0);
  // A later change reaches the window as a changed region.
  vswr_mode(vh, MD_XOR);
  vsf_interior(vh, FIS_SOLID);
  short r[4] = {100, 100, 180, 150};
  vr_recfl(vh, r);
  settle();
  ASSERT_TRUE(capture("window_changed.png", &rgb, &w, &h));
  EXPECT_EQ(differ(rgb, w, 2, 0, 0), 0);
  // A larger window: scale 3, centred; the emulated screen is unchanged.
  ASSERT_EQ(std::system(("xdotool windowmove --sync " + id + " 0 0 windowsize --sync " + id + " 1000 700").c_str()), 0);
  settle(300);
  ASSERT_TRUE(capture("window_resized.png", &rgb, &w, &h));
  ASSERT_EQ(w, 1000u);
  ASSERT_EQ(h, 700u);
  EXPECT_EQ(host::framebuffer().width, 320);
  EXPECT_EQ(host::framebuffer().height, 200);
  EXPECT_EQ(differ(rgb, w, 3, 20, 50), 0);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);  // black around the picture
  // Presented without OpenGL: no thread of a software renderer.
  int threads = 0, rendering = 0;
  for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    ++threads;
    rendering += name.rfind("llvmpipe", 0) == 0 || name.rfind("gallium", 0) == 0;
  }
  EXPECT_EQ(rendering, 0) << threads << " threads";
}

// In a larger window the picture is centred at scale 3: a click maps back
// through the same factors; a click on the black around goes nowhere.
TEST_F(Window, ClicksOnTheBlackAroundThePictureGoNowhere) {
  ASSERT_EQ(std::system(("xdotool windowmove --sync " + id + " 0 0 windowsize --sync " + id + " 1000 700").c_str()), 0);
  settle(300);
  EXPECT_EQ(click(20 + 3 * 50 + 2, 50 + 3 * 30 + 1), (Points{{50, 30}, {50, 30}}));
  EXPECT_EQ(click(10, 300), Points{});
  EXPECT_EQ(click(500, 45), Points{});
  EXPECT_EQ(click(20 + 3 * 320, 300), Points{});
  EXPECT_EQ(click(20 + 3 * 320 - 1, 50 + 3 * 200 - 1), (Points{{319, 199}, {319, 199}}));
}

// Alt+Enter switches full screen and back; the program never sees the key.
// (Under Xvfb no window manager acts on the request: SDL's state shows it.)
TEST_F(Window, AltEnterSwitchesFullScreen) {
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id).c_str()), 0);
  settle();
  const host::SdlLibrary *sdl = host::sdl_library(nullptr);
  ASSERT_NE(sdl, nullptr);
  SDL_Window *window = nullptr;
  // The host's one window.
  for (Uint32 wid = 1; wid < (1u << 16) && !window; ++wid) window = sdl->GetWindowFromID(wid);
  ASSERT_NE(window, nullptr);
  auto full = [&] { return (sdl->GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP; };
  EXPECT_FALSE(full());
  std::vector<uint16_t> keys;
  auto type = [&](const char *what) {
    std::system((std::string("xdotool key --delay 30 ") + what).c_str());
    int64_t end = host::clock_ms() + 500;
    host::RawEvent e;
    while (host::clock_ms() < end) {
      host::wait_input(end);
      while (host::pop_event(&e))
        if (e.kind == host::EventKind::Key) keys.push_back(e.key);
    }
  };
  type("alt+Return");
  EXPECT_TRUE(full());
  type("alt+KP_Enter");
  EXPECT_FALSE(full());
  type("Return");
  EXPECT_EQ(keys, std::vector<uint16_t>{0x1C0D});
}

TEST_F(Window, TypedKeysAndTheMouseArriveAsGemEvents) {
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id).c_str()), 0);
  settle();
  host::RawEvent e;
  while (host::pop_event(&e)) {
  }
  const struct {
    const char *keys;
    uint16_t code;
  } cases[] = {
      {"q", 0x1071},      {"shift+q", 0x1051},  {"ctrl+q", 0x1011},   {"F1", 0x3B00},
      {"shift+F1", 0x5400}, {"F10", 0x4400},    {"alt+1", 0x7800},    {"alt+8", 0x7F00},
      {"KP_Enter", 0x720D}, {"KP_7", 0x6737},   {"KP_0", 0x7030},     {"F11", 0x6200},
      {"F12", 0x6100},    {"Home", 0x4700},     {"Insert", 0x5200},   {"Delete", 0x537F},
      {"Escape", 0x011B}, {"Return", 0x1C0D},   {"Up", 0x4800},       {"shift+Up", 0x4838},
      {"BackSpace", 0x0E08}, {"Tab", 0x0F09},   {"space", 0x3920},    {"bracketleft", 0x1A5B},
  };
  std::string all = "xdotool key --delay 30";
  for (const auto &k : cases) all += std::string(" ") + k.keys;
  ASSERT_EQ(std::system(all.c_str()), 0);
  std::vector<uint16_t> got;
  int64_t end = host::clock_ms() + 5000;
  while (got.size() < std::size(cases) && host::clock_ms() < end) {
    host::wait_input(host::clock_ms() + 100);
    while (host::pop_event(&e))
      if (e.kind == host::EventKind::Key) got.push_back(e.key);
  }
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].code) << std::hex << cases[i].keys;
  // The pointer in window pixels becomes screen pixels at scale 2.
  ASSERT_EQ(std::system(("xdotool mousemove --window " + id + " 101 61 click 1").c_str()), 0);
  bool moved = false, pressed = false, released = false;
  end = host::clock_ms() + 3000;
  while (!released && host::clock_ms() < end) {
    host::wait_input(host::clock_ms() + 100);
    while (host::pop_event(&e)) {
      if (e.kind == host::EventKind::Move) moved |= e.x == 50 && e.y == 30;
      if (e.kind == host::EventKind::Button && e.down) pressed = e.x == 50 && e.y == 30;
      if (e.kind == host::EventKind::Button && !e.down) released = true;
    }
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(released);
  EXPECT_EQ(host::mouse_x(), 50);
  EXPECT_EQ(host::mouse_y(), 30);
}

TEST_F(Window, ClosingAsksTheProgramToEnd) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(host::sdl_library(nullptr)->PushEvent(&quit), 1);
  EXPECT_TRUE(host::wait_input(host::clock_ms() + 1000));
  host::RawEvent e;
  bool term = false;
  while (host::pop_event(&e)) term |= e.kind == host::EventKind::Term;
  EXPECT_TRUE(term);
}

// Tall pixels: a 640 x 200 screen of pixels twice as high as wide, at scale
// 1, is a window of 640 x 400 in which every screen row shows twice; the
// pointer maps back the same way.
class TallPixels : public Window {
 protected:
  host::Config screen() const override {
    host::Config c;
    c.display = host::Display::Window;
    c.width = 640;
    c.height = 200;
    c.planes = 2;
    c.pix_w = 278;
    c.pix_h = 556;
    c.scale = 1;
    return c;
  }
};

TEST_F(TallPixels, RowsShowTwiceAndThePointerMapsBack) {
  draw_test_picture(vh);
  settle();
  std::vector<uint8_t> rgb;
  unsigned w = 0, h = 0;
  ASSERT_TRUE(capture("window_640x200x2_tall.png", &rgb, &w, &h));
  ASSERT_EQ(w, 640u);
  ASSERT_EQ(h, 400u);
  EXPECT_EQ(differ(rgb, w, 1, 0, 0, 2), 0);
  EXPECT_EQ(click(101, 61), (Points{{101, 30}, {101, 30}}));
}

// Without a configured scale the window takes the largest that fits the
// 1280 x 1024 display with room for a window manager's frame: 3 for
// 320 x 200.
TEST(WindowScale, LargestThatFits) {
  host::Config c;
  c.display = host::Display::Window;
  c.width = 320;
  c.height = 200;
  c.planes = 1;
  std::string error;
  ASSERT_TRUE(host::try_boot(c, &error)) << error;
  std::string id = run("xdotool search --sync --onlyvisible --pid " + std::to_string(getpid()) + " | head -1");
  ASSERT_FALSE(id.empty());
  // 1280x1024 less room for a frame: 320x200 at 3.
  EXPECT_EQ(run("xdotool getwindowgeometry " + id + " | grep Geometry"), "  Geometry: 960x600");
  host::shutdown();
}

// With no screen size given, the window's screen and scale fill most of the
// display the test runs on (CTest runs this on displays of several sizes)
// and the window lies wholly on it. The display with the window is kept as
// fit_WxH.png.
TEST(WindowFit, FillsTheDisplay) {
  const std::string size = run("xdpyinfo | awk '/dimensions:/ {print $2}'");
  int dw = 0, dh = 0;
  ASSERT_EQ(std::sscanf(size.c_str(), "%dx%d", &dw, &dh), 2) << size;
  // With room for a window manager's frame (16 x 48) off the display; where
  // no picture that covers 80 % of it fits, the largest picture that does.
  const struct {
    int dw, dh, w, h, scale;
    bool covers;
  } expected[] = {{1280, 800, 800, 600, 1, false},  {1280, 1024, 1024, 768, 1, true},
                  {1920, 1080, 640, 480, 2, true}, {3840, 2160, 640, 400, 5, true}};
  setenv("GEMHOST_DISPLAY", "window", 1);
  for (const char *v : {"GEMHOST_SCREEN", "GEMHOST_SCALE", "GEMHOST_PIXEL", "GEMHOST_SCRIPT"}) unsetenv(v);
  host::Config c;
  std::string error;
  ASSERT_TRUE(host::parse_config(&c, &error)) << error;
  ASSERT_TRUE(host::try_boot(c, &error)) << error;
  const host::Framebuffer &fb = host::framebuffer();
  const int k = host::config().scale;
  EXPECT_EQ(fb.planes, 8);
  bool known = false, covers = true;
  for (const auto &e : expected)
    if (e.dw == dw && e.dh == dh) {
      known = true;
      covers = e.covers;
      EXPECT_EQ(fb.width, e.w);
      EXPECT_EQ(fb.height, e.h);
      EXPECT_EQ(k, e.scale);
    }
  EXPECT_TRUE(known) << "no expectation for a display of " << size;
  std::string id = run("xdotool search --sync --onlyvisible --pid " + std::to_string(getpid()) + " | head -1");
  ASSERT_FALSE(id.empty());
  short vh = host::vdi_screen_handle();
  short in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, out[57];
  v_opnvwk(in, &vh, out);
  draw_test_picture(vh);
  int64_t end = host::clock_ms() + 300;
  while (host::clock_ms() < end) host::wait_input(end);
  int x = -1, y = -1, w = 0, h = 0;
  const std::string geometry = run("xdotool getwindowgeometry --shell " + id + " | tr '\n' ' '");
  ASSERT_EQ(std::sscanf(geometry.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h), 4)
      << geometry;
  EXPECT_EQ(w, fb.width * k);
  EXPECT_EQ(h, fb.height * k);
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(w + 16, dw) << "room for a frame";
  EXPECT_LE(h + 48, dh) << "room for a frame";
  EXPECT_LE(x + w, dw);
  EXPECT_LE(y + h, dh);
  if (covers) {
    EXPECT_TRUE(w * 5 >= dw * 4 || h * 5 >= dh * 4) << w << "x" << h << " on " << size;
  }
  EXPECT_EQ(std::system(("import -window root " PICTURES_DIR "fit_" + size + ".png").c_str()), 0);
  v_clsvwk(vh);
  host::shutdown();
}

}  // namespace
