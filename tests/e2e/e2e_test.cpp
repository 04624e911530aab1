// Whole games played by scripts on the headless machine: the exit code, the
// settings file and the screenshots of each run. The screenshots stay in the
// build folder (tests/e2e/shots/<case>/) to be looked at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <vector>

#include "play.h"

using namespace e2e;

namespace {

const std::regex inf_format(
    "# REVAZI\\.INF - high score and settings of Revazi\r\n"
    "best=(0|[1-9][0-9]*)\r\ngrid=[01]\r\nzoom=[12]\r\n"
    "(colours=([1-9]|[12][0-9]|3[0-2])( (-1|[0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])){4}\r\n)*");

bool valid_inf(const std::string &s) { return std::regex_match(s, inf_format); }

long best_of(const std::string &inf) {
  auto p = inf.find("best=");
  return p == std::string::npos ? -1 : std::stol(inf.substr(p + 5));
}

bool has(const std::string &inf, const std::string &line) {
  return inf.find(line + "\r\n") != std::string::npos;
}

bool differ(const Image &a, const Image &b) { return a.w != b.w || a.h != b.h || a.rgb != b.rgb; }

bool exists(const Result &r, const std::string &file) {
  return std::filesystem::exists(r.outdir + file);
}

Game game(const std::string &name, const std::string &screen, const std::string &script,
          int time = 1000) {
  Game g;
  g.name = name;
  g.screen = screen;
  g.script = script;
  g.env["GEMHOST_TIME"] = std::to_string(time);
  return g;
}

}  // namespace

TEST(Start, EndsCleanlyWithoutInput) {
  Result r = play(game("start", "640x400x1", ""));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(r.has_inf) << "nothing changed: nothing written";
}

TEST(Start, MissingResourceEndsWithTheToolkitsAlert) {
  Game g = game("no_rsc", "640x400x1", "");
  char tmpl[] = "/tmp/revazi_e2e_norsc_XXXXXX";
  g.appdir = std::string(mkdtemp(tmpl)) + "/";
  Result r = play(g);
  std::filesystem::remove_all(g.appdir);
  EXPECT_EQ(r.code, 255) << "the toolkit's exit status -1";
  EXPECT_FALSE(r.has_inf);
  // Headless, nobody sees the alert: standard error says it too.
  EXPECT_NE(r.err.find("REVAZI.RSC is missing: looked for " + g.appdir + "REVAZI.RSC"),
            std::string::npos)
      << r.err;
}

// What is not a file where the program or the host reads one (a FIFO, a
// device, a folder) is refused at once, with a message, and never waited
// on; the settings' temporary name taken by a folder does not stop a save.
TEST(Start, SpecialFilesAreRefusedWithoutWaiting) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/revazi_e2e_special_XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  const std::string script = dir + "level.script";
  std::ofstream(script) << "wait 100\ntype l\nwait 100\n";  // 100 points
  const struct {
    const char *what;
    void (*plant)(const std::string &appdir, const std::string &dir);
    bool script_is_fifo;
    int code;
    const char *said;  // on standard error
  } cases[] = {
      {"REVAZI.INF a FIFO", [](const std::string &a, const std::string &) { mkfifo((a + "REVAZI.INF").c_str(), 0644); },
       false, 0, "REVAZI.INF is not a regular file; it is not read"},
      {"REVAZI.INF a device",
       [](const std::string &a, const std::string &) { fs::create_symlink("/dev/zero", a + "REVAZI.INF"); }, false, 0,
       "REVAZI.INF is not a regular file; it is not read"},
      {"REVAZI.INF a folder", [](const std::string &a, const std::string &) { fs::create_directory(a + "REVAZI.INF"); },
       false, 0, "REVAZI.INF is not a regular file; it is not read"},
      {"REVAZI.RSC a FIFO",
       [](const std::string &a, const std::string &) {
         fs::remove(a + "REVAZI.RSC");
         mkfifo((a + "REVAZI.RSC").c_str(), 0644);
       },
       false, 255, "REVAZI.RSC is not a regular file"},
      {"the script a FIFO", [](const std::string &, const std::string &d) { mkfifo((d + "fifo").c_str(), 0644); },
       true, 2, "fifo is not a regular file"},
      {"REVAZI.INF.tmp a folder",
       [](const std::string &a, const std::string &) { fs::create_directories(a + "REVAZI.INF.tmp/kept"); }, false, 0,
       ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Game g = game("special", "640x400x1", c.script_is_fifo ? dir + "fifo" : script, 497);
    char app[] = "/tmp/revazi_e2e_special_app_XXXXXX";
    g.appdir = std::string(mkdtemp(app)) + "/";
    fs::copy_file(REVAZI_RSC, g.appdir + "REVAZI.RSC");
    c.plant(g.appdir, dir);
    Result r = play(g);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    if (c.code == 0 && !r.has_inf) {
      // The score could not be kept, and the alert that says so went to
      // standard error, nobody being left to answer it.
      EXPECT_NE(r.err.find("an alert while the program ends: The settings file REVAZI.INF cannot"),
                std::string::npos)
          << r.err;
    }
    if (std::string(c.what) == "REVAZI.INF.tmp a folder") {
      EXPECT_EQ(best_of(r.inf), 100) << r.inf;
      EXPECT_TRUE(fs::is_directory(g.appdir + "REVAZI.INF.tmp/kept")) << "not ours to remove";
      EXPECT_EQ(std::distance(fs::directory_iterator(g.appdir), fs::directory_iterator()), 3)
          << "no temporary file left beside them";
    }
    fs::remove_all(g.appdir);
    fs::remove(dir + "fifo");
  }
  fs::remove_all(dir);
}

