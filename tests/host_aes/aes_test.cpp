// The AES on the headless machine with the virtual clock: raw input is
// pushed into the host's queue as the devices or a script would, and the
// program's waits must turn it into GEM's events and messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/aes/aes.h"
#include "host/machine/host.h"
#include "host/machine/lower.h"
#include "platform/gem.h"

// Found by argument-dependent lookup, so beside GRECT in the global namespace.
static bool operator==(const GRECT &a, const GRECT &b) {
  return a.g_x == b.g_x && a.g_y == b.g_y && a.g_w == b.g_w && a.g_h == b.g_h;
}

static std::ostream &operator<<(std::ostream &os, const GRECT &r) {
  return os << "(" << r.g_x << "," << r.g_y << "," << r.g_w << "," << r.g_h << ")";
}

namespace {

using Msg = std::array<short, 8>;

// A headless screen of w x h pixels and the given planes; the rest as the
// host's defaults.
host::Config headless(int w, int h, int planes) {
  host::Config c;
  c.display = host::Display::Headless;
  c.width = w;
  c.height = h;
  c.planes = planes;
  return c;
}

class Aes : public ::testing::Test {
 protected:
  void boot(int w, int h, int planes, bool single = false) {
    host::Config c = headless(w, h, planes);
    c.virtual_clock = true;
    c.single = single;
    host::boot_with(c);
    ASSERT_GE(mt_appl_init(aes_global), 0);
    g = host::font_height() + 3;
  }
  void SetUp() override { boot(640, 400, 1); }
  void TearDown() override {
    mt_appl_exit(aes_global);
    host::shutdown();
  }

  static void raw(host::EventKind kind, int x, int y, bool down = false, int clicks = 1) {
    host::RawEvent e{kind};
    e.x = static_cast<int16_t>(x);
    e.y = static_cast<int16_t>(y);
    e.down = down;
    e.clicks = static_cast<uint8_t>(clicks);
    ASSERT_TRUE(host::push_event(e));
  }
  static void move(int x, int y) { raw(host::EventKind::Move, x, y); }
  static void press(int x, int y, int clicks = 1) {
    move(x, y);
    raw(host::EventKind::Button, x, y, true, clicks);
  }
  static void release(int x, int y) { raw(host::EventKind::Button, x, y, false); }
  static void click(int x, int y) {
    press(x, y);
    release(x, y);
  }
  static void drag(int x0, int y0, int x1, int y1) {
    press(x0, y0);
    move(x1, y1);
    release(x1, y1);
  }

  // Every message the program receives until the raw input is used up.
  static std::vector<Msg> messages() {
    std::vector<Msg> out;
    for (;;) {
      Msg m{};
      short x, y, b, k, key, n;
      short ev = mt_evnt_multi(MU_MESAG | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               m.data(), 0, &x, &y, &b, &k, &key, &n, aes_global);
      if (!(ev & MU_MESAG)) return out;
      out.push_back(m);
    }
  }
  // The messages other than WM_REDRAW.
  static std::vector<Msg> actions() {
    std::vector<Msg> out;
    for (const Msg &m : messages())
      if (m[0] != WM_REDRAW) out.push_back(m);
    return out;
  }

  static GRECT rect(short h, short field) {
    GRECT r{};
    mt_wind_get_grect(h, field, &r, aes_global);
    return r;
  }
  static std::vector<GRECT> pieces(short h) {
    std::vector<GRECT> out;
    GRECT r = rect(h, WF_FIRSTXYWH);
    while (r.g_w > 0 && r.g_h > 0) {
      out.push_back(r);
      r = rect(h, WF_NEXTXYWH);
    }
    return out;
  }
  static short open(short kind, GRECT r) {
    short h = mt_wind_create_grect(kind, &r, aes_global);
    EXPECT_GT(h, 0);
    EXPECT_EQ(mt_wind_open_grect(h, &r, aes_global), 1);
    return h;
  }

  int g = 0;
};

// ---------------------------------------------------------------- registration

TEST_F(Aes, GlobalArrayAndInquiries) {
  EXPECT_EQ(aes_global[0], 0x0410);
  EXPECT_EQ(aes_global[1], -1);  // multi-tasking
  EXPECT_EQ(mt_appl_find("?AGI", aes_global), 0);
  short o1 = 0, o2, o3, o4;
  EXPECT_EQ(mt_appl_getinfo(AES_WINDOW, &o1, &o2, &o3, &o4, aes_global), 1);
  EXPECT_TRUE(o1 & 0x80);
  GRECT desk = rect(0, WF_WORKXYWH);
  EXPECT_EQ(desk, (GRECT{0, static_cast<short>(host::font_height() + 3), 640,
                         static_cast<short>(400 - host::font_height() - 3)}));
  short wc, hc, wb, hb;
  EXPECT_GT(mt_graf_handle(&wc, &hc, &wb, &hb, aes_global), 0);
  EXPECT_EQ(wc, 8);
  EXPECT_EQ(hc, 16);
  EXPECT_EQ(mt_menu_register(aes_global[2], "  Revazi", aes_global), aes_global[2]);
  EXPECT_EQ(mt_appl_find("REVAZI  ", aes_global), -1);  // names compare exactly
  EXPECT_EQ(mt_appl_find("Revazi", aes_global), aes_global[2]);
}

TEST(AesConfig, OldVersionWithoutAgiHasNoGetinfo) {
  host::Config c = headless(640, 400, 1);
  c.aes_version = 0x0340;
  c.agi = false;
  c.single = true;
  host::boot_with(c);
  mt_appl_init(aes_global);
  EXPECT_EQ(aes_global[0], 0x0340);
  EXPECT_EQ(aes_global[1], 1);
  EXPECT_EQ(mt_appl_find("?AGI", aes_global), -1);
  short o1 = 7, o2, o3, o4;
  EXPECT_EQ(mt_appl_getinfo(AES_WINDOW, &o1, &o2, &o3, &o4, aes_global), 0);
  EXPECT_EQ(o1, 0);
  mt_appl_exit(aes_global);
  host::shutdown();
}

TEST_F(Aes, UpdateLocksNestAndRefuseUnderflow) {
  EXPECT_EQ(mt_wind_update(END_UPDATE, aes_global), 0);
  EXPECT_EQ(mt_wind_update(BEG_UPDATE, aes_global), 1);
  EXPECT_EQ(mt_wind_update(BEG_UPDATE, aes_global), 1);
  EXPECT_TRUE(host::aes_screen_locked());
  mt_wind_update(END_UPDATE, aes_global);
  EXPECT_TRUE(host::aes_screen_locked());
  mt_wind_update(END_UPDATE, aes_global);
  EXPECT_FALSE(host::aes_screen_locked());
  EXPECT_EQ(mt_wind_update(END_MCTRL, aes_global), 0);
}

// ---------------------------------------------------------------- placement

// Wherever a program opens, moves or iconifies a window (rectangles of
// other programs' messages far off the desktop among them), the AES keeps a
// grip of its title bar on the desktop: its whole height, and four gadgets
// of its width (a narrower window whole), so the window can be dragged back.
TEST_F(Aes, WindowsKeepAGripOfTheirTitleBarOnTheDesktop) {
  const GRECT desk = host::aes_desk();
  const short far[][4] = {{30000, 30000, 300, 200}, {-30000, -30000, 300, 200},
                          {-32768, 200, 32767, 32767}, {639, 399, 300, 200},
                          {-299, 100, 300, 200}, {700, -500, 10, 10}, {100, 100, 300, 200}};
  for (const auto &f : far) {
    for (int how = 0; how < 3; ++how) {
      SCOPED_TRACE(testing::Message() << "(" << f[0] << ", " << f[1] << ", " << f[2] << ", "
                                      << f[3] << ") by " << (how == 0 ? "open" : how == 1 ? "move" : "iconify"));
      GRECT home{100, 100, 300, 200};
      short h = mt_wind_create_grect(NAME | MOVER | CLOSER, &home, aes_global);
      ASSERT_GT(h, 0);
      if (how == 0) {
        mt_wind_open(h, f[0], f[1], f[2], f[3], aes_global);
      } else {
        mt_wind_open_grect(h, &home, aes_global);
        mt_wind_set(h, how == 1 ? WF_CURRXYWH : WF_ICONIFY, f[0], f[1], f[2], f[3], aes_global);
      }
      GRECT r;
      mt_wind_get_grect(h, WF_CURRXYWH, &r, aes_global);
      GRECT bar{r.g_x, r.g_y, r.g_w, static_cast<short>(g)};
      ASSERT_TRUE(rc_intersect(&desk, &bar));
      EXPECT_GE(bar.g_w, std::min<int>(r.g_w, 4 * g));
      EXPECT_EQ(bar.g_h, g);
      if (f[0] == 100) {
        EXPECT_EQ(r.g_x, 100) << "a window on the desktop stays where it is put";
      }
      // The part of the bar on the desktop is the window's: a press there is on its frame.
      EXPECT_EQ(mt_wind_find(bar.g_x + bar.g_w / 2, bar.g_y + g / 2, aes_global), h);
      mt_wind_close(h, aes_global);
      mt_wind_delete(h, aes_global);
    }
  }
}

// ---------------------------------------------------------------- rectangle lists

struct StackCase {
  const char *name;
  std::vector<GRECT> windows;  // bottom first, kind 0: work = outer less one pixel
  std::vector<GRECT> expected; // pieces of the bottom window's work area
};

TEST_F(Aes, RectangleListsFollowTheStack) {
  const std::vector<StackCase> cases = {
      {"alone", {{100, 100, 200, 100}}, {{101, 101, 198, 98}}},
      {"hole in the middle",
       {{100, 100, 200, 100}, {150, 120, 50, 30}},
       {{101, 101, 198, 19}, {101, 120, 49, 30}, {200, 120, 99, 30}, {101, 150, 198, 49}}},
      {"covered corner",
       {{100, 100, 200, 100}, {250, 150, 200, 100}},
       {{101, 101, 198, 49}, {101, 150, 149, 49}}},
      {"two covers",
       {{100, 100, 200, 100}, {90, 90, 60, 200}, {260, 90, 100, 200}},
       {{150, 101, 110, 98}}},
      {"wholly covered", {{100, 100, 200, 100}, {50, 50, 400, 300}}, {}},
      {"beyond the screen's right edge", {{560, 100, 200, 100}}, {{561, 101, 79, 98}}},
  };
  for (const StackCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<short> handles;
    for (const GRECT &r : c.windows) handles.push_back(open(0, r));
    EXPECT_EQ(pieces(handles[0]), c.expected);
    for (short h : handles) mt_wind_delete(h, aes_global);
  }
}

TEST_F(Aes, DesktopListLeavesOutTheWindows) {
  GRECT desk = rect(0, WF_WORKXYWH);
  short h = open(0, {0, desk.g_y, 640, 100});
  std::vector<GRECT> d = pieces(0);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0], (GRECT{0, static_cast<short>(desk.g_y + 100), 640,
                         static_cast<short>(desk.g_h - 100)}));
  mt_wind_delete(h, aes_global);
}

