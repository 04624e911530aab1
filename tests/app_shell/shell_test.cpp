// The application shell driven in-process: start-up on every depth, the
// narrow-screen menu, the key bindings, the board click, the menu commands,
// new game, last stand, cleared level, caught player, the best score, the
// status texts and their buffers, the game window's kinds and placement,
// every AES message, the colour drop, the fuller, the input drain, the
// shut-down order and the exit codes.
//
// Each case runs the whole program once (harness.h); its body runs at the
// first wait of the event loop and the program then ends by AP_TERM.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/revazi.h"
#include "app/textfmt.h"
#include "game/game.h"
#include "harness.h"
#include "host/machine/host.h"
#include "app/rsc.h"
#include "sprites/sprites.h"
#include "wmenu/wmenu.h"

using namespace revazi;
using harness::Options;
using harness::watch;

namespace {

// Runs the program with body at its first loop wait; fails when the body
// never ran.
int run_with(const Options &o, std::function<void()> body) {
  bool ran = false;
  watch.at_loop = [&] {
    ran = true;
    body();
  };
  int code = harness::run_program(o);
  EXPECT_TRUE(ran) << "the event loop was never reached";
  return code;
}

Options screen(const std::string &s) {
  Options o;
  o.screen = s;
  return o;
}

std::string fmt(int n, std::initializer_list<FmtArg> args) {
  char buf[128];
  fmt_template(buf, sizeof buf, rs_str(n), args.begin(), static_cast<int>(args.size()));
  return buf;
}

const char *cur_title() { return session.status[0].buf[session.status[0].cur]; }
const char *cur_info() { return session.status[1].buf[session.status[1].cur]; }

// A test name from an AES setting: letters and digits only.
std::string name_of(const std::string &s) {
  std::string n;
  for (char c : s) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

std::string hex_name(short key, short kstate) {
  char b[32];
  std::snprintf(b, sizeof b, "key%04X_state%d", static_cast<unsigned short>(key), kstate);
  return b;
}

short top_window() {
  short top = -1, d;
  mt_wind_get(0, WF_TOP, &top, &d, &d, &d, aes_global);
  return top;
}

GRECT outer() {
  GRECT r;
  mt_wind_get_grect(window.win, WF_CURRXYWH, &r, aes_global);
  return r;
}

void send(short m0, short m3 = 0, short m4 = 0, short m5 = 0, short m6 = 0, short m7 = 0) {
  short msg[8] = {m0, gl_apid, 0, m3, m4, m5, m6, m7};
  do_message(msg);
}

// A quiet board: the player at (10, 10) and one pursuer far away in a
// corner, shown on screen.
void quiet_board(int px = 10, int py = 10) {
  game_test_board(px, py);
  game_test_zyrok(0, 0);
  update_cells();
}

// The centre of cell (c, r) on the screen.
short cell_x(int c) { return static_cast<short>(geometry.gx + c * geometry.cw + geometry.cw / 2); }
short cell_y(int r) { return static_cast<short>(geometry.gy + r * geometry.ch + geometry.ch / 2); }

bool checked(int obj) { return wmenu_tree(shell.wm)[obj].ob_state & OS_CHECKED; }
bool disabled(int obj) { return wmenu_tree(shell.wm)[obj].ob_state & OS_DISABLED; }

}  // namespace

// ---------------------------------------------------------------- start-up

struct Depth {
  const char *screen;
  short planes;
  bool colour;
};
void PrintTo(const Depth &d, std::ostream *os) { *os << d.screen; }

class StartUp : public testing::TestWithParam<Depth> {};

TEST_P(StartUp, DefaultsFollowTheDisplay) {
  const Depth d = GetParam();
  int code = run_with(screen(d.screen), [&] {
    EXPECT_EQ(shell.planes, d.planes);
    EXPECT_EQ(shell.std_col.colour, d.colour);

    // The nearest pen to dark red, straight from the machine's palette.
    short red = 1;
    if (d.colour) {
      int64_t best_d = 0x7FFFFFFF;
      for (int i = 0; i < host::framebuffer().pens && i < 256; ++i) {
        short rgb[3];
        host::pen_rgb1000(i, rgb);
        int64_t dist = int64_t(rgb[0] - 600) * (rgb[0] - 600) + int64_t(rgb[1]) * rgb[1] +
                       int64_t(rgb[2]) * rgb[2];
        if (dist < best_d) best_d = dist, red = static_cast<short>(i);
      }
    }
    EXPECT_EQ(shell.std_col.red, red);
    EXPECT_EQ(drawing.col[0], 1);
    EXPECT_EQ(drawing.col[1], d.colour ? 4 : 1);
    EXPECT_EQ(drawing.col[2], red);
    EXPECT_EQ(drawing.col[3], 0);
    for (int n = 0; n <= 32; ++n)
      for (int k = 0; k < 4; ++k) ASSERT_EQ(drawing.user_col[n][k], -1);
    for (int i = 0; i < 16; ++i) {
      unsigned short want = d.colour ? (i % 2 ? 0x5555 : 0xAAAA) : (0x8888 >> (i % 4));
      EXPECT_EQ(static_cast<unsigned short>(drawing.grid_pat[i]), want) << "row " << i;
    }
    GRECT dw;
    mt_wind_get(0, WF_WORKXYWH, &dw.g_x, &dw.g_y, &dw.g_w, &dw.g_h, aes_global);
    EXPECT_EQ(shell.desk.g_w, dw.g_w);
    EXPECT_EQ(shell.desk.g_h, dw.g_h);
    EXPECT_GE(window.win, 0);
    EXPECT_GT(shell.vh, 0);
    EXPECT_EQ(geometry.zoom, 1);
    EXPECT_EQ(session.grid, 0);
    EXPECT_EQ(session.best, 0);
    // The about image: object 2 is the big pursuer, centred, two lines down.
    OBJECT &img = shell.info[INFO_IMAGE];
    short w, h;
    sprite_big_size(&w, &h);
    EXPECT_EQ(img.ob_type & 0xFF, G_USERDEF);
    EXPECT_EQ(img.ob_spec.userblk, &shell.info_image);
    EXPECT_EQ(img.ob_width, w);
    EXPECT_EQ(img.ob_height, h);
    EXPECT_EQ(h, 4 * gl_hchar);
    EXPECT_EQ(img.ob_x, (shell.info[0].ob_width - w) / 2);
    EXPECT_EQ(img.ob_y, 2 * gl_hchar);
    // Both status texts were handed to the window.
    EXPECT_EQ(std::string(cur_title()), fmt(FS_TITLE, {fmt_int(1)}));
    EXPECT_EQ(std::string(cur_info()),
              fmt(FS_INFO_PLAY, {fmt_i64(0), fmt_i64(0), fmt_int(game_revazi())}));
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(harness::inf_exists()) << "nothing changed, nothing written";
}

INSTANTIATE_TEST_SUITE_P(Depths, StartUp,
                         testing::Values(Depth{"640x400x1", 1, false}, Depth{"640x200x2", 2, false},
                                         Depth{"640x400x4", 4, true},
                                         Depth{"1024x768x8", 8, true}),
                         [](const auto &i) { return "planes" + std::to_string(i.param.planes); });

// A second run in the same process starts from the program's start values,
// whatever the first left behind.
TEST(StartUpAgain, SecondRunStartsFresh) {
  int code = run_with(screen("640x400x4"), [] {
    toggle_zoom();
    session.best = 77;
    session.grid = 1;
    for (auto &row : drawing.user_col)
      for (short &c : row) c = 3;
    window.iconified = true;
    geometry.scroll_x = 5;
  });
  EXPECT_EQ(code, 0);
  std::remove((harness::appdir() + "REVAZI.INF").c_str());
  code = run_with(screen("640x400x1"), [] {
    EXPECT_EQ(shell.planes, 1);
    EXPECT_FALSE(shell.std_col.colour);
    EXPECT_EQ(geometry.zoom, 1);
    EXPECT_EQ(geometry.scroll_x, 0);
    EXPECT_EQ(session.best, 0);
    EXPECT_EQ(session.grid, 0);
    EXPECT_FALSE(window.iconified);
    EXPECT_GE(window.win, 0);
    for (int n = 0; n <= 32; ++n)
      for (int k = 0; k < 4; ++k) ASSERT_EQ(drawing.user_col[n][k], -1) << n << " " << k;
    EXPECT_EQ(drawing.col[1], 1);
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(harness::inf_exists()) << "nothing changed in the second run, nothing written";
}

TEST(StartUpPalette, RejectedIndexZeroKeepsRed1) {
  watch.reject_colour0 = true;
  run_with(screen("640x400x8"), [] {
    EXPECT_TRUE(shell.std_col.colour);
    EXPECT_EQ(shell.std_col.red, 1);
    EXPECT_EQ(drawing.col[2], 1);
  });
}

class StartUpPlanes : public testing::TestWithParam<int> {};
TEST_P(StartUpPlanes, OutOfRangeIsOnePlane) {
  watch.fake_planes = GetParam();
  run_with(screen("640x400x4"), [] { EXPECT_EQ(shell.planes, 1); });
}
INSTANTIATE_TEST_SUITE_P(Reported, StartUpPlanes, testing::Values(-1, 33, 100),
                         [](const auto &i) { return std::string("n").append(std::to_string(i.param + 1)); });
TEST(StartUpPlanesZero, ZeroIsOnePlane) {
  // 0 is also the harness's "leave it", so report it through -0x10000.
  watch.fake_planes = -0x10000;
  run_with(screen("640x400x4"), [] { EXPECT_EQ(shell.planes, 1); });
}

struct Registration {
  const char *aes;
  bool registered, shel_write, desk_menu;
};
void PrintTo(const Registration &r, std::ostream *os) { *os << "GEMHOST_AES=" << r.aes; }
class StartUpAes : public testing::TestWithParam<Registration> {};
TEST_P(StartUpAes, RegistersByTheAes) {
  const Registration r = GetParam();
  Options o = screen("640x400x1");
  o.aes = r.aes;
  run_with(o, [] {});
  EXPECT_EQ(harness::call_index("mt_menu_register:  Revazi") >= 0, r.registered);
  EXPECT_EQ(harness::call_index("mt_shel_write:9") >= 0, r.shel_write);
  EXPECT_EQ(harness::call_index("create_menu") >= 0, r.desk_menu);
}
INSTANTIATE_TEST_SUITE_P(
    Versions, StartUpAes,
    testing::Values(Registration{"version=0x0410", true, true, false},
                    Registration{"version=0x0400,single", false, true, true},
                    Registration{"version=0x03FF", true, false, false},
                    Registration{"version=0x0300,single", false, false, true}),
    [](const auto &i) { return name_of(i.param.aes); });

TEST(StartUpInf, SettingsFileIsRead) {
  Options o = screen("640x400x4");
  o.inf = "best=77\r\ngrid=1\r\nzoom=2\r\ncolours=4 3 -1 -1 -1\r\n";
  run_with(o, [] {
    EXPECT_EQ(session.best, 77);
    EXPECT_EQ(session.grid, 1);
    EXPECT_EQ(geometry.zoom, 2);
    EXPECT_EQ(drawing.col[0], 3);
    EXPECT_TRUE(checked(MENU_GRID));
    EXPECT_TRUE(checked(MENU_ZOOM));
    EXPECT_EQ(geometry.cw, 28);
    // zoom 2 with the colour grid: the two-by-two checkerboard
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(static_cast<unsigned short>(drawing.grid_pat[i]), (i & 2) ? 0x3333 : 0xCCCC);
    EXPECT_EQ(std::string(cur_info()),
              fmt(FS_INFO_PLAY, {fmt_i64(0), fmt_i64(77), fmt_int(game_revazi())}));
  });
}

// ---------------------------------------------------------------- narrow menu

namespace {
// A tree shaped like the window menu: a box (12) holding the entries 13 to
// 21, followed by one more object.
struct MenuFixture {
  OBJECT tree[23] = {};
  char text[9][64];
  void build(const char *const texts[9]) {
    for (int i = 0; i < 23; ++i) {
      tree[i].ob_next = static_cast<short>(i + 1);
      tree[i].ob_head = tree[i].ob_tail = -1;
      tree[i].ob_type = G_IBOX;
      tree[i].ob_width = 99;
    }
    tree[12].ob_head = 13;
    tree[12].ob_tail = 21;
    tree[21].ob_next = 12;
    tree[22].ob_flags = OF_LASTOB;
    for (int i = 0; i < 9; ++i) {
      std::strcpy(text[i], texts[i]);
      tree[13 + i].ob_type = G_STRING;
      tree[13 + i].ob_spec.free_string = text[i];
    }
  }
  std::string at(int i) const { return tree[i].ob_spec.free_string; }
};
}  // namespace

TEST(NarrowMenu, EntriesAreRewrittenIntoOwnStorage) {
  static const char *const texts[9] = {
      "  ABCDEFGHIJ        ^T",           // label 10, shortcut 2
      "  Screwdriver         S  ",        // replaced label
      "  ABCDEFGHIJKLMNO   ^W",           // label 15, shortcut 2
      "  Last stand   ABCDEFGHIJ",        // shortcut cut to 7
      "------------------------------",   // separator: cut to 20
      "  G",                              // no label at all
      "  Zoom   x2  Z",                   // the label keeps its inner blanks
      "-----",                            // short separator
      "  Keys ...    Help"};
  MenuFixture m;
  m.build(texts);
  gl_wchar = 8;
  apply_narrow_menu(m.tree);
  EXPECT_EQ(m.at(13), "  ABCDEFGHIJ     ^T ");
  EXPECT_EQ(m.at(13).size(), 20u);
  EXPECT_EQ(m.at(14), "  Vexon screwdr.  S ");
  EXPECT_EQ(m.at(15), "  ABCDEFGHIJKLMNO ^W ");
  EXPECT_EQ(m.at(15).size(), 21u);
  EXPECT_EQ(m.at(16), "  Last stand ABCDEFG ");
  EXPECT_EQ(m.at(17), std::string(20, '-'));
  EXPECT_EQ(m.at(18), std::string(18, ' ') + "G ");
  EXPECT_EQ(m.at(19), "  Zoom   x2" + std::string(7, ' ') + "Z ");
  EXPECT_EQ(m.at(20), "-----");
  EXPECT_EQ(m.at(21), "  Keys ..." + std::string(5, ' ') + "Help ");
  for (int i = 13; i <= 21; ++i) {
    EXPECT_EQ(m.tree[i].ob_width, 160) << i;
    // The resource's own storage is untouched.
    EXPECT_STREQ(m.text[i - 13], texts[i - 13]);
    EXPECT_NE(m.tree[i].ob_spec.free_string, m.text[i - 13]);
  }
  EXPECT_EQ(m.tree[12].ob_width, 160);
  EXPECT_EQ(m.tree[11].ob_width, 99);
  EXPECT_EQ(m.tree[22].ob_width, 99);
}

TEST(NarrowMenu, EmptyAndOneCharacterTexts) {
  static const char *const texts[9] = {"", " ", "x", "  ", "-", "", "  a", "a b", "   "};
  MenuFixture m;
  m.build(texts);
  gl_wchar = 8;
  apply_narrow_menu(m.tree);
  EXPECT_EQ(m.at(13), std::string(19, ' ') + " ");
  EXPECT_EQ(m.at(14), "  Vexon screwdr." + std::string(3, ' ') + " ");
  EXPECT_EQ(m.at(15), std::string(18, ' ') + "x ");
  EXPECT_EQ(m.at(17), "-");
  EXPECT_EQ(m.at(19), std::string(18, ' ') + "a ");
  EXPECT_EQ(m.at(20), std::string(18, ' ') + "b ") << "the label would start at index 2";
  for (int i = 13; i <= 21; ++i) EXPECT_EQ(m.tree[i].ob_width, 160) << i;
}

// A tree that ends before the entries the shortening rewrites: neither the
// tree nor the objects after its last one (sentinels) change.
TEST(NarrowMenu, TooSmallTreeIsLeftAlone) {
  for (int size : {5, static_cast<int>(MENU_KEYS)}) {
    SCOPED_TRACE(size);
    static char text[] = "  Teleport     T ";
    std::vector<OBJECT> objects(MENU_KEYS + 4);
    for (OBJECT &ob : objects) {
      ob.ob_type = G_STRING;
      ob.ob_spec.free_string = text;
      ob.ob_width = 77;
      ob.ob_next = -1;
    }
    objects[size - 1].ob_flags = OF_LASTOB;
    apply_narrow_menu(objects.data());
    for (size_t i = 0; i < objects.size(); ++i) {
      EXPECT_EQ(objects[i].ob_width, 77) << i;
      EXPECT_EQ(objects[i].ob_spec.free_string, text) << i;
    }
  }
}

class NarrowDesk : public testing::TestWithParam<int> {};
TEST_P(NarrowDesk, ShortensOnlyUpTo349) {
  const int width = GetParam();
  run_with(screen(std::to_string(width) + "x200x1"), [&] {
    ASSERT_EQ(shell.desk.g_x + shell.desk.g_w, width);
    OBJECT *t = wmenu_tree(shell.wm);
    const bool narrow = width <= 349;
    std::string screwdriver = t[MENU_SCREWDRIVER].ob_spec.free_string;
    EXPECT_EQ(screwdriver.rfind("  Vexon screwdr.", 0) == 0, narrow) << screwdriver;
    for (int i = MENU_TELEPORT; i <= MENU_KEYS; ++i) {
      if (narrow) {
        EXPECT_EQ(t[i].ob_width, 20 * gl_wchar) << i;
      }
      // separators are the toolkit's drawn lines by now
      if ((t[i].ob_type & 0xFF) != G_STRING) continue;
      std::string s = t[i].ob_spec.free_string;
      if (narrow) {
        EXPECT_GE(s.size(), 20u) << s;
        EXPECT_EQ(s.back(), ' ');
      }
    }
    if (!narrow) {
      OBJECT *res = nullptr;
      mt_rsrc_gaddr(R_TREE, TREE_MENU, &res, aes_global);
      for (int i = MENU_TELEPORT; i <= MENU_KEYS; ++i)
        if ((t[i].ob_type & 0xFF) == G_STRING) {
          EXPECT_STREQ(t[i].ob_spec.free_string, res[i].ob_spec.free_string);
          EXPECT_NE(t[i].ob_width, 20 * gl_wchar);
        }
    }
  });
}
INSTANTIATE_TEST_SUITE_P(Widths, NarrowDesk, testing::Values(349, 350, 320));

// ---------------------------------------------------------------- keys

struct KeyCase {
  short key, kstate;
  int dx, dy;     // the player's step; 99: no turn at all
};
void PrintTo(const KeyCase &k, std::ostream *os) {
  *os << "key 0x" << std::hex << k.key << " kstate " << std::dec << k.kstate;
}
class Keys : public testing::TestWithParam<KeyCase> {};
TEST_P(Keys, StepInTheirDirections) {
  const KeyCase k = GetParam();
  run_with(screen("1024x768x4"), [&] {
    quiet_board();
    do_key(k.key, k.kstate);
    if (k.dx == 99) {
      EXPECT_EQ(game_player_x(), 10);
      EXPECT_EQ(game_player_y(), 10);
      EXPECT_EQ(game_cell(0, 0), PIECE_ZYROK) << "no turn was played";
      EXPECT_FALSE(session.moved);
    } else {
      EXPECT_EQ(game_player_x(), 10 + k.dx);
      EXPECT_EQ(game_player_y(), 10 + k.dy);
      EXPECT_EQ(game_cell(1, 1), PIECE_ZYROK) << "the pursuer stepped";
      EXPECT_TRUE(session.moved);
    }
    EXPECT_FALSE(session.quit);
  });
}
INSTANTIATE_TEST_SUITE_P(
    Bindings, Keys,
    testing::Values(KeyCase{0x6D31, 0, -1, 1}, KeyCase{0x0332, 0, 0, 1}, KeyCase{0x0433, 0, 1, 1},
                    KeyCase{0x0534, 0, -1, 0}, KeyCase{0x0635, 0, 0, 0}, KeyCase{0x0736, 0, 1, 0},
                    KeyCase{0x0837, 0, -1, -1}, KeyCase{0x0938, 0, 0, -1},
                    KeyCase{0x6939, 0, 1, -1}, KeyCase{0x0B30, 0, 99, 99},
                    KeyCase{0x4800, 0, 0, -1}, KeyCase{0x4B00, 0, -1, 0},
                    KeyCase{0x4D00, 0, 1, 0}, KeyCase{0x5000, 0, 0, 1},
                    KeyCase{0x0736, K_CTRL, 99, 99}, KeyCase{0x4800, K_CTRL, 99, 99},
                    KeyCase{0x1E61, 0, 99, 99}),
    [](const auto &i) { return hex_name(i.param.key, i.param.kstate); });

struct CtrlCase {
  short key;
  bool quits;
};
void PrintTo(const CtrlCase &k, std::ostream *os) { *os << "key 0x" << std::hex << k.key << std::dec; }
class CtrlKeys : public testing::TestWithParam<CtrlCase> {};
TEST_P(CtrlKeys, OnlyQuitAndNew) {
  const CtrlCase k = GetParam();
  run_with(screen("640x400x1"), [&] {
    quiet_board();
    do_key(k.key, K_CTRL);
    EXPECT_EQ(session.quit, k.quits);
    EXPECT_EQ(session.grid, 0);
    EXPECT_EQ(game_cell(0, 0), PIECE_ZYROK);
  });
}
INSTANTIATE_TEST_SUITE_P(Control, CtrlKeys,
                         testing::Values(CtrlCase{0x1011, true}, CtrlCase{0x1051, true},
                                         CtrlCase{0x1071, true}, CtrlCase{0x2207, false},
                                         CtrlCase{0x2267, false}, CtrlCase{0x1474, false}),
                         [](const auto &i) { return hex_name(i.param.key, K_CTRL); });

TEST(KeysMore, ControlNStartsANewGame) {
  run_with(screen("640x400x1"), [] {
    game_test_board(10, 10);
    game_test_zyrok(3, 3);
    do_key(0x310E, K_CTRL);
    EXPECT_TRUE(watch.alerts.empty()) << "no action taken: no question";
    EXPECT_EQ(game_level(), 1);
    EXPECT_EQ(game_revazi(), 10);
  });
}

TEST(KeysMore, LettersAndHelp) {
  run_with(screen("640x400x4"), [] {
    do_key(0x2267, 0);  // g
    EXPECT_EQ(session.grid, 1);
    EXPECT_TRUE(checked(MENU_GRID));
    EXPECT_NE(harness::read_inf_file().find("grid=1\r\n"), std::string::npos);
    do_key(0x2247, 0);  // G
    EXPECT_EQ(session.grid, 0);
    EXPECT_FALSE(checked(MENU_GRID));
    do_key(0x6200, 0);  // Help
    ASSERT_EQ(watch.alerts.size(), 1u);
    EXPECT_EQ(watch.alerts[0], rs_str(FS_KEYS));
    EXPECT_EQ(watch.alert_defaults[0], 1);
    EXPECT_EQ(watch.alert_undos[0], 1);
    quiet_board();
    do_key(0x1474, 0);  // t
    short x, y;
    EXPECT_EQ(game_player_from(&x, &y), 0) << "a teleport";
    EXPECT_TRUE(session.moved);
    // S: the pursuers next to the player go.
    game_test_board(10, 10);
    game_test_zyrok(11, 11);
    game_test_zyrok(0, 0);
    update_cells();
    do_key(0x1F73, 0);  // s
    EXPECT_EQ(game_score(), 10);
    EXPECT_EQ(game_screwdriver_ready(), 0);
    EXPECT_TRUE(disabled(MENU_SCREWDRIVER));
    do_key(0x2C7A, 0);  // z
    EXPECT_EQ(geometry.zoom, 2);
    EXPECT_TRUE(checked(MENU_ZOOM));
    EXPECT_GE(window.win, 0);
    EXPECT_EQ(geometry.cw, 28);
  });
  EXPECT_NE(harness::read_inf_file().find("zoom=2\r\n"), std::string::npos);
}

// ---------------------------------------------------------------- board click

TEST(BoardClick, StepsTowardsTheCell) {
  run_with(screen("1024x768x1"), [] {
    ASSERT_EQ(top_window(), window.win);
    quiet_board();
    do_board_click(cell_x(12), cell_y(5));  // two right, five up
    EXPECT_EQ(game_player_x(), 11);
    EXPECT_EQ(game_player_y(), 9);
    do_board_click(cell_x(11), cell_y(9));  // own cell: waits
    EXPECT_EQ(game_player_x(), 11);
    EXPECT_EQ(game_player_y(), 9);
    EXPECT_EQ(game_cell(2, 2), PIECE_ZYROK) << "two turns were played";
    // Left of, above and right of the board: nothing.
    do_board_click(static_cast<short>(geometry.gx - 1), cell_y(9));
    do_board_click(cell_x(11), static_cast<short>(geometry.gy - 1));
    do_board_click(static_cast<short>(geometry.gx + 30 * geometry.cw), cell_y(9));
    do_board_click(cell_x(11), static_cast<short>(geometry.gy + 20 * geometry.ch));
    EXPECT_EQ(game_cell(2, 2), PIECE_ZYROK);
    // Another window on top: nothing.
    open_wdial(shell.wd_info, -1, -1);
    ASSERT_NE(top_window(), window.win);
    do_board_click(cell_x(0), cell_y(0));
    EXPECT_EQ(game_cell(2, 2), PIECE_ZYROK);
  });
}

// ---------------------------------------------------------------- menu

struct MenuCase {
  int item;
  const char *what;
};
void PrintTo(const MenuCase &m, std::ostream *os) { *os << m.what; }
class MenuCommands : public testing::TestWithParam<MenuCase> {};
TEST_P(MenuCommands, RunTheirCommand) {
  const MenuCase m = GetParam();
  run_with(screen("1024x768x4"), [&] {
    quiet_board();
    do_menu(m.item);
    std::string what = m.what;
    if (what == "about") {
      EXPECT_TRUE(shell.wd_info->mode & WD_OPEN);
      EXPECT_EQ(top_window(), shell.wd_info->win_handle);
    } else if (what == "quit") {
      EXPECT_TRUE(session.quit);
    } else if (what == "new") {
      EXPECT_EQ(game_revazi(), 10);
      EXPECT_FALSE(session.moved);
    } else if (what == "teleport") {
      short x, y;
      EXPECT_EQ(game_player_from(&x, &y), 0);
      EXPECT_TRUE(session.moved);
    } else if (what == "wait") {
      EXPECT_EQ(game_player_x(), 10);
      EXPECT_EQ(game_cell(1, 1), PIECE_ZYROK);
    } else if (what == "screwdriver") {
      EXPECT_EQ(game_screwdriver_ready(), 0);
    } else if (what == "laststand") {
      EXPECT_TRUE(game_is_over()) << "one pursuer alone catches the player";
    } else if (what == "grid") {
      EXPECT_EQ(session.grid, 1);
    } else if (what == "zoom") {
      EXPECT_EQ(geometry.zoom, 2);
    } else if (what == "keys") {
      ASSERT_EQ(watch.alerts.size(), 1u);
      EXPECT_EQ(watch.alerts[0], rs_str(FS_KEYS));
    } else {
      EXPECT_EQ(game_cell(0, 0), PIECE_ZYROK);
      EXPECT_FALSE(session.quit);
      EXPECT_EQ(session.grid, 0);
      EXPECT_EQ(geometry.zoom, 1);
      EXPECT_TRUE(watch.alerts.empty());
      EXPECT_FALSE(shell.wd_info->mode & WD_OPEN);
    }
    if (what != "keys") {
      EXPECT_TRUE(watch.alerts.empty());
    }
  });
}
INSTANTIATE_TEST_SUITE_P(
    Entries, MenuCommands,
    testing::Values(MenuCase{MENU_ABOUT, "about"}, MenuCase{MENU_NEW, "new"},
                    MenuCase{MENU_QUIT, "quit"}, MenuCase{MENU_TELEPORT, "teleport"},
                    MenuCase{MENU_SCREWDRIVER, "screwdriver"}, MenuCase{MENU_WAIT, "wait"},
                    MenuCase{MENU_LASTSTAND, "laststand"}, MenuCase{MENU_GRID, "grid"},
                    MenuCase{MENU_ZOOM, "zoom"}, MenuCase{MENU_KEYS, "keys"},
                    MenuCase{8, "none"}, MenuCase{17, "none"}, MenuCase{0, "none"},
                    MenuCase{-1, "none"}, MenuCase{9999, "none"}),
    [](const auto &i) {
      return "item" + std::to_string(i.param.item < 0 ? 0 : i.param.item) +
             (i.param.item < 0 ? "neg" : "") + "_" + i.param.what;
    });

TEST(MenuStates, FollowTheGame) {
  run_with(screen("640x400x1"), [] {
    for (int i : {MENU_TELEPORT, MENU_SCREWDRIVER, MENU_WAIT, MENU_LASTSTAND})
      EXPECT_FALSE(disabled(i)) << i;
    game_test_board(10, 10);
    game_test_zyrok(11, 10);
    after_turn(game_move(0, 0));  // caught
    ASSERT_TRUE(game_is_over());
    for (int i : {MENU_TELEPORT, MENU_SCREWDRIVER, MENU_WAIT, MENU_LASTSTAND})
      EXPECT_TRUE(disabled(i)) << i;
    EXPECT_FALSE(disabled(MENU_NEW));
    EXPECT_FALSE(disabled(MENU_GRID));
    new_game();
    EXPECT_TRUE(watch.alerts.empty()) << "after a caught player no question";
    for (int i : {MENU_TELEPORT, MENU_SCREWDRIVER, MENU_WAIT, MENU_LASTSTAND})
      EXPECT_FALSE(disabled(i)) << i;
    do_screwdriver();
    EXPECT_EQ(disabled(MENU_SCREWDRIVER), game_screwdriver_ready() == 0);
  });
}

// ---------------------------------------------------------------- new game

// Two pursuers meet on (9, 10) in the first turn (20 points); a third one
// reaches the player at (10, 10) in the third.
void scoring_board() {
  game_test_board(10, 10);
  game_test_zyrok(8, 10);
  game_test_zyrok(8, 11);
  game_test_zyrok(10, 13);
  update_cells();
}

TEST(NewGame, QuestionRefusedKeepsTheGame) {
  run_with(screen("640x400x1"), [] {
    scoring_board();
    after_turn(game_move(0, 0));
    ASSERT_EQ(game_score(), 20);
    watch.alert_answer = 2;
    new_game();
    ASSERT_EQ(watch.alerts.size(), 1u);
    EXPECT_EQ(watch.alerts[0], rs_str(FS_ASK_NEW));
    EXPECT_EQ(watch.alert_defaults[0], 1);
    EXPECT_EQ(watch.alert_undos[0], 2);
    EXPECT_EQ(game_score(), 20);
    EXPECT_EQ(game_cell(9, 10), PIECE_RUBBLE);
    EXPECT_TRUE(session.moved);
    EXPECT_EQ(session.best, 0);
  });
  EXPECT_NE(harness::read_inf_file().find("best=20\r\n"), std::string::npos)
      << "quitting in the middle of a game keeps its better score";
}

TEST(NewGame, QuestionAcceptedCountsTheAbandonedScore) {
  run_with(screen("640x400x1"), [] {
    scoring_board();
    after_turn(game_move(0, 0));
    watch.alert_answer = 1;
    new_game();
    EXPECT_EQ(watch.alerts.size(), 1u);
    EXPECT_EQ(session.best, 20);
    EXPECT_FALSE(session.new_best) << "cleared when the next game starts";
    EXPECT_EQ(game_score(), 0);
    EXPECT_EQ(game_revazi(), 10);
    EXPECT_FALSE(session.moved);
    EXPECT_NE(harness::read_inf_file().find("best=20\r\n"), std::string::npos);
    EXPECT_EQ(std::string(cur_info()),
              fmt(FS_INFO_PLAY, {fmt_i64(0), fmt_i64(20), fmt_int(10)}));
  });
}

TEST(NewGame, NoActionNoQuestion) {
  run_with(screen("640x400x1"), [] {
    after_turn(TURN_REFUSED);
    EXPECT_FALSE(session.moved);
    new_game();
    EXPECT_TRUE(watch.alerts.empty());
  });
}

// ---------------------------------------------------------------- turns

TEST(Turns, LastStandClearsTheLevel) {
  run_with(screen("640x400x1"), [] {
    // (5, 10) and (5, 12) meet on (7, 10) in the second turn.
    game_test_board(10, 10);
    game_test_zyrok(5, 10);
    game_test_zyrok(5, 12);
    update_cells();
    watch.log.clear();
    do_last_stand();
    EXPECT_EQ(game_level(), 2);
    EXPECT_EQ(game_score(), 20);
    EXPECT_EQ(game_revazi(), 15);
    EXPECT_FALSE(game_is_over());
    // one 40 ms pause after the first turn, the cleared message for a second,
    // then the new level's texts
    std::string cleared = "info " + fmt(FS_INFO_CLEARED, {fmt_int(1)});
    int i40 = -1, icleared = -1, i1000 = -1, ititle = -1;
    for (int i = 0; i < static_cast<int>(watch.log.size()); ++i) {
      const std::string &l = watch.log[i];
      if (l == "timer 40" && i40 < 0) i40 = i;
      if (l == cleared) icleared = i;
      if (l == "timer 1000") i1000 = i;
      if (l == "name " + fmt(FS_TITLE, {fmt_int(2)})) ititle = i;
    }
    EXPECT_GE(i40, 0);
    EXPECT_GT(icleared, i40);
    EXPECT_GT(i1000, icleared);
    EXPECT_GT(ititle, i1000);
    EXPECT_EQ(std::string(cur_title()), fmt(FS_TITLE, {fmt_int(2)}));
    EXPECT_EQ(std::string(cur_info()),
              fmt(FS_INFO_PLAY, {fmt_i64(20), fmt_i64(20), fmt_int(15)}));
  });
}

TEST(Turns, CaughtPlayerWithNewBest) {
  run_with(screen("640x400x1"), [] {
    scoring_board();
    after_turn(game_move(0, 0));
    EXPECT_EQ(std::string(cur_info()),
              fmt(FS_INFO_PLAY, {fmt_i64(20), fmt_i64(20), fmt_int(1)}))
        << "the best shown follows a running score above it";
    after_turn(game_move(0, 0));
    EXPECT_FALSE(harness::inf_exists());
    after_turn(game_move(0, 0));
    ASSERT_TRUE(game_is_over());
    EXPECT_EQ(game_cell(10, 10), PIECE_CAUGHT);
    EXPECT_EQ(session.best, 20);
    EXPECT_TRUE(session.new_best);
    EXPECT_EQ(std::string(cur_info()), fmt(FS_INFO_BEST, {fmt_i64(20)}));
    EXPECT_NE(harness::read_inf_file().find("best=20\r\n"), std::string::npos);
    // Quitting after the catch does not write again.
    std::remove((harness::appdir() + "REVAZI.INF").c_str());
    do_key(0x1011, K_CTRL);
  });
  EXPECT_FALSE(harness::inf_exists());
}

TEST(Turns, CaughtWithEqualScoreIsNoNewBest) {
  Options o = screen("640x400x1");
  o.inf = "best=20\r\n";
  run_with(o, [] {
    scoring_board();
    for (int i = 0; i < 3; ++i) after_turn(game_move(0, 0));
    ASSERT_TRUE(game_is_over());
    EXPECT_FALSE(session.new_best);
    EXPECT_EQ(std::string(cur_info()), fmt(FS_INFO_OVER, {fmt_i64(20), fmt_i64(20)}));
  });
  EXPECT_EQ(harness::read_inf_file(), "best=20\r\n") << "the file is untouched";
}

TEST(Turns, RefusedStepChangesNothing) {
  run_with(screen("640x400x1"), [] {
    game_test_board(0, 0);
    game_test_rubble(1, 0);
    game_test_zyrok(20, 15);
    update_cells();
    set_info();
    size_t calls = watch.set_str.size();
    do_key(0x4B00, 0);  // off the board
    do_key(0x4800, 0);
    do_key(0x0736, 0);  // onto rubble
    EXPECT_FALSE(session.moved);
    EXPECT_EQ(game_cell(20, 15), PIECE_ZYROK);
    EXPECT_EQ(watch.set_str.size(), calls);
    EXPECT_TRUE(watch.timers.empty());
  });
}

// ---------------------------------------------------------------- status texts

TEST(StatusTexts, TwoBuffersUsedInTurn) {
  run_with(screen("640x400x1"), [] {
    size_t n = watch.set_str.size();
    set_info();
    EXPECT_EQ(watch.set_str.size(), n) << "no change: no window call";
    short before = session.status[1].cur;
    game_test_board(10, 10);
    game_test_zyrok(0, 0);
    set_info();
    ASSERT_EQ(watch.set_str.size(), n + 1) << "only the information line changed";
    EXPECT_EQ(watch.set_str.back().field, WF_INFO);
    EXPECT_EQ(session.status[1].cur, 1 - before);
    EXPECT_EQ(watch.set_str.back().ptr, session.status[1].buf[session.status[1].cur]);
    const char *held = watch.set_str.back().ptr;
    std::string held_text = held;
    game_test_zyrok(5, 5);
    set_info();
    EXPECT_EQ(session.status[1].cur, before);
    EXPECT_NE(watch.set_str.back().ptr, held);
    EXPECT_EQ(std::string(held), held_text) << "the buffer the window held was not written";
    EXPECT_EQ(std::string(session.info_line), std::string(cur_info()));
  });
}

TEST(StatusTexts, MissingFreeStringIsEmpty) {
  run_with(screen("640x400x1"), [] {
    EXPECT_STREQ(rs_str(999), "");
    EXPECT_STREQ(rs_str(-1), "");
    EXPECT_STRNE(rs_str(FS_TITLE), "");
  });
}

// ---------------------------------------------------------------- window

namespace {
// Reopens the game window on a given desktop.
void reopen_on(const GRECT &d) {
  mt_wind_close(window.win, aes_global);
  mt_wind_delete(window.win, aes_global);
  window.win = -1;
  shell.desk = d;
  ASSERT_EQ(open_window(), 1);
}
}  // namespace

TEST(Window, ExactFitHasNoScrollGadgets) {
  run_with(screen("1024x768x4"), [] {
    short h = static_cast<short>(wmenu_height(shell.wm));
    short x, y, w, hh;
    mt_wind_calc(WC_BORDER, 0x401B, 0, 0, 432, static_cast<short>(292 + h), &x, &y, &w, &hh,
                 aes_global);
    GRECT d = {40, 60, w, hh};
    reopen_on(d);
    EXPECT_EQ(window.win_kind, 0x401B);
    EXPECT_EQ(window.scrolling, 0);
    EXPECT_EQ(geometry.wwork.g_w, 432);
    EXPECT_EQ(geometry.wwork.g_h, 292 + h);
    GRECT o = outer();
    EXPECT_EQ(o.g_x, 40);
    EXPECT_EQ(o.g_y, 60);
    EXPECT_EQ(geometry.gx, geometry.wwork.g_x + 6);
    EXPECT_EQ(geometry.gy, geometry.work.g_y + 6);

    // The same desktop at double size: every gadget, cut to the desktop.
    geometry.zoom = 2;
    reopen_on(d);
    EXPECT_EQ(window.win_kind, 0x4FFF);
    EXPECT_EQ(window.scrolling, 1);
    short wd, hd;
    mt_wind_calc(WC_WORK, 0x4FFF, d.g_x, d.g_y, d.g_w, d.g_h, &x, &y, &wd, &hd, aes_global);
    EXPECT_EQ(geometry.wwork.g_w, std::min<short>(864, wd));
    EXPECT_EQ(geometry.wwork.g_h, std::min<short>(static_cast<short>(584 + h), hd));
    EXPECT_EQ(geometry.cw, 28);
  });
}

TEST(Window, LargeDesktopCentres) {
  run_with(screen("1024x768x8"), [] {
    EXPECT_EQ(window.win_kind, 0x401B);
    GRECT o = outer();
    EXPECT_EQ(o.g_x, shell.desk.g_x + (shell.desk.g_w - o.g_w) / 2);
    EXPECT_EQ(o.g_y, shell.desk.g_y + (shell.desk.g_h - o.g_h) / 2);
    EXPECT_EQ(geometry.wwork.g_w, 432);
  });
}

TEST(Window, SmallDesktopScrolls) {
  run_with(screen("320x200x4"), [] {
    EXPECT_EQ(window.win_kind, 0x4FFF);
    EXPECT_EQ(window.scrolling, 1);
    GRECT o = outer();
    EXPECT_GE(o.g_x, shell.desk.g_x);
    EXPECT_GE(o.g_y, shell.desk.g_y);
    EXPECT_LE(o.g_x + o.g_w, shell.desk.g_x + shell.desk.g_w);
    EXPECT_LE(o.g_y + o.g_h, shell.desk.g_y + shell.desk.g_h);
    // the player is in view with a cell around it
    short sx = static_cast<short>(geometry.gx + game_player_x() * geometry.cw);
    short sy = static_cast<short>(geometry.gy + game_player_y() * geometry.ch);
    EXPECT_GE(sx - geometry.cw, geometry.work.g_x - 6);
    EXPECT_LE(sx + 2 * geometry.cw, geometry.work.g_x + geometry.work.g_w + 6);
    EXPECT_GE(sy - geometry.ch, geometry.work.g_y - 6);
    EXPECT_LE(sy + 2 * geometry.ch, geometry.work.g_y + geometry.work.g_h + 6);
  });
}

struct AesKind {
  const char *aes;
  short kind;
  bool asked;
};
void PrintTo(const AesKind &a, std::ostream *os) { *os << "GEMHOST_AES=" << a.aes; }
class WindowAes : public testing::TestWithParam<AesKind> {};
TEST_P(WindowAes, IconifierWhereSupported) {
  const AesKind a = GetParam();
  Options o = screen("1024x768x1");
  o.aes = a.aes;
  run_with(o, [&] {
    EXPECT_EQ(window.win_kind, a.kind);
    EXPECT_EQ(watch.getinfo_calls > 0, a.asked);
  });
}
INSTANTIATE_TEST_SUITE_P(
    Versions, WindowAes,
    testing::Values(AesKind{"version=0x0410,iconify=1", 0x401B, true},
                    AesKind{"version=0x0410,iconify=0", 0x001B, true},
                    AesKind{"version=0x03FF,agi=no,iconify=1", 0x001B, false},
                    AesKind{"version=0x03FF,agi=yes,iconify=1", 0x401B, true},
                    AesKind{"version=0x0340,agi=yes,iconify=0", 0x001B, true}),
    [](const auto &i) { return name_of(i.param.aes); });

TEST(Window, ReopenPositionIsPulledInside) {
  run_with(screen("1024x768x1"), [] {
    GRECT d = shell.desk;
    GRECT o = outer();
    window.reopen_x = static_cast<short>(d.g_x + d.g_w - 10);
    window.reopen_y = static_cast<short>(d.g_y + d.g_h - 10);
    reopen_on(d);
    GRECT n = outer();
    EXPECT_EQ(n.g_x + n.g_w, d.g_x + d.g_w);
    EXPECT_EQ(n.g_y + n.g_h, d.g_y + d.g_h);
    EXPECT_EQ(window.reopen_x, -1);
    EXPECT_EQ(window.reopen_y, -1);
    window.reopen_x = 0;
    window.reopen_y = 0;
    reopen_on(d);
    n = outer();
    EXPECT_EQ(n.g_x, d.g_x);
    EXPECT_EQ(n.g_y, d.g_y) << "above the desktop: pushed down";
    window.reopen_x = 100;
    window.reopen_y = 120;
    reopen_on(d);
    n = outer();
    EXPECT_EQ(n.g_x, 100);
    EXPECT_EQ(n.g_y, 120);
    EXPECT_EQ(n.g_w, o.g_w);
  });
}

TEST(Window, ZoomToggleKeepsTheCorner) {
  run_with(screen("1024x768x1"), [] {
    send(WM_MOVED, window.win, 30, 40, outer().g_w, outer().g_h);
    GRECT o = outer();
    ASSERT_EQ(o.g_x, 30);
    toggle_zoom();
    GRECT n = outer();
    EXPECT_EQ(n.g_x, 30);
    EXPECT_EQ(n.g_y, 40);
    EXPECT_EQ(geometry.zoom, 2);
    EXPECT_EQ(geometry.wwork.g_w, 864);
  });
}

// ---------------------------------------------------------------- messages

TEST(Messages, WindowMessagesActOnTheGameWindowOnly) {
  run_with(screen("320x200x1"), [] {
    ASSERT_EQ(window.scrolling, 1);
    short y0 = geometry.scroll_y;
    send(WM_ARROWED, static_cast<short>(window.win + 1), WA_DNLINE);
    EXPECT_EQ(geometry.scroll_y, y0) << "another handle";
    scroll_to(0, 0);
    send(WM_ARROWED, window.win, WA_DNLINE);
    EXPECT_EQ(geometry.scroll_y, 14);
    send(WM_ARROWED, window.win, WA_RTLINE);
    EXPECT_EQ(geometry.scroll_x, 14);
    send(WM_ARROWED, window.win, 99);  // no such action
    EXPECT_EQ(geometry.scroll_x, 14);
    EXPECT_EQ(geometry.scroll_y, 14);
    short mx = static_cast<short>(std::max(0, 432 - geometry.work.g_w));
    short my = static_cast<short>(std::max(0, 292 - geometry.work.g_h));
    send(WM_HSLID, window.win, 1000);
    EXPECT_EQ(geometry.scroll_x, mx);
    send(WM_VSLID, window.win, 1000);
    EXPECT_EQ(geometry.scroll_y, my);
    send(WM_HSLID, window.win, 500);
    EXPECT_EQ(geometry.scroll_x, 500 * mx / 1000);
    send(WM_HSLID, window.win, 0);
    EXPECT_EQ(geometry.scroll_x, 0);
    send(WM_VSLID, window.win, -32768);  // hostile: clamped into the range
    EXPECT_EQ(geometry.scroll_y, 0);
    send(WM_VSLID, window.win, 32767);
    EXPECT_GE(geometry.scroll_y, 0);
    EXPECT_LE(geometry.scroll_y, my);
    EXPECT_FALSE(session.quit);
    send(WM_CLOSED, static_cast<short>(window.win + 7));
    EXPECT_FALSE(session.quit);
    send(WM_CLOSED, window.win);
    EXPECT_TRUE(session.quit);
    EXPECT_GE(window.win, 0) << "closing only ends the loop";
  });
}

TEST(Messages, SizedMovedFulled) {
  run_with(screen("640x200x1"), [] {
    ASSERT_EQ(window.scrolling, 1);
    short h = static_cast<short>(wmenu_height(shell.wm));
    send(WM_SIZED, window.win, 10, 30, 20, 20);
    EXPECT_EQ(geometry.wwork.g_w, 112);
    EXPECT_EQ(geometry.wwork.g_h, h + 56);
    // Hostile sizes: whatever 16-bit arithmetic makes of them, the window
    // stays within its limits.
    send(WM_SIZED, window.win, shell.desk.g_x, shell.desk.g_y, -5, -32768);
    EXPECT_GE(geometry.wwork.g_w, 112);
    EXPECT_LE(geometry.wwork.g_w, 432);
    EXPECT_GE(geometry.wwork.g_h, h + 56);
    EXPECT_LE(geometry.wwork.g_h, 292 + h);
    send(WM_SIZED, window.win, 10, 30, 20, 20);
    GRECT small = outer();
    send(WM_FULLED, window.win);
    GRECT full;
    mt_wind_get_grect(window.win, WF_FULLXYWH, &full, aes_global);
    limit_size(&full);
    GRECT c = outer();
    EXPECT_EQ(c.g_w, full.g_w);
    EXPECT_EQ(c.g_h, full.g_h);
    EXPECT_LE(geometry.wwork.g_w, 432);
    send(WM_FULLED, window.win);
    c = outer();
    EXPECT_EQ(c.g_x, small.g_x);
    EXPECT_EQ(c.g_y, small.g_y);
    EXPECT_EQ(c.g_w, small.g_w);
    EXPECT_EQ(c.g_h, small.g_h);
    send(WM_FULLED, window.win);
    EXPECT_EQ(outer().g_w, full.g_w);
    // moved: the geometry follows, nothing else
    short gx0 = geometry.gx;
    GRECT o = outer();
    send(WM_MOVED, window.win, static_cast<short>(o.g_x + 8), o.g_y, o.g_w, o.g_h);
    EXPECT_EQ(outer().g_x, o.g_x + 8);
    EXPECT_EQ(geometry.gx, gx0 + 8);
  });
}

TEST(Messages, IconifyAndBack) {
  run_with(screen("1024x768x1"), [] {
    send(WM_ICONIFY, window.win, 0, 700, 72, 72);
    EXPECT_TRUE(window.iconified);
    EXPECT_EQ(geometry.work.g_w, geometry.wwork.g_w);
    EXPECT_EQ(geometry.work.g_y, geometry.wwork.g_y);
    // keys reach the bindings; the zoom toggle does nothing while iconified
    do_key(0x2C7A, 0);
    EXPECT_EQ(geometry.zoom, 1);
    do_key(0x2267, 0);
    EXPECT_EQ(session.grid, 1);
    // a colour dropped now is ignored
    colour_drop(static_cast<short>(geometry.work.g_x + 5),
                static_cast<short>(geometry.work.g_y + 5), 0);
    EXPECT_EQ(drawing.col[3], 0);
    std::memset(drawing.shown, -1, sizeof drawing.shown);
    send(WM_UNICONIFY, window.win, 100, 100, 400, 400);
    EXPECT_FALSE(window.iconified);
    EXPECT_EQ(geometry.work.g_y, geometry.wwork.g_y + wmenu_height(shell.wm));
    // the board area was redrawn at once: shown holds the board
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 30; ++c) ASSERT_EQ(drawing.shown[r][c], display_code(c, r));
  });
}

TEST(Messages, DeskMenuAccessoryAndTerm) {
  Options o = screen("1024x768x1");
  o.aes = "version=0x0410,single";
  run_with(o, [] {
    shell.deskmenu[3].ob_state |= OS_SELECTED;
    send(MN_SELECTED, 3, 5);
    EXPECT_FALSE(shell.wd_info->mode & WD_OPEN);
    send(MN_SELECTED, 3, DESK_ABOUT);
    EXPECT_TRUE(shell.wd_info->mode & WD_OPEN);
    EXPECT_EQ(shell.deskmenu[3].ob_state & OS_SELECTED, 0);
    send(MN_SELECTED, -300, DESK_ABOUT);  // hostile title: no crash
    send(MN_SELECTED, 32000, 1);

    // AC_OPEN with the window: only tops it
    short w0 = window.win;
    send(AC_OPEN, 0, -1);
    EXPECT_EQ(window.win, w0);
    EXPECT_EQ(top_window(), window.win);
    // AC_CLOSE with another value is ignored
    send(AC_CLOSE, 5);
    EXPECT_EQ(window.win, w0);
    send(AC_CLOSE, -1);
    EXPECT_LT(window.win, 0);
    EXPECT_FALSE(window.iconified);
    EXPECT_EQ(shell.wd_info->mode, 0);
    EXPECT_EQ(shell.wd_info->win_handle, -1);
    // without a window, window messages do nothing
    send(WM_CLOSED, w0);
    EXPECT_FALSE(session.quit);
    send(AC_OPEN, 0, 3);
    EXPECT_LT(window.win, 0);
    send(AC_OPEN, 0, -1);
    EXPECT_GE(window.win, 0);
    EXPECT_EQ(std::string(cur_title()), fmt(FS_TITLE, {fmt_int(1)}));
    // messages not in the table
    for (int m : {int(WM_NEWTOP), int(WM_UNTOPPED), int(WM_ONTOP), int(WM_BOTTOMED),
                  int(WM_ALLICONIFY), 999, -2})
      send(static_cast<short>(m), window.win, 1, 2, 3, 4);
    EXPECT_FALSE(session.quit);
    EXPECT_GE(window.win, 0);
    send(AP_TERM);
    EXPECT_TRUE(session.quit);
  });
}

TEST(Messages, RedrawAndSlidersWithoutScrolling) {
  run_with(screen("1024x768x1"), [] {
    ASSERT_EQ(window.scrolling, 0);
    std::memset(drawing.shown, -1, sizeof drawing.shown);
    send(WM_REDRAW, static_cast<short>(window.win + 1), geometry.wwork.g_x, geometry.wwork.g_y,
         geometry.wwork.g_w, geometry.wwork.g_h);
    EXPECT_EQ(drawing.shown[0][0], -1) << "another window's redraw";
    send(WM_REDRAW, window.win, geometry.wwork.g_x, geometry.wwork.g_y, 10, 10);
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 30; ++c) ASSERT_EQ(drawing.shown[r][c], display_code(c, r));
    // Hostile rectangles from another program: drawn where they meet the
    // window, if anywhere, and nothing else.
    send(WM_REDRAW, window.win, -32768, -32768, 32767, 32767);
    send(WM_REDRAW, window.win, 32767, 32767, 32767, 32767);
    send(WM_REDRAW, window.win, 100, 100, -50, -32768);
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 30; ++c) ASSERT_EQ(drawing.shown[r][c], display_code(c, r));
    // A board that fits has nothing to scroll, whatever the sliders say.
    short x0 = geometry.gx, y0 = geometry.gy;
    send(WM_HSLID, window.win, 1000);
    send(WM_VSLID, window.win, 1000);
    send(WM_ARROWED, window.win, WA_DNPAGE);
    EXPECT_EQ(geometry.scroll_x, 0);
    EXPECT_EQ(geometry.scroll_y, 0);
    EXPECT_EQ(geometry.gx, x0);
    EXPECT_EQ(geometry.gy, y0);
  });
}

TEST(Messages, DuringAnAlertOnlyRedrawSizeAndMove) {
  run_with(screen("640x200x1"), [] {
    GRECT o = outer();
    short m[8] = {WM_CLOSED, gl_apid, 0, window.win, 0, 0, 0, 0};
    mdial_messages(m);
    short t[8] = {AP_TERM, gl_apid, 0, 0, 0, 0, 0, 0};
    mdial_messages(t);
    EXPECT_FALSE(session.quit);
    short f[8] = {WM_FULLED, gl_apid, 0, window.win, 0, 0, 0, 0};
    mdial_messages(f);
    EXPECT_EQ(outer().g_w, o.g_w);
    short mv[8] = {WM_MOVED, gl_apid, 0,    window.win, static_cast<short>(o.g_x + 4),
                   o.g_y,    o.g_w,   o.g_h};
    mdial_messages(mv);
    EXPECT_EQ(outer().g_x, o.g_x + 4);
    short sz[8] = {WM_SIZED, gl_apid, 0, window.win, o.g_x, o.g_y, 200, 150};
    mdial_messages(sz);
    EXPECT_NE(outer().g_w, o.g_w);
    std::memset(drawing.shown, -1, sizeof drawing.shown);
    short rd[8] = {WM_REDRAW,
                   gl_apid,
                   0,
                   window.win,
                   geometry.wwork.g_x,
                   geometry.wwork.g_y,
                   geometry.wwork.g_w,
                   geometry.wwork.g_h};
    mdial_messages(rd);
    EXPECT_EQ(drawing.shown[0][0], display_code(0, 0));
    EXPECT_EQ(info_exit(shell.wd_info, 6), 1);
  });
}

TEST(Messages, AcOpenFailureAlerts) {
  run_with(screen("1024x768x1"), [] {
    send(AC_CLOSE, -1);
    watch.fail_window = true;
    send(AC_OPEN, 0, -1);
    EXPECT_LT(window.win, 0);
    ASSERT_EQ(watch.alerts.size(), 1u);
    EXPECT_EQ(watch.alerts[0], rs_str(FS_NO_WINDOW));
  });
}

TEST(Messages, ToppedBringsTheWindowUp) {
  run_with(screen("1024x768x1"), [] {
    open_wdial(shell.wd_info, -1, -1);
    ASSERT_NE(top_window(), window.win);
    send(WM_TOPPED, window.win);
    EXPECT_EQ(top_window(), window.win);
  });
}

// ---------------------------------------------------------------- colour drop

TEST(ColourDrop, MonochromeInversion) {
  run_with(screen("640x400x1"), [] {
    game_test_board(10, 10);
    game_test_zyrok(3, 3);
    game_test_rubble(5, 5);
    update_cells();
    send(0xC010, cell_x(3), cell_y(3), 0);
    EXPECT_EQ(drawing.col[0], 0);
    EXPECT_EQ(drawing.col[1], 0);
    EXPECT_EQ(drawing.col[2], 0);
    EXPECT_EQ(drawing.col[3], 1);
    EXPECT_EQ(drawing.user_col[1][0], 0);
    EXPECT_EQ(drawing.user_col[1][1], 0);
    EXPECT_EQ(drawing.user_col[1][2], 0);
    EXPECT_EQ(drawing.user_col[1][3], 1);
    EXPECT_NE(harness::read_inf_file().find("colours=1 0 0 0 1\r\n"), std::string::npos);
  });
}

TEST(ColourDrop, ColourOnlyThePlayerHasOnTheBackground) {
  run_with(screen("640x400x4"), [] {
    game_test_board(10, 10);
    update_cells();
    ASSERT_EQ(drawing.col[1], 4);
    send(0xC010, cell_x(20), cell_y(15), 4);
    EXPECT_EQ(drawing.col[3], 4);
    EXPECT_EQ(drawing.col[1], 0);
    EXPECT_EQ(drawing.user_col[4][0], -1);
    EXPECT_EQ(drawing.user_col[4][1], 0);
    EXPECT_EQ(drawing.user_col[4][2], -1);
    EXPECT_EQ(drawing.user_col[4][3], 4);
    // A piece given the background colour swaps with it.
    send(0xC010, cell_x(10), cell_y(10), 4);
    EXPECT_EQ(drawing.col[1], 4);
    EXPECT_EQ(drawing.col[3], 0);
    EXPECT_EQ(drawing.user_col[4][1], -1);
    EXPECT_EQ(drawing.user_col[4][3], -1);
  });
  EXPECT_EQ(harness::read_inf_file().find("colours="), std::string::npos)
      << "all defaults again: no colours line";
}

TEST(ColourDrop, IgnoredDrops) {
  run_with(screen("640x400x4"), [] {
    game_test_board(10, 10);
    game_test_zyrok(3, 3);
    update_cells();
    const short c0[4] = {drawing.col[0], drawing.col[1], drawing.col[2], drawing.col[3]};
    auto same = [&] {
      for (int k = 0; k < 4; ++k)
        if (drawing.col[k] != c0[k]) return false;
      return !harness::inf_exists();
    };
    send(0xC010, cell_x(3), cell_y(3), drawing.col[0]);  // its own colour
    EXPECT_TRUE(same());
    send(0xC010, cell_x(3), cell_y(3), 16);  // past the pens of 4 planes
    EXPECT_TRUE(same());
    send(0xC010, cell_x(3), cell_y(3), -1);
    EXPECT_TRUE(same());
    send(0xC010, cell_x(3), cell_y(3), -32768);
    EXPECT_TRUE(same());
    send(0xC010, static_cast<short>(geometry.gx - 1), cell_y(3), 2);  // left margin
    EXPECT_TRUE(same());
    send(0xC010, static_cast<short>(geometry.gx + 30 * geometry.cw), cell_y(3), 2);  // column 30
    EXPECT_TRUE(same());
    send(0xC010, cell_x(3), static_cast<short>(geometry.gy + 20 * geometry.ch), 2);  // row 20
    EXPECT_TRUE(same());
    send(0xC010, cell_x(3), static_cast<short>(geometry.work.g_y - 1), 2);  // menu bar
    EXPECT_TRUE(same());
    send(0xC010, -32768, -32768, 2);
    send(0xC010, 32767, 32767, 2);
    EXPECT_TRUE(same());
    open_wdial(shell.wd_info, -1, -1);  // another window over the board
    send(0xC010, static_cast<short>(shell.wd_info->work.g_x + 2),
         static_cast<short>(shell.wd_info->work.g_y + 2), 2);
    EXPECT_TRUE(same());
  });
}

TEST(ColourDrop, ManyPlanesAcceptAnyIndex) {
  run_with(screen("640x400x4"), [] {
    game_test_board(10, 10);
    game_test_zyrok(3, 3);
    update_cells();
    shell.planes = 16;
    apply_colours();
    send(0xC010, cell_x(3), cell_y(3), 300);
    EXPECT_EQ(drawing.col[0], 300);
    EXPECT_EQ(drawing.user_col[16][0], 300);
    EXPECT_EQ(drawing.user_col[4][0], -1);
    shell.planes = 4;
    apply_colours();
  });
  EXPECT_NE(harness::read_inf_file().find("colours=16 300 -1 -1 -1\r\n"), std::string::npos);
}

// ---------------------------------------------------------------- the end

TEST(ShutDown, ReleasesInOrder) {
  int code = run_with(screen("640x400x1"), [] { watch.calls.clear(); });
  EXPECT_EQ(code, 0);
  const char *order[] = {"close_wdial", "delete_wdial", "mt_wind_close", "mt_wind_delete",
                         "wmenu_delete", "sprite_exit",  "delete_menu",   "v_clsvwk",
                         "exit_gem"};
  int last = -1;
  for (const char *c : order) {
    int i = harness::call_index(c);
    EXPECT_GT(i, last) << c;
    last = i;
  }
  EXPECT_EQ(window.win, -1);
  EXPECT_EQ(shell.wm, nullptr);
  EXPECT_EQ(watch.drain_passes, 1) << "nothing to drain";
}

TEST(ShutDown, DrainGoesOnWhileControlIsHeld) {
  Options o = screen("640x400x1");
  o.script = "hold 4\n";  // Control held when the script ends
  EXPECT_EQ(harness::run_program(o), 0);
  EXPECT_EQ(watch.drain_passes, 150);
}

TEST(ShutDown, DrainThrowsKeysAway) {
  // Control+Q, and three more keys waiting when the loop ends
  int code = run_with(screen("640x400x1"), [] {
    for (int i = 0; i < 3; ++i) {
      host::RawEvent e{host::EventKind::Key};
      e.key = 0x2267;
      ASSERT_TRUE(host::push_event(e));
    }
    do_key(0x1011, K_CTRL);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(watch.drain_passes, 4) << "three keys, then a pass without one";
  EXPECT_EQ(session.grid, 0) << "the drained keys did nothing";
  EXPECT_FALSE(harness::inf_exists());
}

TEST(ExitCodes, RegistrationFailure) {
  watch.fail_register = true;
  EXPECT_EQ(harness::run_program(screen("640x400x1")), 1);
  EXPECT_EQ(harness::call_index("exit_gem"), -1);
  EXPECT_EQ(watch.loop_waits, 0);
}

TEST(ExitCodes, NoWorkstation) {
  watch.fail_vdi = true;
  EXPECT_EQ(harness::run_program(screen("640x400x1")), 1);
  ASSERT_EQ(watch.alerts.size(), 1u);
  EXPECT_EQ(watch.alert_ids[0], FS_NO_VDI);
  EXPECT_TRUE(watch.alert_titled[0]);
  EXPECT_GE(harness::call_index("exit_gem"), 0);
  EXPECT_EQ(harness::call_index("mt_wind_create"), -1);
}

TEST(ExitCodes, NoMenu) {
  watch.fail_menu = true;
  EXPECT_EQ(harness::run_program(screen("640x400x1")), 1);
  EXPECT_TRUE(watch.alerts.empty());
  EXPECT_GE(harness::call_index("exit_gem"), 0);
  EXPECT_EQ(harness::call_index("mt_wind_create"), -1);
}

TEST(ExitCodes, NoWindowIsANormalEnd) {
  watch.fail_window = true;
  EXPECT_EQ(harness::run_program(screen("640x400x1")), 0);
  ASSERT_EQ(watch.alerts.size(), 1u);
  EXPECT_EQ(watch.alert_ids[0], FS_NO_WINDOW);
  EXPECT_TRUE(watch.alert_titled[0]);
  EXPECT_EQ(watch.loop_waits, 0);
  EXPECT_EQ(watch.drain_passes, 0);
  EXPECT_GE(harness::call_index("delete_wdial"), 0);
  EXPECT_EQ(harness::call_index("mt_wind_close"), -1);
  EXPECT_GE(harness::call_index("exit_gem"), 0);
}