namespace {

// REVAZI.RSC compiled from the program's resource source with tree 1, the
// window menu, replaced; the folder holding it, ending with '/'.
std::string resource_with_menu(const std::string &tree1) {
  std::ifstream in(REVAZI_RSD);
  std::stringstream all;
  all << in.rdbuf();
  std::string rsd = all.str();
  const size_t from = rsd.find("tree @1"), to = rsd.find("# ----", from);
  if (from == std::string::npos || to == std::string::npos) return "";
  rsd.replace(from, to - from, tree1);
  char tmpl[] = "/tmp/revazi_e2e_rsc_XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  std::ofstream(dir + "menu.rsd") << rsd;
  const std::string cmd = std::string(RSCC_PATH) + " " + dir + "menu.rsd -o " + dir + "REVAZI.RSC";
  if (std::system(cmd.c_str()) != 0) return "";
  std::filesystem::remove(dir + "menu.rsd");
  return dir;
}

}  // namespace

// A resource file whose window menu lacks what the program addresses ends
// the program at start with exit code 1, as a file without the trees does,
// and touches nothing outside it.
TEST(Start, ResourceWithAnUnusableWindowMenuEndsWithExit1) {
  const struct {
    const char *name, *tree1;
  } cases[] = {
      {"menu_too_small",
       "tree @1\n"
       "  ibox @0 x=0 y=0 w=80 h=25\n"
       "    box @1 x=0 y=0 w=80 h=1+2 spec=0x1100\n"
       "      ibox @2 x=2 y=0 w=8 h=1+3\n"
       "        title @3 x=0 y=0 w=8 h=1+3 text=\" Revazi \"\n"
       "    ibox @4 x=0 y=1+3 w=80 h=19\n"
       "      box @5 x=2 y=0 w=20 h=2 spec=0xFF1100\n"
       "        string @6 x=0 y=0 w=20 h=1 selectable text=\"  New game       ^N \"\n"
       "        string @7 x=0 y=1 w=20 h=1 selectable text=\"  Quit           ^Q \"\n\n"},
      {"menu_without_bar",
       "tree @1\n"
       "  box @0 x=0 y=0 w=30 h=25 spec=0x1100\n"
       "    string @1 x=0 y=0 w=20 h=1 text=\"  a dialog, not a menu \"\n\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Game g = game(std::string("rsc_") + c.name, "640x400x1", "");
    g.appdir = resource_with_menu(c.tree1);
    ASSERT_FALSE(g.appdir.empty()) << "the resource compiler failed";
    Result r = play(g);
    std::filesystem::remove_all(g.appdir);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.has_inf);
  }
}

// The board on the screens a player may have; each at both zooms.
struct Screen {
  const char *name, *screen, *pixel;
};
void PrintTo(const Screen &s, std::ostream *os) { *os << s.name; }
class Boards : public testing::TestWithParam<Screen> {};
TEST_P(Boards, OpenAndZoom) {
  const Screen s = GetParam();
  Game g = game(std::string("board_") + s.name, s.screen, "board.script");
  if (*s.pixel) g.env["GEMHOST_PIXEL"] = s.pixel;
  Result r = play(g);
  EXPECT_EQ(r.code, 0) << r.err;
  Image board = shot(r, "board.png"), zoom = shot(r, "zoom.png");
  EXPECT_TRUE(differ(board, zoom));
  EXPECT_TRUE(valid_inf(r.inf)) << r.inf;
  EXPECT_TRUE(has(r.inf, "zoom=2"));
  // The board's background is white at both sizes: a good part of the
  // screen, and more of it at double size where the window is bigger.
  int white1 = board.count(0xFFFFFF), white2 = zoom.count(0xFFFFFF);
  EXPECT_GT(white1, board.w * board.h / 8);
  EXPECT_GT(white2, white1 * 9 / 10);
}
INSTANTIATE_TEST_SUITE_P(Screens, Boards,
                         testing::Values(Screen{"640x400x1", "640x400x1", ""},
                                         Screen{"640x200x2_tall", "640x200x2", "278x556"},
                                         Screen{"320x200x4", "320x200x4", ""},
                                         Screen{"1024x768x8", "1024x768x8", ""}),
                         [](const auto &i) { return std::string(i.param.name); });