TEST_F(Aes, OpeningClosingAndToppingSendTheExposedParts) {
  short a = open(0, {100, 100, 200, 100});
  std::vector<Msg> m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], WM_REDRAW);
  EXPECT_EQ((GRECT{m[0][4], m[0][5], m[0][6], m[0][7]}), (GRECT{101, 101, 198, 98}));
  short b = open(0, {150, 120, 50, 30});
  messages();
  // Topping a brings back only what b covered.
  mt_wind_set(a, WF_TOP, a, 0, 0, 0, aes_global);
  m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][3], a);
  EXPECT_EQ((GRECT{m[0][4], m[0][5], m[0][6], m[0][7]}), (GRECT{150, 120, 50, 30}));
  EXPECT_EQ(pieces(b).size(), 0u);
  // Closing a uncovers b.
  mt_wind_close(a, aes_global);
  m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][3], b);
  EXPECT_EQ((GRECT{m[0][4], m[0][5], m[0][6], m[0][7]}), (GRECT{151, 121, 48, 28}));
  short top, d2, d3, d4;
  mt_wind_get(0, WF_TOP, &top, &d2, &d3, &d4, aes_global);
  EXPECT_EQ(top, b);
}

TEST_F(Aes, WindowFieldsAreKeptAsSet) {
  short h = open(0x0FFF, {100, 100, 300, 200});
  struct Case {
    short field, set, got;
  };
  const Case cases[] = {{WF_HSLIDE, 0, 0},     {WF_HSLIDE, 1500, 1000}, {WF_VSLIDE, 500, 500},
                        {WF_VSLIDE, -3, 0},    {WF_HSLSIZE, -1, -1},    {WF_HSLSIZE, -7, -1},
                        {WF_VSLSIZE, 250, 250}, {WF_VSLSIZE, 4000, 1000}};
  for (const Case &c : cases) {
    EXPECT_EQ(mt_wind_set(h, c.field, c.set, 0, 0, 0, aes_global), 1);
    short v = 0, d2, d3, d4;
    mt_wind_get(h, c.field, &v, &d2, &d3, &d4, aes_global);
    EXPECT_EQ(v, c.got) << c.field << " " << c.set;
  }
  short kind, d2, d3, d4;
  mt_wind_get(h, WF_KIND, &kind, &d2, &d3, &d4, aes_global);
  EXPECT_EQ(kind, 0x0FFF);
  GRECT full{0, 0, 640, 400};
  mt_wind_set_grect(h, WF_FULLXYWH, &full, aes_global);
  EXPECT_EQ(rect(h, WF_FULLXYWH), full);
  GRECT moved{50, 5, 300, 200};  // above the strip: kept below it
  mt_wind_set_grect(h, WF_CURRXYWH, &moved, aes_global);
  EXPECT_EQ(rect(h, WF_CURRXYWH).g_y, host::aes_strip_height());
  EXPECT_EQ(rect(h, WF_PREVXYWH), (GRECT{100, 100, 300, 200}));
  messages();
  GRECT same = rect(h, WF_CURRXYWH);
  mt_wind_set_grect(h, WF_CURRXYWH, &same, aes_global);
  EXPECT_TRUE(messages().empty());  // nothing changed, nothing to redraw
  EXPECT_EQ(mt_wind_get(99, WF_CURRXYWH, &kind, &d2, &d3, &d4, aes_global), 0);
  EXPECT_EQ(mt_wind_set(99, WF_TOP, 0, 0, 0, 0, aes_global), 0);
  mt_wind_delete(h, aes_global);
  EXPECT_EQ(mt_wind_open(h, 0, 0, 100, 100, aes_global), 0);  // deleted
}

// ---------------------------------------------------------------- wind_calc