// A run through every menu entry: each screenshot differs from the one
// before it, and the settings file is valid and keeps the grid and double
// size that the run chose last.
template <size_t N>
void expect_every_step_shown(const Result &r, const char *const (&steps)[N]) {
  for (size_t i = 1; i < N; ++i)
    EXPECT_TRUE(differ(shot(r, steps[i - 1]), shot(r, steps[i])))
        << steps[i] << " shows no change";
  EXPECT_TRUE(valid_inf(r.inf)) << r.inf;
  EXPECT_TRUE(has(r.inf, "grid=1"));
  EXPECT_TRUE(has(r.inf, "zoom=2"));
}

TEST(Menus, EveryEntryByMouse) {
  Result r = play(game("menus_mouse", "640x400x1", "menus_mouse.script"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(exists(r, "99_never.png")) << "Quit did not end the program";
  const char *steps[] = {"00_start.png",  "01_grid.png",   "02_wait.png",
                         "03_teleport.png", "04_screwdriver.png", "05_keys.png",
                         "06_about.png",  "07_about_closed.png", "08_question.png",
                         "09_kept.png",   "10_laststand.png", "11_zoom.png"};
  expect_every_step_shown(r, steps);
  EXPECT_GT(best_of(r.inf), 0) << "the screwdriver scored";
}

TEST(Menus, EveryEntryByKeyboard) {
  Result r = play(game("menus_keys", "640x400x1", "menus_keys.script"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(exists(r, "99_never.png")) << "Control+Q did not end the program";
  const char *steps[] = {"00_start.png", "01_menu_open.png", "02_grid.png",
                         "03_shortcuts.png", "04_keys.png", "05_about.png",
                         "06_question.png", "07_new_game.png", "08_f10.png",
                         "09_teleport.png", "10_laststand.png", "11_zoom.png"};
  expect_every_step_shown(r, steps);
}

TEST(Menus, AClickOnATitleLowOnTheScreenChoosesNothing) {
  Result r = play(game("menu_low", "640x400x1", "menu_low.script"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(exists(r, "03_closed.png")) << "a click on Revazi quit the program";
  const Image low = shot(r, "00_low.png");
  EXPECT_FALSE(differ(low, shot(r, "03_closed.png"))) << "a command ran";
  EXPECT_FALSE(r.has_inf);
  // Each open title shows inverted (black on the bar's white), its box above.
  struct Open { const char *file; int x0, x1; } open[] = {
      {"01_play_open.png", 170, 212}, {"02_revazi_open.png", 106, 162}};
  for (const Open &o : open) {
    const Image im = shot(r, o.file);
    const int area = (o.x1 - o.x0) * 12;
    EXPECT_GT(im.count(0x000000, o.x0, 363, o.x1, 375), area * 6 / 10) << o.file;
    EXPECT_TRUE(differ(low, im)) << o.file;
    EXPECT_EQ(im.count(0x000000, 0, 380, 640, 400), low.count(0x000000, 0, 380, 640, 400))
        << o.file << ": the box lies above the bar, the board below is untouched";
  }
}

TEST(Game, CaughtThenNewGame) {
  // GEMHOST_TIME 53: the last stand ends with the player caught after six
  // pursuers crashed.
  Result r = play(game("caught", "640x400x4", "whole_game.script", 53));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(valid_inf(r.inf)) << r.inf;
  EXPECT_EQ(best_of(r.inf), 60) << "six pursuers destroyed before the catch";
  Image caught = shot(r, "01_caught.png"), again = shot(r, "02_new_game.png");
  EXPECT_TRUE(differ(caught, again));
  EXPECT_TRUE(differ(again, shot(r, "03_played.png")));
}

TEST(Game, ClearedLevel) {
  // GEMHOST_TIME 497: every pursuer of level 1 crashes during a last stand.
  Result r = play(game("cleared", "640x400x4", "cleared.script", 497));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(best_of(r.inf), 100) << "ten pursuers of ten points each; kept at the end";
  EXPECT_TRUE(differ(shot(r, "00_level1.png"), shot(r, "01_level2.png")));
}

TEST(Window, NarrowMenuAndScrolling) {
  Result r = play(game("narrow_scroll", "320x200x4", "narrow_scroll.script"));
  EXPECT_EQ(r.code, 0) << r.err;
  Image board = shot(r, "00_board.png"), menu = shot(r, "01_narrow_menu.png");
  Image scrolled = shot(r, "02_scrolled.png"), end = shot(r, "03_slider_end.png");
  EXPECT_TRUE(differ(board, menu));
  EXPECT_TRUE(differ(board, scrolled));
  EXPECT_TRUE(differ(scrolled, end));
  // The shortened menu box is 20 characters of 8 pixels wide: nothing of it
  // reaches past x = 64 + 160 + its frame.
  EXPECT_FALSE(r.has_inf);
}

TEST(Window, SizerAndFuller) {
  Result r = play(game("sizer_fuller", "320x200x4", "sizer_fuller.script"));
  EXPECT_EQ(r.code, 0) << r.err;
  Image board = shot(r, "00_board.png"), sized = shot(r, "01_sized.png");
  EXPECT_TRUE(differ(board, sized));
  // On this desktop the largest useful size is the one the window opened with.
  EXPECT_FALSE(differ(board, shot(r, "02_full.png")));
  EXPECT_FALSE(differ(sized, shot(r, "03_before.png")));
}

TEST(Window, FarOffByAnotherProgramAndBack) {
  Result r = play(game("far_off", "320x200x4", "far_off.script"));
  EXPECT_EQ(r.code, 0) << r.err;
  Image board = shot(r, "00_board.png");
  EXPECT_TRUE(differ(board, shot(r, "01_far.png")));
  EXPECT_FALSE(differ(board, shot(r, "02_back.png"))) << "dragged back by its grip";
  EXPECT_TRUE(differ(board, shot(r, "03_icon_far.png")));
  EXPECT_FALSE(differ(board, shot(r, "04_open.png"))) << "the icon's grip opened it again";
}

TEST(Window, IconifyAndBack) {
  Result r = play(game("iconify", "640x400x4", "iconify.script"));
  EXPECT_EQ(r.code, 0) << r.err;
  Image board = shot(r, "00_board.png"), icon = shot(r, "01_iconified.png");
  Image still = shot(r, "02_still_iconified.png"), back = shot(r, "03_back.png");
  EXPECT_TRUE(differ(board, icon));
  // Where the board was, its white background is gone while iconified (the
  // desktop's pattern is half white), and back afterwards.
  const int area = 400 * 270;
  auto white = [](const Image &i) { return i.count(0xFFFFFF, 120, 100, 520, 370); };
  EXPECT_GT(white(board), area * 9 / 10);
  EXPECT_LT(white(icon), area * 6 / 10);
  EXPECT_FALSE(differ(icon, still)) << "the key and the drop drew nothing";
  EXPECT_TRUE(has(r.inf, "grid=1")) << "the key reached the bindings";
  EXPECT_EQ(r.inf.find("colours="), std::string::npos) << "the drop was ignored";
  EXPECT_GT(white(back), area * 8 / 10) << "the grid covers a little of it";
}

TEST(Window, AccessoryCloseAndOpen) {
  Result r = play(game("accessory", "640x400x1", "accessory.script"));
  EXPECT_EQ(r.code, 0) << r.err;
  // Had the first G not been ignored, the second would have switched the grid off.
  EXPECT_TRUE(has(r.inf, "grid=1")) << r.inf;
  EXPECT_TRUE(differ(shot(r, "01_reopened.png"), shot(r, "02_grid.png")));
}

// The states a shutdown may find the program in, each after a last stand
// that cleared level 1 (GEMHOST_TIME 497: 100 points, best 0 so far): the
// script's lines that lead there.
struct Pending {
  const char *name, *lines;
  const char *aes = "";  // GEMHOST_AES, empty for the default
  const char *screen = "640x400x4";
};
const Pending kPending[] = {
    {"menu_by_click", "click 190 80\n"},  // pressed and released on Play: it stays open
    {"menu_by_f10", "key 0x44\n"},
    {"menu_button_held", "move 190 80\npress\n"},
    {"alert", "key 0x62\n"},  // Help: the list of keys
    {"play", ""},
    // The desktop menu of a single-tasking AES, its title held with the button.
    {"desk_menu_held", "move 40 8\npress\n", "single"},
    // A press in a menu opened by F10, held when the end comes: on an entry,
    // on the open title, outside the box.
    {"menu_press_held", "key 0x44\npress\n", "", "640x400x1"},
    {"menu_press_on_title", "key 0x44\nmove 130 80\npress\n"},
    {"menu_press_outside", "key 0x44\nmove 600 300\npress\n"},
    // Keys typed into the open desktop menu, there when the end comes.
    {"desk_menu_key", "move 30 1\nkey 0x62\n", "single", "640x400x1"},
    {"desk_menu_clicked_key", "click 20 4\nwait 300\nkey 0x44\n", "single", "320x200x4"},
};

std::string pending_script(const Pending &p) {
  return std::string("wait 100\ntype l\nwait 100\n") + p.lines + "wait 50\nscreenshot state.png\n";
}

// The end of a headless script is the system's shutdown (AP_TERM): whatever
// is open, a pull-down menu among them, closes, the unfinished game's better
// score is saved and the program ends with status 0.
TEST(Shutdown, ScriptEndWithAMenuAnAlertOrDuringPlay) {
  char tmpl[] = "/tmp/revazi_e2e_shutdown_XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  for (const Pending &p : kPending) {
    SCOPED_TRACE(p.name);
    const std::string script = dir + p.name + ".script";
    std::ofstream(script) << pending_script(p);
    Game g = game(std::string("shutdown_") + p.name, p.screen, script, 497);
    if (*p.aes) g.env["GEMHOST_AES"] = p.aes;
    Result r = play(g);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(best_of(r.inf), 100) << r.inf;
    EXPECT_TRUE(exists(r, "state.png"));
  }
  std::filesystem::remove_all(dir);
}

// AC_CLOSE while the about dialog is open, then AC_OPEN, on a multi- and a
// single-tasking AES: the system took both windows, so none is left behind
// on the desktop, and the shut-down closes nothing that is gone (the
// sanitizer build sees every read of freed memory).
TEST(Window, AccessoryCloseWithTheAboutDialogOpen) {
  for (const char *aes : {"", "single"}) {
    SCOPED_TRACE(*aes ? aes : "multi");
    Game g = game(std::string("about_ac_close_") + (*aes ? aes : "multi"), "320x200x4",
                  "about_ac_close.script");
    if (*aes) g.env["GEMHOST_AES"] = aes;
    Result r = play(g);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Image board = shot(r, "00_board.png"), about = shot(r, "01_about.png");
    Image closed = shot(r, "02_closed.png"), reopened = shot(r, "03_reopened.png");
    EXPECT_TRUE(differ(board, about));
    // Nothing but the desktop, its pattern half green and half white.
    const int desk = closed.w * (closed.h - 12);
    EXPECT_EQ(closed.count(0x00FF00, 0, 12), desk / 2) << "a window was left on the desktop";
    EXPECT_EQ(closed.count(0xFFFFFF, 0, 12), desk / 2);
    EXPECT_FALSE(differ(board, reopened)) << "the game window alone, as at the start";
  }
}

// The system closes the accessory (AC_CLOSE) while the abandon alert is
// open under the desktop menu, and About is chosen from that menu: the
// alert gives the AC_CLOSE back ahead of the choice, so the about window
// the choice opens is the program's to close (Return), and nothing of it is
// left for the shut-down to trip over.
TEST(Window, AccessoryCloseUnderTheDesktopMenuOverAnAlert) {
  char tmpl[] = "/tmp/revazi_e2e_alert_close_XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  const struct {
    const char *screen;
    int about_y;  // the About entry of the desktop menu
  } screens[] = {{"320x200x4", 16}, {"640x400x1", 24}, {"1024x768x8", 24}};
  for (const auto &sc : screens) {
    SCOPED_TRACE(sc.screen);
    const std::string script = dir + sc.screen + ".script";
    std::ofstream(script) << "wait 100\nkey 0x06\nwait 100\nkey 0x31 0x0E 4\nwait 100\n"
                             "dclick 30 1\nwait 100\nmessage 41 0 0 -1 0 0 0 0\nwait 50\n"
                             "click 60 " << sc.about_y << "\nwait 100\nscreenshot 00_about.png\n"
                             "key 0x1C 0x0D\nwait 100\nscreenshot 01_closed.png\n"
                             "message 40 0 0 0 -1 0 0 0\nwait 100\n";
    Game g = game(std::string("alert_ac_close_") + sc.screen, sc.screen, script);
    g.env["GEMHOST_AES"] = "single";
    Result r = play(g);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Image about = shot(r, "00_about.png"), closed = shot(r, "01_closed.png");
    EXPECT_TRUE(differ(about, closed)) << "Return closed the about window";
    // Below the strip nothing but the desktop's pattern is left: its rows
    // repeat every second row.
    int broken = 0;
    for (int y = closed.h / 10; y + 2 < closed.h; ++y)
      for (int x = 0; x < closed.w; ++x) broken += closed.at(x, y) != closed.at(x, y + 2);
    EXPECT_EQ(broken, 0)
        << "a window was left on the desktop";
  }
  std::filesystem::remove_all(dir);
}

TEST(Settings, SurviveARestartByteForByte) {
  Result first = play(game("colours", "640x400x4", "colours.script", 53));
  EXPECT_EQ(first.code, 0) << first.err;
  ASSERT_TRUE(first.has_inf);
  EXPECT_TRUE(valid_inf(first.inf)) << first.inf;
  EXPECT_EQ(first.inf,
            "# REVAZI.INF - high score and settings of Revazi\r\nbest=60\r\ngrid=1\r\nzoom=2\r\n"
            "colours=4 3 7 2 6\r\n");
  Image caught = shot(first, "00_caught.png"), recoloured = shot(first, "01_recoloured.png");
  EXPECT_GT(recoloured.count(0xFFFF00) - caught.count(0xFFFF00), 50000)
      << "the background became yellow";

  Game again = game("restart", "640x400x4", "restart.script");
  again.appdir = first.appdir;
  Result second = play(again);
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.inf, first.inf) << "nothing changed: the file stays as it was";
  Image restarted = shot(second, "00_restarted.png");
  Image zoomed = shot(first, "03_zoom.png");
  // Double size with the grid and the yellow background, as left.
  EXPECT_EQ(restarted.w, zoomed.w);
  EXPECT_GT(restarted.count(0xFFFF00), zoomed.count(0xFFFF00) * 9 / 10);
  EXPECT_GT(restarted.count(0xFFFF00), restarted.w * restarted.h / 2);
}

// A long session of random input on each screen, also at double size with
// the grid: keys (moves, commands, menu keys), clicks, drags and double
// clicks anywhere, colour drops, and window messages of other programs with
// any handle and any rectangle. Whatever happens, the program ends cleanly
// when the script is over, with a well-formed settings file if any.
struct Session {
  const char *name, *screen;
  int width, height, planes;
  bool zoomed;
};
void PrintTo(const Session &s, std::ostream *os) { *os << s.name; }

class RandomSession : public testing::TestWithParam<Session> {};

std::string random_script(const Session &s, unsigned seed) {
  unsigned state = seed;
  auto next = [&state](int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<unsigned>(n));
  };
  const char *keys[] = {"0x02", "0x03", "0x04", "0x05", "0x06", "0x07", "0x08", "0x09",
                        "0x0A", "0x14", "0x1F", "0x22", "0x26", "0x2C", "0x48", "0x4B",
                        "0x4D", "0x50", "0x1C 0x0D", "0x01", "0x44", "0x62", "0x47",
                        "0x61", "0x72 0x0D", "0x31 0x0E 4"};
  const char *alt_keys[] = {"0x19", "0x13", "0x31", "0x2C", "0x22"};
  const int messages[] = {20, 21, 23, 24, 25, 26, 27, 28, 34, 35, 40, 10};
  std::string out = "wait 100\n";
  // One draw of the generator a statement: the order of the operands of an
  // expression is the compiler's, and the same seed must give the same input
  // on every machine.
  auto point = [&] {
    const int x = next(s.width), y = next(s.height);
    return std::to_string(x) + " " + std::to_string(y);
  };
  for (int i = 0; i < 500; i++) {
    const int k = next(100);
    if (k < 30)
      out += std::string("key ") + keys[next(std::size(keys))];
    else if (k < 38)
      out += std::string("key ") + alt_keys[next(std::size(alt_keys))] + " 0 8";
    else if (k < 60)
      out += "click " + point();
    else if (k < 70) {
      const std::string from = point(), to = point();
      out += "drag " + from + " " + to;
    }
    else if (k < 74)
      out += "dclick " + point();
    else if (k < 80) {
      const std::string at = point();
      out += "drop " + at + " " + std::to_string(next(1 << std::min(s.planes, 4)));
    } else if (k < 86) {
      int w[6] = {messages[next(std::size(messages))], next(5) - 1, next(1200) - 100, next(550) - 50,
                  next(950) - 50, next(750) - 50};  // a braced list is evaluated in order
      out += "message " + std::to_string(w[0]) + " 0 0";
      for (int i = 1; i < 6; ++i) out += " " + std::to_string(w[i]);
    }
    else
      out += "wait " + std::to_string(10 + next(290));
    out += "\n";
  }
  // Whatever is open at the end, a menu, an alert or the about dialog, closes.
  out += "key 0x01\nwait 50\nkey 0x1C 0x0D\nwait 50\nkey 0x01\nwait 50\nkey 0x1C 0x0D\n";
  return out;
}

TEST_P(RandomSession, EndsCleanly) {
  const Session s = GetParam();
  char tmpl[] = "/tmp/revazi_e2e_session_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const std::string script = dir + "/session" + std::to_string(seed) + ".script";
    std::ofstream(script) << random_script(s, seed);
    Game g = game(std::string("session_") + s.name, s.screen, script, static_cast<int>(seed));
    if (s.zoomed) g.inf = "zoom=2\r\ngrid=1\r\n";
    Result r = play(g);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (r.has_inf) {
      EXPECT_TRUE(valid_inf(r.inf)) << r.inf;
    }
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Screens, RandomSession,
                         testing::Values(Session{"mono", "640x400x1", 640, 400, 1, false},
                                         Session{"mono_zoom", "640x400x1", 640, 400, 1, true},
                                         Session{"tall", "640x200x2", 640, 200, 2, false},
                                         Session{"narrow", "320x200x4", 320, 200, 4, false},
                                         Session{"narrow_zoom", "320x200x4", 320, 200, 4, true},
                                         Session{"large_zoom", "1024x768x8", 1024, 768, 8, true}),
                         [](const auto &i) { return std::string(i.param.name); });

// GEMHOST_RECORD on a scripted headless run: the file names the settings
// that replay it (the start time among them) and holds every command
// played; played back with those settings from the same program files, it
// gives the same pictures byte for byte and the same REVAZI.INF.
TEST(Record, AScriptedRunReplaysWithTheSamePictures) {
  char tmpl[] = "/tmp/revazi_e2e_record_XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  Game first = game("record_first", "640x400x4", "whole_game.script", 53);
  first.env["GEMHOST_RECORD"] = dir + "game.script";
  first.env["GEMHOST_AES"] = "single,version=0x0340";
  Result r1 = play(first);
  EXPECT_EQ(r1.code, 0) << r1.err;

  std::ifstream in(dir + "game.script");
  std::map<std::string, std::string> settings;
  std::vector<std::string> commands;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#= ", 0) == 0) {
      const size_t eq = line.find('=', 3);
      settings[line.substr(3, eq - 3)] = line.substr(eq + 1);
    } else if (!line.empty() && line[0] != '#') {
      commands.push_back(line);
    }
  }
  EXPECT_EQ(settings["GEMHOST_TIME"], "53");
  EXPECT_EQ(settings["GEMHOST_CLOCK"], "virtual");
  EXPECT_EQ(settings["GEMHOST_SCREEN"], "640x400x4");
  EXPECT_EQ(settings["GEMHOST_AES"], "version=0x0340,single,agi=yes,iconify=1");
  const std::vector<std::string> played = {
      "wait 100", "screenshot 00_start.png", "type l", "wait 100", "screenshot 01_caught.png",
      "key 0x31 0x0E 4", "wait 100", "screenshot 02_new_game.png", "type 5", "key 0x48",
      "click 400 300", "wait 300", "screenshot 03_played.png"};
  EXPECT_EQ(commands, played);

  // GEMHOST_REPLAY takes the file's settings itself, over any others given.
  Game again = game("record_replay", "1024x768x8", "");
  again.env = {{"GEMHOST_REPLAY", dir + "game.script"}, {"GEMHOST_TIME", "7"}};
  Result r2 = play(again);
  EXPECT_EQ(r2.code, 0) << r2.err;
  for (const char *f : {"00_start.png", "01_caught.png", "02_new_game.png", "03_played.png"}) {
    const Image a = shot(r1, f), b = shot(r2, f);
    EXPECT_FALSE(differ(a, b)) << f;
  }
  EXPECT_TRUE(differ(shot(r1, "00_start.png"), shot(r1, "03_played.png")));
  EXPECT_EQ(r1.inf, r2.inf);
  std::filesystem::remove_all(dir);
}