TEST_F(Aes, WindCalcBothWaysForEveryKind) {
  for (int kind = 0; kind < 0x8000; ++kind) {
    short x, y, w, h, bx, by, bw, bh;
    mt_wind_calc(WC_WORK, static_cast<short>(kind), 50, 60, 400, 300, &x, &y, &w, &h, aes_global);
    mt_wind_calc(WC_BORDER, static_cast<short>(kind), x, y, w, h, &bx, &by, &bw, &bh, aes_global);
    ASSERT_EQ((GRECT{bx, by, bw, bh}), (GRECT{50, 60, 400, 300})) << "kind " << kind;
    ASSERT_TRUE(x >= 51 && y >= 61 && x + w <= 449 && y + h <= 359) << "kind " << kind;
  }
  short x, y, w, h;
  mt_wind_calc(WC_WORK, 0x0FFF, 0, 0, 400, 300, &x, &y, &w, &h, aes_global);
  EXPECT_EQ((GRECT{x, y, w, h}), (GRECT{1, static_cast<short>(2 * g - 1),
                                         static_cast<short>(400 - 1 - g),
                                         static_cast<short>(300 - (2 * g - 1) - g)}));
}

// Rectangles from outside (a WM_SIZED or WM_MOVED that another program sent)
// can hold any 16-bit values. The AES takes them as lying within a range
// where its arithmetic cannot wrap: a huge negative size stays negative, so
// a program that limits the work area it gets goes to its smallest window,
// never to its largest; a window set to a negative size has none; and
// whatever the window is set to, its work area lies inside its outer
// rectangle.
TEST_F(Aes, HostileRectanglesDoNotWrap) {
  struct Case {
    short x, y, w, h;
  };
  const Case cases[] = {{100, 100, -32768, -32768}, {-32768, -32768, 300, 200},
                        {32767, 32767, 32767, 32767}, {-32768, 100, 32767, -1},
                        {100, 100, -1, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.w << " " << c.h);
    short x, y, w, h;
    mt_wind_calc(WC_WORK, 0x0FFF, c.x, c.y, c.w, c.h, &x, &y, &w, &h, aes_global);
    if (c.w < 0) {
      EXPECT_LT(w, 0);
    }
    if (c.h < 0) {
      EXPECT_LT(h, 0);
    }
    EXPECT_LT(x + w, 32767);
    EXPECT_LT(y + h, 32767);
    mt_wind_calc(WC_BORDER, 0x0FFF, c.x, c.y, c.w, c.h, &x, &y, &w, &h, aes_global);
    // Grown by the frame, not wrapped round: a negative size stays small.
    EXPECT_LT(w, std::max<int>(c.w, 0) + 4 * g);
    EXPECT_LT(h, std::max<int>(c.h, 0) + 4 * g);
    EXPECT_LE(x, std::max<short>(c.x, 0));  // x - 1 wrapped would be 32767
    EXPECT_LT(x + w, 32767);
    EXPECT_LT(y + h, 32767);
    short win = open(0x0FFF, {100, 100, 300, 200});
    mt_wind_set(win, WF_CURRXYWH, c.x, c.y, c.w, c.h, aes_global);
    GRECT cur = rect(win, WF_CURRXYWH), work = rect(win, WF_WORKXYWH);
    EXPECT_GE(cur.g_w, 0);
    EXPECT_GE(cur.g_h, 0);
    EXPECT_LT(cur.g_x + cur.g_w, 32767);
    EXPECT_LT(cur.g_y + cur.g_h, 32767);
    EXPECT_GE(work.g_x, cur.g_x);
    EXPECT_LE(work.g_x + work.g_w, cur.g_x + cur.g_w);
    mt_wind_delete(win, aes_global);
    messages();
  }
  // A window smaller than its gadgets keeps GEM's arithmetic both ways.
  short x, y, w, h, bx, by, bw, bh;
  mt_wind_calc(WC_WORK, 0x0FFF, 100, 100, 10, 10, &x, &y, &w, &h, aes_global);
  EXPECT_LT(w, 0);
  mt_wind_calc(WC_BORDER, 0x0FFF, x, y, w, h, &bx, &by, &bw, &bh, aes_global);
  EXPECT_EQ((GRECT{bx, by, bw, bh}), (GRECT{100, 100, 10, 10}));
}

// The frame the AES draws lies around the work area that mt_wind_calc gives,
// and never inside it.
TEST_F(Aes, FrameAgreesWithWindCalc) {
  const short kinds[] = {0, NAME, NAME | CLOSER | MOVER, INFO, SIZER, 0x001B, 0x0FFF, 0x4FFF,
                         UPARROW | HSLIDE, VSLIDE | SIZER};
  host::Framebuffer &fb = host::framebuffer();
  for (short kind : kinds) {
    SCOPED_TRACE(kind);
    GRECT outer{100, 80, 300, 220};
    GRECT work;
    mt_wind_calc_grect(WC_WORK, kind, &outer, &work, aes_global);
    std::vector<uint8_t> before(fb.pixels, fb.pixels + fb.width * fb.height);
    short h = open(kind, outer);
    EXPECT_EQ(rect(h, WF_WORKXYWH), work);
    auto px = [&](int x, int y) { return fb.pixels[y * fb.width + x]; };
    for (int y = work.g_y; y < work.g_y + work.g_h; ++y)
      for (int x = work.g_x; x < work.g_x + work.g_w; ++x)
        ASSERT_EQ(px(x, y), before[y * fb.width + x]) << x << "," << y;
    for (int x = work.g_x; x < work.g_x + work.g_w; ++x) {
      ASSERT_EQ(px(x, work.g_y - 1), 1) << "line above, x " << x;
      ASSERT_EQ(px(x, work.g_y + work.g_h), 1) << "line below, x " << x;
    }
    for (int y = work.g_y; y < work.g_y + work.g_h; ++y) {
      ASSERT_EQ(px(work.g_x - 1, y), 1) << "line left, y " << y;
      ASSERT_EQ(px(work.g_x + work.g_w, y), 1) << "line right, y " << y;
    }
    mt_wind_delete(h, aes_global);
    messages();
  }
}

// ---------------------------------------------------------------- gadgets

class Gadgets : public Aes {
 protected:
  void SetUp() override {
    Aes::SetUp();
    win = open(0x4FFF, outer);
    mt_wind_set_str(win, WF_NAME, "Gadgets", aes_global);
    mt_wind_set_str(win, WF_INFO, "info line", aes_global);
    messages();
    X = outer.g_x;
    Y = outer.g_y;
    W = outer.g_w;
    H = outer.g_h;
  }
  GRECT outer{100, 60, 300, 200};
  short win = 0;
  int X = 0, Y = 0, W = 0, H = 0;
  int mid() const { return g / 2; }
  int right_x() const { return X + W - g + mid(); }  // centre of the right column
  int bottom_y() const { return Y + H - g + mid(); }
  int track_top() const { return Y + 2 * g - 2 + g - 1; }  // below the up arrow
  int track_len() const { return (Y + H - g) - (g - 1) - track_top() + 1; }
};


TEST_F(Gadgets, ClicksSendTheirMessages) {
  struct Case {
    const char *name;
    int x, y;
    short type, word4;
  };
  const Case cases[] = {
      {"closer", X + mid(), Y + mid(), WM_CLOSED, 0},
      {"fuller", X + W - mid() - 1, Y + mid(), WM_FULLED, 0},
      {"up arrow", right_x(), Y + 2 * g - 2 + mid(), WM_ARROWED, WA_UPLINE},
      {"down arrow", right_x(), Y + H - 2 * g + 1 + mid(), WM_ARROWED, WA_DNLINE},
      {"track below the slider", right_x(), track_top() + track_len() - 5, WM_ARROWED,
       WA_DNPAGE},
      {"left arrow", X + mid(), bottom_y(), WM_ARROWED, WA_LFLINE},
      {"right arrow", X + W - 2 * g + 1 + mid(), bottom_y(), WM_ARROWED, WA_RTLINE},
      {"track right of the slider", X + W - 3 * g, bottom_y(), WM_ARROWED, WA_RTPAGE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    click(c.x, c.y);
    std::vector<Msg> m = actions();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0][0], c.type);
    EXPECT_EQ(m[0][3], win);
    EXPECT_EQ(m[0][4], c.word4);
  }
  // Work area: a button event for the program, no message.
  click(X + W / 2, Y + H / 2);
  EXPECT_TRUE(actions().empty());
  // The page above the slider once the slider is at the end.
  mt_wind_set(win, WF_VSLIDE, 1000, 0, 0, 0, aes_global);
  click(right_x(), track_top() + 5);
  std::vector<Msg> m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][4], WA_UPPAGE);
}

TEST_F(Gadgets, CloserActsOnlyWhenReleasedOverIt) {
  drag(X + mid(), Y + mid(), X + 3 * g, Y + 3 * g);
  EXPECT_TRUE(actions().empty());
}

TEST_F(Gadgets, IconifierSendsAnIconRectangleOnTheDesktop) {
  click(X + W - g - mid(), Y + mid());
  std::vector<Msg> m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], WM_ICONIFY);
  GRECT icon{m[0][4], m[0][5], m[0][6], m[0][7]};
  EXPECT_EQ(icon, (GRECT{0, static_cast<short>(400 - host::aes::kIconH), host::aes::kIconW,
                         host::aes::kIconH}));
  // The program iconifies; a double click brings the old rectangle back.
  EXPECT_EQ(mt_wind_set_grect(win, WF_ICONIFY, &icon, aes_global), 1);
  EXPECT_EQ(rect(win, WF_CURRXYWH), icon);
  // Its title moves it as the program says (WM_MOVED answered with WF_CURRXYWH).
  drag(icon.g_x + 30, icon.g_y + 5, icon.g_x + 130, icon.g_y - 15);
  std::vector<Msg> moved = actions();
  ASSERT_EQ(moved.size(), 1u);
  ASSERT_EQ(moved[0][0], WM_MOVED);
  icon = GRECT{moved[0][4], moved[0][5], moved[0][6], moved[0][7]};
  EXPECT_EQ(mt_wind_set_grect(win, WF_CURRXYWH, &icon, aes_global), 1);
  EXPECT_EQ(rect(win, WF_CURRXYWH), icon);
  messages();
  press(icon.g_x + 30, icon.g_y + 40, 1);
  release(icon.g_x + 30, icon.g_y + 40);
  press(icon.g_x + 30, icon.g_y + 40, 2);
  release(icon.g_x + 30, icon.g_y + 40);
  m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], WM_UNICONIFY);
  EXPECT_EQ((GRECT{m[0][4], m[0][5], m[0][6], m[0][7]}), outer);
}

TEST_F(Gadgets, DragsReportWhereTheyEnd) {
  drag(X + W / 2, Y + mid(), X + W / 2 + 40, Y + mid() + 30);  // name bar
  std::vector<Msg> m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], WM_MOVED);
  EXPECT_EQ((GRECT{m[0][4], m[0][5], m[0][6], m[0][7]}),
            (GRECT{static_cast<short>(X + 40), static_cast<short>(Y + 30), outer.g_w, outer.g_h}));
  EXPECT_EQ(rect(win, WF_CURRXYWH), outer);  // nothing moves by itself

  drag(right_x(), bottom_y(), right_x() + 30, bottom_y() + 20);  // sizer
  m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], WM_SIZED);
  EXPECT_EQ((GRECT{m[0][4], m[0][5], m[0][6], m[0][7]}),
            (GRECT{outer.g_x, outer.g_y, static_cast<short>(W + 30), static_cast<short>(H + 20)}));

  // Vertical slider, the default small one of g pixels at the top: moved by
  // 50 pixels of the track's free length.
  drag(right_x(), track_top() + mid(), right_x(), track_top() + mid() + 50);
  m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], WM_VSLID);
  EXPECT_EQ(m[0][4], 50 * 1000 / (track_len() - g));

  // Horizontal slider, half the track, dragged to the far right: 1000.
  mt_wind_set(win, WF_HSLSIZE, 500, 0, 0, 0, aes_global);
  drag(X + g + 5, bottom_y(), X + W, bottom_y());
  m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], WM_HSLID);
  EXPECT_EQ(m[0][4], 1000);
}

TEST_F(Gadgets, ArrowsRepeatWhileHeld) {
  press(right_x(), Y + 2 * g - 2 + mid());
  std::vector<Msg> m = actions();
  ASSERT_EQ(m.size(), 1u);
  int64_t t0 = host::clock_ms();
  // Held: the next message comes by itself after the first delay.
  Msg msg{};
  short x, y, b, k, key, n;
  short ev = mt_evnt_multi(MU_MESAG | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           msg.data(), 2000, &x, &y, &b, &k, &key, &n, aes_global);
  EXPECT_EQ(ev, MU_MESAG);
  EXPECT_EQ(msg[0], WM_ARROWED);
  EXPECT_EQ(msg[4], WA_UPLINE);
  EXPECT_GE(host::clock_ms() - t0, 250);
  EXPECT_LT(host::clock_ms() - t0, 2000);
  release(right_x(), Y + 2 * g - 2 + mid());
  ev = mt_evnt_multi(MU_MESAG | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg.data(),
                     2000, &x, &y, &b, &k, &key, &n, aes_global);
  EXPECT_EQ(ev, MU_TIMER);
}

// A script that holds an arrow: the repeats come within its waits, as many
// as the time held gives, and a script that ends with the button still down
// leads to AP_TERM instead of repeats without end.
TEST_F(Gadgets, ScriptHoldingAnArrowRepeatsInItsWaitsAndEnds) {
  char dir[] = "/tmp/aes_test_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/hold.txt";
  int ax = right_x(), ay = Y + 2 * g - 2 + mid();
  struct Case {
    const char *tail;
    int least, most;  // WM_ARROWED messages before AP_TERM
  } cases[] = {
      {"wait 1000\nrelease\nwait 500\n", 12, 14},  // 1 + (1000 - 300) / 60
      {"wait 100\nrelease\n", 1, 1},
      {"", 1, 1},  // the script ends with the button down
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tail);
    FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "move %d %d\npress\n%s", ax, ay, c.tail);
    std::fclose(f);
    std::string error;
    ASSERT_TRUE(host::script_load(path, &error)) << error;
    int arrows = 0;
    bool term = false;
    for (int i = 0; i < 1000 && !term; ++i) {
      Msg m{};
      short x, y, b, k, key, n;
      mt_evnt_multi(MU_MESAG, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, m.data(), 0, &x, &y, &b,
                    &k, &key, &n, aes_global);
      if (m[0] == WM_ARROWED) ++arrows;
      term = m[0] == AP_TERM;
    }
    EXPECT_TRUE(term);
    EXPECT_GE(arrows, c.least);
    EXPECT_LE(arrows, c.most);
    // The next case starts with the button up and a fresh end of script.
    raw(host::EventKind::Button, ax, ay, false);
    messages();
    host::input_reset();
  }
  std::remove(path.c_str());
  rmdir(dir);
}

TEST_F(Gadgets, WindowBelowIsToppedNotClicked) {
  short other = open(NAME | MOVER, {300, 200, 300, 150});
  messages();
  click(X + 20, Y + H / 2);  // a's work area, visible left of the other window
  std::vector<Msg> m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0][0], WM_TOPPED);
  EXPECT_EQ(m[0][3], win);
  short b = 0;
  // The click itself is not the program's.
  short ev = mt_evnt_multi(MU_BUTTON | MU_TIMER, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           nullptr, 0, nullptr, nullptr, &b, nullptr, nullptr, nullptr,
                           aes_global);
  EXPECT_EQ(ev, MU_TIMER);
  mt_wind_delete(other, aes_global);
}