// A recording is a bug report from outside: replayed, it may set only the
// settings that make it the same run, and write its screenshots only in the
// current folder; anything else is refused before the program starts, and
// nothing is written.
TEST(Record, AHostileRecordingIsRefusedAndWritesNothing) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/revazi_e2e_hostile_XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  const std::string victim = dir + "victim";
  const struct {
    const char *what, *text, *said;
  } cases[] = {
      {"a screenshot above the folder", "#= GEMHOST_CLOCK=virtual\nwait 10\nscreenshot ../victim\n",
       "3: a replay writes its screenshots in the current folder, and '../victim' is not a plain"},
      {"a screenshot by a full path", "wait 10\nscreenshot VICTIM\n", "is not a plain file name"},
      {"a recording named in the header", "#= GEMHOST_CLOCK=virtual\n#= GEMHOST_RECORD=VICTIM\nwait 10\n",
       "line 2: a replay takes only the settings GEMHOST_CLOCK, GEMHOST_TIME, GEMHOST_SCREEN, "
       "GEMHOST_PIXEL and GEMHOST_AES, not 'GEMHOST_RECORD'"},
      {"the program's folder named in the header", "#= GEMHOST_APPDIR=/\nwait 10\n", "not 'GEMHOST_APPDIR'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(victim) << "mine\n";
    std::string text = c.text;
    for (size_t at; (at = text.find("VICTIM")) != std::string::npos;) text.replace(at, 6, victim);
    std::ofstream(dir + "game.script") << text;
    Game g = game("record_hostile", "640x400x1", "");
    g.env["GEMHOST_REPLAY"] = dir + "game.script";
    Result r = play(g);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    std::ifstream in(victim);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "mine") << "the file outside was not touched";
    EXPECT_FALSE(fs::exists(fs::path(r.outdir).parent_path().parent_path() / "victim"));
    EXPECT_FALSE(r.has_inf);
  }
  fs::remove_all(dir);
}