TEST_F(Gadgets, MouseControlLeavesTheFrameToTheProgram) {
  mt_wind_update(BEG_MCTRL, aes_global);
  click(X + mid(), Y + mid());
  short x = 0, y = 0, b, k, key, n = 0;
  short ev = mt_evnt_multi(MU_BUTTON | MU_MESAG | MU_TIMER, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                           0, 0, nullptr, 0, &x, &y, &b, &k, &key, &n, aes_global);
  EXPECT_EQ(ev, MU_BUTTON);
  EXPECT_EQ(x, X + mid());
  EXPECT_EQ(n, 1);
  mt_wind_update(END_MCTRL, aes_global);
  EXPECT_TRUE(actions().empty());
}

TEST_F(Gadgets, DropsReachTheWindowsOwnerOnly) {
  host::RawEvent e{host::EventKind::Drop};
  e.x = static_cast<int16_t>(X + W / 2);
  e.y = static_cast<int16_t>(Y + H / 2);
  e.pen = 5;
  host::push_event(e);
  e.x = 5;  // the desktop
  host::push_event(e);
  std::vector<Msg> m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(static_cast<unsigned short>(m[0][0]), 0xC010);
  EXPECT_EQ(m[0][3], X + W / 2);
  EXPECT_EQ(m[0][4], Y + H / 2);
  EXPECT_EQ(m[0][5], 5);
}

// ---------------------------------------------------------------- events

TEST_F(Aes, MouseRectanglesTimerAndButtons) {
  short x, y, b, k, key, n;
  short msg[8];
  move(50, 50);
  messages();
  // Leave a 1 x 1 rectangle at the pointer: any movement.
  move(51, 50);
  short ev = mt_evnt_multi(MU_M1, 0, 0, 0, 1, 50, 50, 1, 1, 0, 0, 0, 0, 0, msg, 0, &x, &y, &b,
                           &k, &key, &n, aes_global);
  EXPECT_EQ(ev, MU_M1);
  EXPECT_EQ(x, 51);
  // Enter: met at once when the pointer is inside.
  ev = mt_evnt_multi(MU_M2 | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 40, 20, 20, msg, 0, &x,
                     &y, &b, &k, &key, &n, aes_global);
  EXPECT_EQ(ev, MU_M2);
  // The timer costs exactly its time on the virtual clock.
  int64_t t0 = host::clock_ms();
  EXPECT_EQ(mt_evnt_timer(150, aes_global), 1);
  EXPECT_EQ(host::clock_ms() - t0, 150);
  // A press is reported once; a wait for the release that already happened
  // returns at once.
  GRECT r{100, 100, 300, 200};
  short h = open(0, r);
  messages();
  click(200, 150);
  ev = mt_evnt_multi(MU_BUTTON | MU_TIMER, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, &x,
                     &y, &b, &k, &key, &n, aes_global);
  EXPECT_EQ(ev, MU_BUTTON);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(n, 1);
  ev = mt_evnt_multi(MU_BUTTON | MU_TIMER, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, &x,
                     &y, &b, &k, &key, &n, aes_global);
  EXPECT_EQ(ev, MU_TIMER);
  EXPECT_EQ(mt_evnt_button(1, 1, 0, &x, &y, &b, &k, aes_global), 1);
  EXPECT_EQ(b, 0);
  // A double click, asked for with clicks 2.
  press(200, 150, 1);
  release(200, 150);
  press(200, 150, 2);
  release(200, 150);
  ev = mt_evnt_multi(MU_BUTTON, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, &x, &y, &b, &k,
                     &key, &n, aes_global);
  EXPECT_EQ(n, 1);
  ev = mt_evnt_multi(MU_BUTTON, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, &x, &y, &b, &k,
                     &key, &n, aes_global);
  EXPECT_EQ(n, 2);
  mt_wind_delete(h, aes_global);
}

TEST_F(Aes, KeysTermAndOutsideMessages) {
  host::RawEvent k{host::EventKind::Key};
  k.key = 0x1071;  // q
  k.kstate = K_CTRL;
  host::push_event(k);
  host::RawEvent m{host::EventKind::Message};
  short outside[8] = {AC_OPEN, 3, 0, 0, -1, 0, 0, 0};
  std::copy(outside, outside + 8, m.msg);
  host::push_event(m);
  host::push_event(host::RawEvent{host::EventKind::Term});
  short msg[8], x, y, b, ks, key, n;
  short ev = mt_evnt_multi(MU_KEYBD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, &x, &y, &b,
                           &ks, &key, &n, aes_global);
  EXPECT_EQ(ev, MU_KEYBD);
  EXPECT_EQ(key, 0x1071);
  EXPECT_EQ(ks, K_CTRL);
  std::vector<Msg> got = messages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][0], AC_OPEN);
  EXPECT_EQ(got[0][4], -1);
  EXPECT_EQ(got[1][0], AP_TERM);
}

TEST_F(Aes, MessageQueueIsBoundedAndRedrawsMerge) {
  short m[8] = {WM_ARROWED, 0, 0, 1, 0, 0, 0, 0};
  int taken = 0;
  for (int i = 0; i < 200; ++i) {
    m[4] = static_cast<short>(i);
    taken += host::aes_post(m) ? 1 : 0;
  }
  EXPECT_LT(taken, 200);
  std::vector<Msg> got = messages();
  ASSERT_EQ(static_cast<int>(got.size()), taken);
  for (int i = 0; i < taken; ++i) EXPECT_EQ(got[i][4], i);  // in order, none corrupted
  short r1[8] = {WM_REDRAW, 0, 0, 4, 10, 10, 10, 10};
  short r2[8] = {WM_REDRAW, 0, 0, 4, 30, 5, 10, 10};
  host::aes_post(r1);
  host::aes_post(r2);
  got = messages();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ((GRECT{got[0][4], got[0][5], got[0][6], got[0][7]}), (GRECT{10, 5, 30, 15}));
  // A redraw from outside with any values, merged with one of the AES's:
  // the merged rectangle still covers the AES's on the screen.
  const GRECT hostile[] = {{-32768, -32768, 32767, 32767}, {32767, 32767, 32767, 32767},
                           {-32768, 100, -32768, 5}, {0, 0, 32767, 32767}};
  for (const GRECT &h : hostile) {
    SCOPED_TRACE(h);
    short outside[8] = {WM_REDRAW, 0, 0, 4, h.g_x, h.g_y, h.g_w, h.g_h};
    host::aes_post(outside);
    host::aes_post(r1);
    got = messages();
    ASSERT_EQ(got.size(), 1u);
    GRECT merged{got[0][4], got[0][5], got[0][6], got[0][7]};
    GRECT want{r1[4], r1[5], r1[6], r1[7]};
    ASSERT_EQ(rc_intersect(&merged, &want), 1);
    EXPECT_EQ(want, (GRECT{r1[4], r1[5], r1[6], r1[7]}));
  }
}

// ---------------------------------------------------------------- object trees

// root box (10, 20, 200, 100) > child box (5, 5, 100, 50) > string (10, 10, 40, 16);
// a second child, hidden, lying over the first.
void small_tree(OBJECT t[4]) {
  std::memset(t, 0, sizeof(OBJECT) * 4);
  t[0] = {-1, 1, 3, G_BOX, OF_NONE, OS_NORMAL, {0x00011100}, 10, 20, 200, 100};
  t[1] = {3, 2, 2, G_BOX, OF_NONE, OS_NORMAL, {0x00011100}, 5, 5, 100, 50};
  t[2] = {1, -1, -1, G_STRING, OF_NONE, OS_NORMAL, {0}, 10, 10, 40, 16};
  t[3] = {0, -1, -1, G_BOX, OF_LASTOB | OF_HIDETREE, OS_NORMAL, {0x00011100}, 0, 0, 200, 100};
  static char text[] = "Text";
  t[2].ob_spec.free_string = text;
}

TEST_F(Aes, ObjcFindAndOffset) {
  OBJECT t[4];
  small_tree(t);
  short x, y;
  EXPECT_EQ(mt_objc_offset(t, 2, &x, &y, aes_global), 1);
  EXPECT_EQ(x, 25);
  EXPECT_EQ(y, 35);
  struct Case {
    short start, depth, x, y, found;
  };
  const Case cases[] = {
      {0, 8, 30, 40, 2},   // the string
      {0, 8, 16, 26, 1},   // the child box beside it
      {0, 1, 30, 40, 1},   // not deep enough for the string
      {0, 0, 30, 40, 0},   // the root only
      {0, 8, 150, 100, 0}, // the root outside the child; the hidden box does not count
      {0, 8, 5, 5, -1},    // outside everything
      {1, 8, 30, 40, 2},   // from the child
      {2, 8, 16, 26, -1},  // the string does not hold that point
  };
  for (const Case &c : cases)
    EXPECT_EQ(mt_objc_find(t, c.start, c.depth, c.x, c.y, aes_global), c.found)
        << c.start << " " << c.depth << " " << c.x << "," << c.y;
}

TEST_F(Aes, ObjcChangeOfSelectedInvertsTheObject) {
  OBJECT t[4];
  small_tree(t);
  GRECT all{0, 0, 640, 400};
  mt_objc_draw_grect(t, 0, MAX_DEPTH, &all, aes_global);
  host::Framebuffer &fb = host::framebuffer();
  std::vector<uint8_t> normal(fb.pixels, fb.pixels + fb.width * fb.height);
  mt_objc_change_grect(t, 2, 0, &all, OS_SELECTED, 1, aes_global);
  EXPECT_EQ(t[2].ob_state, OS_SELECTED);
  for (int y = 35; y < 51; ++y)
    for (int x = 25; x < 65; ++x)
      ASSERT_NE(fb.pixels[y * fb.width + x], normal[y * fb.width + x]) << x << "," << y;
  EXPECT_EQ(fb.pixels[34 * fb.width + 30], normal[34 * fb.width + 30]);
  mt_objc_change_grect(t, 2, 0, &all, OS_NORMAL, 1, aes_global);
  EXPECT_TRUE(std::equal(normal.begin(), normal.end(), fb.pixels));
}

int black_in(int x0, int y0, int w, int h) {
  host::Framebuffer &fb = host::framebuffer();
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += fb.pixels[y * fb.width + x] == 1;
  return n;
}

TEST_F(Aes, DisabledTextIsGreyedAndCheckedShowsItsMark) {
  OBJECT t[4];
  small_tree(t);
  GRECT all{0, 0, 640, 400};
  mt_objc_draw_grect(t, 0, MAX_DEPTH, &all, aes_global);
  int normal = black_in(25, 35, 40, 16);
  ASSERT_GT(normal, 20);
  mt_objc_change_grect(t, 2, 0, &all, OS_DISABLED, 1, aes_global);
  int grey = black_in(25, 35, 40, 16);
  EXPECT_GT(grey, normal / 4);
  EXPECT_LT(grey, normal * 3 / 4);
  mt_objc_change_grect(t, 2, 0, &all, OS_CHECKED, 1, aes_global);
  EXPECT_GT(black_in(25, 35, 40, 16), normal);
  mt_objc_change_grect(t, 2, 0, &all, OS_NORMAL, 1, aes_global);  // the mark goes again
  EXPECT_EQ(black_in(25, 35, 40, 16), normal);
}

// Every type draws inside its rectangle (and its frame), never beyond.
TEST_F(Aes, EachTypeDrawsInItsPlace) {
  static char text[] = "Ab";
  static char tmpl[] = "N:__";
  static char valid[] = "XX";
  static short bits[4] = {static_cast<short>(0xFFFF), 0, static_cast<short>(0xF0F0), 0};
  static TEDINFO ted{text, tmpl, valid, 3, 0, 2, 0x1180, 0, 1, 3, 5};
  static BITBLK blk{bits, 2, 4, 0, 0, G_BLACK};
  struct Case {
    unsigned short type;
    OBSPEC spec;
  };
  Case cases[] = {{G_BOX, {0x00011171}},  {G_IBOX, {0x00011100}},
                  {G_BOXCHAR, {0x41001100}}, {G_STRING, {0}},
                  {G_TITLE, {0}},         {G_BUTTON, {0}},
                  {G_TEXT, {0}},          {G_FTEXT, {0}},
                  {G_BOXTEXT, {0}},       {G_FBOXTEXT, {0}},
                  {G_IMAGE, {0}}};
  cases[3].spec.free_string = text;
  cases[4].spec.free_string = text;
  cases[5].spec.free_string = text;
  for (int i = 6; i < 10; ++i) cases[i].spec.tedinfo = &ted;
  cases[10].spec.bitblk = &blk;
  host::Framebuffer &fb = host::framebuffer();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    OBJECT t[2] = {};
    t[0] = {-1, 1, 1, G_BOX, OF_NONE, OS_NORMAL, {0x00000000}, 100, 100, 200, 100};
    t[1] = {0, -1, -1, c.type, OF_LASTOB, OS_NORMAL, c.spec, 50, 30, 60, 30};
    GRECT all{0, 0, 640, 400};
    mt_objc_draw_grect(t, 0, MAX_DEPTH, &all, aes_global);
    int inside = 0, outside = 0;
    mt_objc_draw_grect(t, 1, 0, &all, aes_global);
    for (int y = 100; y < 200; ++y)
      for (int x = 100; x < 300; ++x) {
        bool changed = fb.pixels[y * fb.width + x] != 0;
        bool in = x >= 148 && x < 212 && y >= 128 && y < 162;  // with a frame of 2 around it
        (in ? inside : outside) += changed;
      }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
  }
}

short userdef_calls = 0;
short userdef(PARMBLK *pb) {
  ++userdef_calls;
  EXPECT_EQ(pb->pb_x, 15);
  EXPECT_EQ(pb->pb_y, 25);
  return OS_SELECTED;  // the AES draws the selection
}

TEST_F(Aes, UserdefIsCalledWithItsParameterBlock) {
  OBJECT t[4];
  small_tree(t);
  USERBLK ub{userdef, 42};
  t[1].ob_type = G_USERDEF;
  t[1].ob_spec.userblk = &ub;
  t[1].ob_state = OS_SELECTED;
  GRECT all{0, 0, 640, 400};
  host::Framebuffer &fb = host::framebuffer();
  uint8_t before = fb.pixels[26 * fb.width + 16];
  mt_objc_draw_grect(t, 1, 0, &all, aes_global);
  EXPECT_EQ(userdef_calls, 1);
  EXPECT_NE(fb.pixels[26 * fb.width + 16], before);  // inverted by the AES
}

// ---------------------------------------------------------------- menu_bar