namespace {

// REVAZI.RSC of the build as bytes, with the header's object table.
struct RscBytes {
  std::vector<uint8_t> b;
  size_t objects = 0, count = 0;
  unsigned word(size_t at) const { return unsigned(b.at(at) << 8 | b.at(at + 1)); }
  void put(size_t at, unsigned v) {
    b.at(at) = uint8_t(v >> 8);
    b.at(at + 1) = uint8_t(v);
  }
  size_t field(size_t obj, int byte) const { return objects + 24 * obj + size_t(byte); }
  // Object number n of tree t, in the file's object array.
  size_t object_of(int t, int n) const {
    const size_t index = word(18) + 4 * size_t(t);  // the tree index table
    const size_t root = size_t(word(index)) << 16 | word(index + 2);
    return (root - objects) / 24 + size_t(n);
  }
  std::string write_dir(const std::string &dir) const {
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "REVAZI.RSC", std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    return dir;
  }
};

RscBytes program_rsc() {
  std::ifstream in(REVAZI_RSC, std::ios::binary);
  RscBytes r;
  r.b.assign(std::istreambuf_iterator<char>(in), {});
  r.objects = r.word(2);
  r.count = r.word(20);
  return r;
}

}  // namespace

// A drop-down box of the desktop menu whose width word is 0x8000 (no
// characters, -128 pixels): the loader refuses the file, so no consumer ever
// sees a size below zero; headless, standard error says so.
TEST(HostileResource, BoxOfNegativeWidthIsRefused) {
  RscBytes rsc = program_rsc();
  ASSERT_GT(rsc.count, 10u);
  // Tree 0: root, bar, title box, titles ...; the root's last child holds the boxes.
  const size_t root = rsc.object_of(0, 0);
  const size_t screen = root + rsc.word(rsc.field(root, 4));
  const size_t box = root + rsc.word(rsc.field(screen, 2));
  rsc.put(rsc.field(box, 20), 0x8000);
  char tmpl[] = "/tmp/revazi_e2e_hostile_XXXXXX";
  Game g = game("hostile_width", "320x200x4", "");
  g.env["GEMHOST_AES"] = "single";
  g.appdir = rsc.write_dir(std::string(mkdtemp(tmpl)) + "/");
  Result r = play(g);
  std::filesystem::remove_all(g.appdir);
  EXPECT_EQ(r.code, 255) << r.err;
  EXPECT_NE(r.err.find("REVAZI.RSC is not a loadable resource file"), std::string::npos) << r.err;
}