// root > bar > titles (2) ; root > screen > boxes (2), each with entries.
struct MenuTree {
  OBJECT t[12];
  char s[8][16] = {" Desk ", " File ", "  About", "  Open", "  ----", "  Quit", "x", "y"};
  MenuTree() {
    std::memset(t, 0, sizeof t);
    auto set = [&](int i, short next, short head, short tail, unsigned short type, short x,
                   short y, short w, short h) {
      t[i].ob_next = next;
      t[i].ob_head = head;
      t[i].ob_tail = tail;
      t[i].ob_type = type;
      t[i].ob_x = x;
      t[i].ob_y = y;
      t[i].ob_width = w;
      t[i].ob_height = h;
    };
    set(0, -1, 1, 5, G_IBOX, 0, 0, 640, 400);
    set(1, 5, 2, 2, G_BOX, 0, 0, 640, 19);
    t[1].ob_spec.index = 0x00001100;
    set(2, 1, 3, 4, G_IBOX, 16, 0, 96, 19);
    set(3, 4, -1, -1, G_TITLE, 0, 0, 48, 19);
    t[3].ob_spec.free_string = s[0];
    set(4, 2, -1, -1, G_TITLE, 48, 0, 48, 19);
    t[4].ob_spec.free_string = s[1];
    set(5, 0, 6, 8, G_IBOX, 0, 19, 640, 300);
    set(6, 8, 7, 7, G_BOX, 16, 0, 80, 16);
    t[6].ob_spec.index = 0x00FF1100;
    set(7, 6, -1, -1, G_STRING, 0, 0, 80, 16);
    t[7].ob_spec.free_string = s[2];
    set(8, 5, 9, 11, G_BOX, 64, 0, 80, 48);
    t[8].ob_spec.index = 0x00FF1100;
    set(9, 10, -1, -1, G_STRING, 0, 0, 80, 16);
    t[9].ob_spec.free_string = s[3];
    set(10, 11, -1, -1, G_STRING, 0, 16, 80, 16);
    t[10].ob_spec.free_string = s[4];
    t[10].ob_state = OS_DISABLED;
    set(11, 8, -1, -1, G_STRING, 0, 32, 80, 16);
    t[11].ob_spec.free_string = s[5];
    t[11].ob_flags = OF_LASTOB;
  }
};

// The desktop menu of a single-tasking AES.
class AesMenu : public Aes {
 protected:
  void SetUp() override { boot(640, 400, 1, true); }
};

TEST_F(AesMenu, ChoosingAnEntrySendsMnSelected) {
  MenuTree m;
  ASSERT_EQ(mt_menu_bar(m.t, 1, aes_global), 1);
  short tx, ty;
  mt_objc_offset(m.t, 4, &tx, &ty, aes_global);
  // Click on the File title: its box drops; the disabled separator does
  // nothing; a click on Quit chooses it.
  click(tx + 10, ty + 5);
  short bx, by;
  mt_objc_offset(m.t, 8, &bx, &by, aes_global);
  EXPECT_GE(by, host::aes_strip_height());
  raw(host::EventKind::Button, bx + 20, by + 20, true);  // separator, the pointer not moved
  raw(host::EventKind::Button, bx + 20, by + 20, false);
  click(bx + 20, by + 40);  // Quit
  short msg[8], x, y, b, k, key, n;
  short ev = mt_evnt_multi(MU_MESAG, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, &x, &y, &b,
                           &k, &key, &n, aes_global);
  ASSERT_EQ(ev, MU_MESAG);
  EXPECT_EQ(msg[0], MN_SELECTED);
  EXPECT_EQ(msg[3], 4);
  EXPECT_EQ(msg[4], 11);
  EXPECT_TRUE(m.t[4].ob_state & OS_SELECTED);   // until the program says
  EXPECT_FALSE(m.t[11].ob_state & OS_SELECTED);
  mt_menu_tnormal(m.t, 4, 1, aes_global);
  EXPECT_FALSE(m.t[4].ob_state & OS_SELECTED);
  mt_menu_bar(m.t, 0, aes_global);
}

// Boxes without area (no width nor frame, some height): the screen under them is
// empty and the buffer sized for the largest box holds nothing; opening and
// closing them copies nothing, and the choice still works on a box that has
// an area.
TEST_F(AesMenu, BoxesWithoutWidthOpenAndClose) {
  MenuTree m;
  for (int box : {6, 8}) {
    m.t[box].ob_width = 0;
    m.t[box].ob_spec.index = 0x00001100;  // no frame: the area is the object's own
  }
  ASSERT_EQ(mt_menu_bar(m.t, 1, aes_global), 1);
  const std::vector<uint8_t> before(host::framebuffer().pixels,
                                    host::framebuffer().pixels + 640 * 400);
  short tx, ty;
  mt_objc_offset(m.t, 4, &tx, &ty, aes_global);
  // Each title drops its empty box; a press far below closes it.
  for (short title : {short(3), short(4)}) {
    mt_objc_offset(m.t, title, &tx, &ty, aes_global);
    click(tx + 10, ty + 5);
    raw(host::EventKind::Button, 600, 380, true);  // the pointer not moved
    raw(host::EventKind::Button, 600, 380, false);
    short msg[8], x, y, b, k, key, n;
    short ev = mt_evnt_multi(MU_MESAG | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0,
                             &x, &y, &b, &k, &key, &n, aes_global);
    EXPECT_FALSE(ev & MU_MESAG) << "nothing was chosen, message " << msg[0];
  }
  const uint8_t *after = host::framebuffer().pixels;
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after)) << "the screen is as it was";
  mt_menu_bar(m.t, 0, aes_global);
}

}  // namespace

namespace {

// ---------------------------------------------------------------- palette and alert

class Palette : public Aes {
 protected:
  void SetUp() override { boot(1024, 768, 8); }
  // The strip's palette icon, and swatch i of the row it opens.
  int icon_x() const { return 1024 - 3 * g + 5; }
  int swatch_x(int i) const { return 1024 - (16 * g + 2) - 1 + 1 + i * g + g / 2; }
  int swatch_y() const { return host::aes_strip_height() + 1 + g / 2; }
};

TEST_F(Palette, DraggedPenReachesTheWindowUnderTheDrop) {
  short h = open(NAME | MOVER, {200, 200, 300, 200});
  messages();
  host::Framebuffer &fb = host::framebuffer();
  std::vector<uint8_t> before(fb.pixels, fb.pixels + fb.width * fb.height);
  click(icon_x(), 8);
  drag(swatch_x(5), swatch_y(), 350, 300);
  std::vector<Msg> m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(static_cast<unsigned short>(m[0][0]), 0xC010);
  EXPECT_EQ(m[0][3], 350);
  EXPECT_EQ(m[0][4], 300);
  EXPECT_EQ(m[0][5], 5);
  // The palette row is gone and what it covered is back.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), fb.pixels));
  // Onto the desktop: nothing; a press beside the swatches closes the row.
  click(icon_x(), 8);
  drag(swatch_x(2), swatch_y(), 50, 600);
  click(icon_x(), 8);
  click(100, 300);
  EXPECT_TRUE(actions().empty());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), fb.pixels));
  mt_wind_delete(h, aes_global);
}

// Escape closes the row, also in the middle of a drag, and no drop follows;
// keys typed while the row is open are the palette's: the program never
// receives them, later or at all.
TEST_F(Palette, EscapeClosesTheRowAndKeysTypedWhileOpenAreNeverDelivered) {
  short h = open(NAME | MOVER, {200, 200, 300, 200});
  messages();
  host::Framebuffer &fb = host::framebuffer();
  std::vector<uint8_t> before(fb.pixels, fb.pixels + fb.width * fb.height);
  auto key = [](uint16_t code) {
    host::RawEvent k{host::EventKind::Key};
    k.key = code;
    ASSERT_TRUE(host::push_event(k));
  };
  // The next key the program receives, or 0.
  auto next_key = [] {
    short m[8], x, y, b, ks, k = 0, n;
    short ev = mt_evnt_multi(MU_KEYBD | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, m, 0, &x,
                             &y, &b, &ks, &k, &n, aes_global);
    return (ev & MU_KEYBD) ? static_cast<uint16_t>(k) : uint16_t{0};
  };
  click(icon_x(), 8);
  key(0x1011);  // Control+Q
  key(0x1e61);  // a
  key(0x011B);  // Escape: the row closes
  key(0x3062);  // b, for the program
  EXPECT_EQ(next_key(), 0x3062);
  EXPECT_EQ(next_key(), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), fb.pixels));
  // The row is closed: a drag from where a swatch was drops nothing.
  drag(swatch_x(5), swatch_y(), 350, 300);
  EXPECT_TRUE(actions().empty());
  // Escape while a swatch is dragged: no drop, the row is gone.
  raw(host::EventKind::Palette, 0, 0);
  press(swatch_x(4), swatch_y());
  move(340, 290);
  key(0x1011);
  key(0x011B);
  move(350, 300);
  release(350, 300);
  EXPECT_TRUE(actions().empty());
  EXPECT_EQ(next_key(), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), fb.pixels));
  mt_wind_delete(h, aes_global);
}

// With one application the strip is the program's menu bar and shows no
// palette icon: the host's palette key opens the row all the same.
class SinglePalette : public Palette {
 protected:
  void SetUp() override { boot(1024, 768, 8, true); }
};

TEST_F(SinglePalette, PaletteKeyOpensTheRowAndADraggedPenReachesTheWindow) {
  short h = open(NAME | MOVER, {200, 200, 300, 200});
  messages();
  host::Framebuffer &fb = host::framebuffer();
  std::vector<uint8_t> before(fb.pixels, fb.pixels + fb.width * fb.height);
  raw(host::EventKind::Palette, 0, 0);
  drag(swatch_x(3), swatch_y(), 320, 280);
  std::vector<Msg> m = actions();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(static_cast<unsigned short>(m[0][0]), 0xC010);
  EXPECT_EQ(m[0][3], 320);
  EXPECT_EQ(m[0][4], 280);
  EXPECT_EQ(m[0][5], 3);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), fb.pixels));
  // The key while the program holds mouse control is not the window
  // manager's: nothing opens, and the press goes to the program.
  mt_wind_update(BEG_MCTRL, aes_global);
  raw(host::EventKind::Palette, 0, 0);
  click(swatch_x(3), swatch_y());
  short mx, my, bs, ks;
  EXPECT_EQ(mt_evnt_button(1, 1, 1, &mx, &my, &bs, &ks, aes_global), 1);
  EXPECT_EQ(mx, swatch_x(3));
  mt_wind_update(END_MCTRL, aes_global);
  EXPECT_TRUE(actions().empty());
  mt_wind_delete(h, aes_global);
}

TEST_F(Aes, FormAlertAnswersClicksAndReturn) {
  host::Framebuffer &fb = host::framebuffer();
  std::vector<uint8_t> before(fb.pixels, fb.pixels + fb.width * fb.height);
  // Return: the default button.
  host::RawEvent k{host::EventKind::Key};
  k.key = 0x1C0D;
  host::push_event(k);
  EXPECT_EQ(mt_form_alert(2, "[3][RSC nicht gefunden!|RSC not found!][Exit|Other]", aes_global), 2);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), fb.pixels));
  // A click on the first button, found where the alert drew it: the box is
  // centred, and the buttons are the only white-framed boxes on its bottom row.
  int fw = host::font_width(), fh = host::font_height();
  // "[1][line][One|Two]": box of (2 + 4) + 4 + 2 characters wide at least the
  // buttons' row: 2 buttons of 5 columns with 2 between, plus 2.
  int w = std::max((2 + 4 + 4 + 2) * fw, 2 * 7 * fw + 2 * fw);
  int h = fh * (1 + 4);
  GRECT desk = rect(0, WF_WORKXYWH);
  int x = desk.g_x + (desk.g_w - w) / 2, y = desk.g_y + (desk.g_h - h) / 2;
  int bx = x + w - 2 * 7 * fw;  // the first button
  int by = y + fh * 3 + fh / 2;
  click(bx + 2 * fw, by);
  EXPECT_EQ(mt_form_alert(0, "[1][line][One|Two]", aes_global), 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), fb.pixels));
  // Not the alert format: one line and an OK button; Return without a
  // default does nothing, Term ends it with 0.
  host::push_event(k);
  host::push_event(host::RawEvent{host::EventKind::Term});
  EXPECT_EQ(mt_form_alert(0, "plain text", aes_global), 0);
}

// A tree whose links run in a circle ends the walks instead of the program.
TEST_F(Aes, LoopingTreeIsWalkedBoundedly) {
  OBJECT t[2] = {};
  t[0] = {-1, 1, 1, G_BOX, OF_NONE, OS_NORMAL, {0x00011100}, 10, 20, 200, 100};
  t[1] = {1, -1, -1, G_BOX, OF_LASTOB, OS_NORMAL, {0x00011100}, 0, 0, 50, 50};  // next: itself
  GRECT all{0, 0, 640, 400};
  EXPECT_EQ(mt_objc_draw_grect(t, 0, MAX_DEPTH, &all, aes_global), 1);
  EXPECT_EQ(mt_objc_find(t, 0, MAX_DEPTH, 20, 30, aes_global), 1);
  short x, y;
  EXPECT_EQ(mt_objc_offset(t, 1, &x, &y, aes_global), 0);  // no way back to the root
}

}  // namespace

// The one reader of the alert format, which both alerts (mt_form_alert and
// the toolkit's) build on.
TEST(AlertText, FieldsPartsAndCuts) {
  struct Case {
    const char *text;
    const char *icon;
    std::vector<std::string> lines, buttons;
    bool closed;
  };
  const std::string forty(40, 'x'), twenty(20, 'b');
  const std::string long_line = forty + "yz", long_button = twenty + "c";
  const std::string long_text = "[1][" + long_line + "][" + long_button + "]";
  const Case cases[] = {
      {"[1][one|two][OK|Cancel]", "1", {"one", "two"}, {"OK", "Cancel"}, true},
      {"  [2]  [a] [b]tail", "2", {"a"}, {"b"}, true},
      {"[][][]", "", {""}, {""}, true},
      {"[12|3][a|b|c|d|e|f][1|2|3|4]", "12", {"a", "b", "c", "d", "e"}, {"1", "2", "3"}, true},
      {"[3][open", "3", {"open"}, {}, false},   // a field to the end of the text
      {"[1][a][b", "1", {"a"}, {"b"}, false},
      {"plain|text", "", {}, {}, false},         // no fields at all
      {"[1]x[a][b]", "1", {}, {}, false},        // a missing field hides those after it
      {"", "", {}, {}, false},
      {nullptr, "", {}, {}, false},
      {long_text.c_str(), "1", {forty}, {twenty}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    const host::AlertText t = host::alert_text(c.text);
    EXPECT_STREQ(t.icon, c.icon);
    ASSERT_EQ(t.nlines, static_cast<int>(c.lines.size()));
    for (int i = 0; i < t.nlines; ++i) EXPECT_EQ(t.lines[i], c.lines[i]);
    ASSERT_EQ(t.nbuttons, static_cast<int>(c.buttons.size()));
    for (int i = 0; i < t.nbuttons; ++i) EXPECT_EQ(t.buttons[i], c.buttons[i]);
    EXPECT_EQ(t.closed, c.closed);
  }
  char lines[host::kAlertLines][host::kAlertLineLen + 1];
  EXPECT_EQ(host::alert_plain_lines("a|b|c|d|e|f|g", lines), 5);
  EXPECT_STREQ(lines[4], "e");
  EXPECT_EQ(host::alert_plain_lines("", lines), 1);
  EXPECT_STREQ(lines[0], "");
}