// Copies of REVAZI.RSC whose objects lie anywhere, at any size from none to
// the largest a file can say, and with any look (frames, shadows, outlines,
// selected, disabled, checked): every such file loads, and the program plays
// a random session with it, on the narrow single-tasking desktop (the
// desktop menu bar, the shortened window menu) and on a wide multi-tasking
// one, through the window menu, the dialogs and alerts, and object drawing
// and finding, and ends normally (0, or 1 for a window menu it cannot use).
TEST(HostileResource, AnyGeometryThatLoadsIsPlayed) {
  const RscBytes good = program_rsc();
  char tmpl[] = "/tmp/revazi_e2e_geometry_XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  const Session screens[] = {{"narrow", "320x200x4", 320, 200, 4, false},
                             {"mono", "640x400x1", 640, 400, 1, false}};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    for (const Session &s : screens) {
      SCOPED_TRACE(testing::Message() << s.name << " seed " << seed);
      unsigned state = seed * 7919u;
      auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
      };
      RscBytes rsc = good;
      for (size_t i = 0; i < rsc.count; ++i) {
        if (next(3) != 0) continue;
        for (int f : {16, 18}) rsc.put(rsc.field(i, f), next(0x10000));  // anywhere
        for (int f : {20, 22}) {
          const int low = next(256), high = next(128);
          rsc.put(rsc.field(i, f), low | high << 8);
        }
        rsc.put(rsc.field(i, 10), next(0x40));  // the states GEM draws
      }
      const std::string app = rsc.write_dir(dir + s.name + std::to_string(seed) + "/");
      std::string script = "wait 50\n";
      for (int x = 4; x < s.width; x += 40)  // the desktop strip and its menu
        script += "click " + std::to_string(x) + " 4\nwait 20\nclick " + std::to_string(x) +
                  " 60\n";
      script += "key 0x44\nkey 0x4D\nkey 0x50\nkey 0x01\nkey 0x62\nwait 20\nkey 0x1C 0x0D\n"
                "message 10 0 0 3 6 0 0 0\nwait 20\n";
      script += random_script(s, seed);
      std::ofstream(app + "session.script") << script;
      Game g = game(std::string("geometry_") + s.name, s.screen, app + "session.script",
                    static_cast<int>(seed));
      if (s.width == 320) g.env["GEMHOST_AES"] = "single";
      g.appdir = app;
      Result r = play(g);
      EXPECT_TRUE(r.code == 0 || r.code == 1) << "status " << r.code << ": " << r.err;
    }
  }
  std::filesystem::remove_all(dir);
}
