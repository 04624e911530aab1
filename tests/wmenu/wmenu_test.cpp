// The window menu bar on the headless hosted machine (virtual clock): small
// menu trees built here and the window menu of REVAZI.RSC, driven by input
// scripts the way a user drives it. A script's commands are taken only while
// the program waits, so the menu's own loop consumes them one by one.

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/machine/host.h"
#include "platform/gem.h"
#include "app/rsc.h"
#include "platform/toolkit.h"
#include "tests/support/png_rgb.h"
#include "tests/wmenu/menu_tree.h"
#include "wmenu/wmenu.h"

namespace {

// ------------------------------------------------------------ menu trees

using wmenu_test::EntryDef;
using wmenu_test::kOtherState;
using wmenu_test::MenuTree;
using wmenu_test::TitleDef;

// The menu most tests use; indices into it below.
std::vector<TitleDef> main_menu() {
  return {
    {" Desk ", 0, {{"  About...  "}, {"----------", OS_DISABLED}, {"  Info  \x07I"}}},
    {" File ", 0,
     {{"  New     ^N"}, {"  Open     O"}, {"-----------", OS_DISABLED}, {"  Save  \x01" "F2"},
      {"  Print    P", OS_DISABLED}, {"  Quit    ^Q"}}},
    {" Edit ", 0, {{"  Undo   UNDO"}, {"  Cut      ^X"}, {"  Copy     ^C"}, {"  Find ^\x07" "F"}}},
    {" Fun ", 0, {{"  Jump     J"}, {"  Run    F10"}}},
    {" Xtra ", OS_DISABLED, {{"  Secret   S"}}},
    {" Options ", 0, {{"  Grid     G"}, {"  Extra  \x07X"}}},
  };
}
enum { DESK, FILE_, EDIT, FUN, XTRA, OPTIONS };
enum { F_NEW, F_OPEN, F_SEP, F_SAVE, F_PRINT, F_QUIT };
enum { E_UNDO, E_CUT, E_COPY, E_FIND };

// ------------------------------------------------------------ keys

unsigned scan_of_char(char c) {
  const char *caps = host::key_table_caps();
  for (unsigned s = 1; s < 128; ++s)
    if (caps[s] == c) return s;
  ADD_FAILURE() << "no key gives " << c;
  return 0;
}

constexpr unsigned SC_ESC = 0x01, SC_RETURN = 0x1C, SC_F1 = 0x3B, SC_F2 = 0x3C, SC_F10 = 0x44,
                   SC_HOME = 0x47, SC_UP = 0x48, SC_LEFT = 0x4B, SC_RIGHT = 0x4D, SC_DOWN = 0x50,
                   SC_INSERT = 0x52, SC_DELETE = 0x53, SC_SHIFT_F2 = 0x55, SC_SHIFT_F10 = 0x5D,
                   SC_UNDO = 0x61, SC_HELP = 0x62, SC_ENTER = 0x72, SC_ALT_1 = 0x78, SC_TAB = 0x0F;

std::string key(unsigned scan, unsigned kstate = 0) {
  char line[64];
  std::snprintf(line, sizeof line, "key 0x%02x 0 %u\n", scan, kstate);
  return line;
}
std::string key(char letter, unsigned kstate = 0) { return key(scan_of_char(letter), kstate); }
std::string repeat(const std::string &s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}

// ------------------------------------------------------------ pictures

struct Pixels {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const uint8_t *p = &rgb[3 * (static_cast<size_t>(y) * w + x)];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

Pixels read_png(const std::string &path) {
  test_support::RgbPicture picture;
  if (!test_support::read_png_rgb(path, &picture)) ADD_FAILURE() << "cannot read " << path;
  Pixels px;
  px.w = static_cast<int>(picture.w);
  px.h = static_cast<int>(picture.h);
  px.rgb = std::move(picture.rgb);
  return px;
}

std::vector<uint8_t> screen_copy() {
  const host::Framebuffer &fb = host::framebuffer();
  return std::vector<uint8_t>(fb.pixels, fb.pixels + static_cast<size_t>(fb.width) * fb.height);
}
// The number of pixels that differ between two screens, and the first one.
int differences(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int *first = nullptr) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i] && n++ == 0 && first) *first = static_cast<int>(i);
  return n;
}

bool contains(const GRECT &r, int x, int y) {
  return x >= r.g_x && y >= r.g_y && x < r.g_x + r.g_w && y < r.g_y + r.g_h;
}

// ------------------------------------------------------------ fixture

struct Outcome {
  short result = -2, title = -1, entry = -1;
};

class WmenuTest : public ::testing::Test {
 public:
  virtual void screen(int *w, int *h, int *planes) { *w = 1024, *h = 768, *planes = 8; }
  // In the SDL window instead of headless: only where the window test runs
  // the binary under Xvfb, with WMENU_WINDOW set.
  virtual bool windowed() { return false; }

  void SetUp() override {
    host::Config c;
    c.display = host::Display::Headless;
    if (windowed()) {
      if (!std::getenv("WMENU_WINDOW")) GTEST_SKIP() << "runs in the window test under Xvfb";
      c.display = host::Display::Window;
      c.scale = 1;
    }
    screen(&c.width, &c.height, &c.planes);
    c.virtual_clock = !windowed();
    c.appdir = WMENU_RSC_DIR;
    host::boot_with(c);
    // SDL unloads the D-Bus library it loaded when it shuts down, and the leak
    // checker then cannot name the library's own leftovers to suppress them;
    // keep it loaded.
    if (windowed()) dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    char rsc_name[] = "REVAZI.RSC";  // the binding takes a char *
    init_app(rsc_name);
    ASSERT_GE(gl_apid, 0);
    registered_ = true;
    char tmpl[] = "/tmp/wmenu_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(WMENU_SHOT_DIR);
  }

  void TearDown() override {
    wmenu_delete(wm);
    for (short w : windows_) {
      mt_wind_close(w, aes_global);
      mt_wind_delete(w, aes_global);
    }
    if (registered_) exit_gem();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The bar over a tree built here.
  void make(const std::vector<TitleDef> &titles, int rows = 0) {
    menu_ = std::make_unique<MenuTree>(titles, rows);
    wm = wmenu_create(-1, menu_->tree());
    ASSERT_NE(wm, nullptr);
    tree = wmenu_tree(wm);
  }

  // A window with the given work area, painted in stripes of pens (or a
  // checker on one plane), so that whatever a box covers is worth restoring.
  short open_window(GRECT work, bool paint = true) {
    const short kind = NAME | MOVER;
    GRECT border;
    mt_wind_calc_grect(WC_BORDER, kind, &work, &border, aes_global);
    const short w = mt_wind_create_grect(kind, &border, aes_global);
    EXPECT_GT(w, 0);
    windows_.push_back(w);
    mt_wind_open_grect(w, &border, aes_global);
    drain_messages();
    if (paint) paint_work(w);
    return w;
  }

  // The bar shows in window w, drawn as the application's redraw would.
  void attach(short w) {
    wmenu_window(wm, w);
    wmenu_redraw_bar(wm);
    wmenu_work(wm, &board);
  }

  void paint_work(short w) {
    GRECT r;
    mt_wind_get_grect(w, WF_WORKXYWH, &r, aes_global);
    host::Framebuffer &fb = host::framebuffer();
    for (int y = std::max<int>(r.g_y, 0); y < r.g_y + r.g_h && y < fb.height; ++y)
      for (int x = std::max<int>(r.g_x, 0); x < r.g_x + r.g_w && x < fb.width; ++x)
        fb.pixels[static_cast<size_t>(y) * fb.width + x] =
            static_cast<uint8_t>(fb.pens == 2 ? ((x ^ y) >> 2) & 1 : 2 + ((x / 8 + y / 8) % 6));
    host::damage(r.g_x, r.g_y, r.g_w, r.g_h);
  }

  // Takes the pending messages; the number of WM_REDRAW among them.
  int drain_messages() {
    int redraws = 0;
    short msg[8], x, y, b, ks, k, n;
    while (mt_evnt_multi(MU_MESAG | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, &x, &y,
                         &b, &ks, &k, &n, aes_global) & MU_MESAG)
      if (msg[0] == WM_REDRAW) ++redraws;
    return redraws;
  }

  void play(const std::string &script) {
    const std::string path = dir_ + "/s" + std::to_string(++scripts_) + ".txt";
    std::ofstream(path) << script;
    std::string error;
    ASSERT_TRUE(host::script_load(path, &error)) << error << "\n" << script;
  }

  // Plays the script, takes its first key or button press as the
  // application's loop does and hands it to the bar; every command of the
  // script must have been used when the bar returns.
  Outcome run(const std::string &script) {
    play(script);
    const Outcome o = next_input();
    EXPECT_FALSE(host::script_active()) << "the menu ended before the script:\n" << script;
    return o;
  }

  // Waits for a key or a button press and hands it to the bar.
  Outcome next_input() {
    short msg[8], x, y, b, ks, k, n;
    const short ev = mt_evnt_multi(MU_KEYBD | MU_BUTTON, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg,
                                   0, &x, &y, &b, &ks, &k, &n, aes_global);
    Outcome o;
    if (ev & MU_KEYBD) o.result = wmenu_key(wm, ks, k, &o.title, &o.entry);
    else if (ev & MU_BUTTON) o.result = wmenu_click(wm, x, y, &o.title, &o.entry);
    return o;
  }

  Outcome press_key(short kstate, unsigned scan) {
    Outcome o;
    o.result = wmenu_key(wm, kstate, static_cast<short>(scan << 8), &o.title, &o.entry);
    return o;
  }

  GRECT rect(short o) {
    GRECT r;
    mt_objc_offset(tree, o, &r.g_x, &r.g_y, aes_global);
    r.g_w = tree[o].ob_width;
    r.g_h = tree[o].ob_height;
    return r;
  }
  // "move X Y" to the middle of an object: a title in the bar, or an entry
  // of a box not yet opened (placed below its title, as no edge moves it).
  std::string at_title(int t) {
    const GRECT r = rect(menu_->title(t));
    return "move " + std::to_string(r.g_x + r.g_w / 2) + " " + std::to_string(r.g_y + r.g_h / 2) + "\n";
  }
  std::string at_entry(int t, int e) {
    const GRECT tr = rect(menu_->title(t));
    const OBJECT &ob = tree[menu_->entry(t, e)];
    const int x = tr.g_x + ob.ob_x + ob.ob_width / 2;
    const int y = bar_bottom() + 1 + ob.ob_y + ob.ob_height / 2;
    return "move " + std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  static std::string at(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
  // The row of the line under the titles.
  int bar_bottom() { return board.g_y - 1; }

  std::string shot(const std::string &name) { return std::string(WMENU_SHOT_DIR) + name; }
  void resource_menu(const std::string &png);

  WMENU *wm = nullptr;
  // A sequence of input in an open menu, and what it must come to: result
  // 1 with title and entry (the model's indices) chosen, or 0.
  struct Sequence {
    const char *what;
    std::string script;
    short result, title, entry;
  };
  // Plays each sequence and checks its outcome: the entry chosen or none,
  // the screen as before, no object left selected.
  void expect_sequences(const std::vector<Sequence> &sequences) {
    for (const Sequence &c : sequences) {
      SCOPED_TRACE(c.what);
      const std::vector<uint8_t> before = screen_copy();
      const Outcome o = run(c.script);
      EXPECT_EQ(o.result, c.result);
      if (c.result == 1) {
        EXPECT_EQ(o.title, menu_->title(c.title));
        EXPECT_EQ(o.entry, menu_->entry(c.title, c.entry));
      } else {
        EXPECT_EQ(o.entry, -1) << "untouched";
      }
      EXPECT_EQ(differences(before, screen_copy()), 0) << "the screen is as before";
      for (short i = 0; i < static_cast<short>(menu_->size()); ++i)
        ASSERT_FALSE(tree[i].ob_state & OS_SELECTED) << "object " << i << " left selected";
    }
  }

  OBJECT *tree = nullptr;
  GRECT board{};  // the work area below the bar
  std::unique_ptr<MenuTree> menu_;
  std::vector<short> windows_;
  std::string dir_;
  int scripts_ = 0;
  bool registered_ = false;
};

const GRECT kWork{100, 120, 640, 400};

// ------------------------------------------------------------ model and layout

TEST_F(WmenuTest, CreateMakesAPrivateCopyAndLeavesTheTreeUnchanged) {
  menu_ = std::make_unique<MenuTree>(main_menu());
  OBJECT *orig = menu_->tree();
  const std::vector<OBJECT> before(orig, orig + menu_->size());
  wm = wmenu_create(-1, orig);
  ASSERT_NE(wm, nullptr);
  tree = wmenu_tree(wm);
  ASSERT_NE(tree, orig);
  EXPECT_EQ(std::memcmp(before.data(), orig, sizeof(OBJECT) * before.size()), 0);

  EXPECT_EQ(tree[1].ob_spec.index, 0x11170L);
  EXPECT_EQ(tree[1].ob_state, kOtherState) << "OUTLINED and SHADOWED go, the rest stays";
  EXPECT_EQ(wmenu_height(wm), gl_hchar + 3 + 1);
  const short sep = menu_->entry(FILE_, F_SEP);
  EXPECT_NE(tree[sep].ob_type & 0xFF, G_STRING) << "the separator became the toolkit's";
  EXPECT_EQ(orig[sep].ob_type & 0xFF, G_STRING);
  EXPECT_EQ(tree[menu_->entry(FILE_, F_OPEN)].ob_spec.free_string,
            orig[menu_->entry(FILE_, F_OPEN)].ob_spec.free_string) << "texts are shared";

  // Using the bar changes the copy only.
  attach(open_window(kWork));
  EXPECT_EQ(run(key('F', K_ALT) + key(SC_DOWN) + key(SC_RETURN)).entry, menu_->entry(FILE_, F_OPEN));
  EXPECT_EQ(std::memcmp(before.data(), orig, sizeof(OBJECT) * before.size()), 0);
  for (size_t i = 0; i < menu_->size(); ++i)
    EXPECT_FALSE(tree[i].ob_state & OS_SELECTED) << "object " << i << " left selected";

  wmenu_delete(nullptr);  // accepted
}

// A tree without what the bar relies on is refused, whatever the resource
// file held; nothing of it is kept.
TEST_F(WmenuTest, CreateRefusesATreeWithoutAMenusStructure) {
  struct Damage {
    const char *what;
    void (*apply)(MenuTree &m);
  } cases[] = {
      {"a root without children",
       [](MenuTree &m) { m.tree()[ROOT].ob_head = m.tree()[ROOT].ob_tail = -1; }},
      {"the bar is the screen box", [](MenuTree &m) { m.tree()[ROOT].ob_tail = m.tree()[ROOT].ob_head; }},
      {"a bar without a title box", [](MenuTree &m) { m.tree()[1].ob_head = m.tree()[1].ob_tail = -1; }},
      {"a title that is a box", [](MenuTree &m) { m.tree()[m.title(EDIT)].ob_type = G_BOX; }},
      {"a title without text", [](MenuTree &m) { m.tree()[m.title(FILE_)].ob_spec.free_string = nullptr; }},
      {"more titles than boxes",
       [](MenuTree &m) {
         OBJECT *t = m.tree();
         const short screen = t[ROOT].ob_tail, last = m.box(OPTIONS - 1);
         t[last].ob_next = screen;  // the last title's box is cut off
         t[screen].ob_tail = last;
       }},
  };
  for (const Damage &d : cases) {
    SCOPED_TRACE(d.what);
    MenuTree m(main_menu());
    d.apply(m);
    EXPECT_EQ(wmenu_create(-1, m.tree()), nullptr);
  }
  MenuTree whole(main_menu());
  WMENU *ok = wmenu_create(-1, whole.tree());
  EXPECT_NE(ok, nullptr);
  wmenu_delete(ok);
}

TEST_F(WmenuTest, TheBoardAreaIsTheWorkAreaBelowTheBar) {
  make(main_menu());
  const short w = open_window(kWork);
  attach(w);
  const short h = static_cast<short>(wmenu_height(wm));
  struct Case {
    short work_h;
    short board_dy, board_h;
  } cases[] = {
      {400, h, static_cast<short>(400 - h)},
      {static_cast<short>(h + 1), h, 1},
      {h, h, 0},
      {static_cast<short>(h - 5), static_cast<short>(h - 5), 0},  // the bar takes the whole work area
  };
  for (const Case &c : cases) {
    GRECT work{kWork.g_x, kWork.g_y, kWork.g_w, c.work_h}, border;
    mt_wind_calc_grect(WC_BORDER, NAME | MOVER, &work, &border, aes_global);
    mt_wind_set_grect(w, WF_CURRXYWH, &border, aes_global);
    mt_wind_get_grect(w, WF_WORKXYWH, &work, aes_global);
    ASSERT_EQ(work.g_h, c.work_h);
    GRECT r;
    wmenu_work(wm, &r);
    EXPECT_EQ(r.g_x, work.g_x);
    EXPECT_EQ(r.g_w, work.g_w);
    EXPECT_EQ(r.g_y, work.g_y + c.board_dy) << "work height " << c.work_h;
    EXPECT_EQ(r.g_h, c.board_h) << "work height " << c.work_h;
  }
}

TEST_F(WmenuTest, RedrawDrawsOnlyWhereTheClipMeetsTheBar) {
  make(main_menu());
  attach(open_window(kWork));
  const int line = bar_bottom();
  // Below the bar: nothing drawn.
  paint_work(windows_[0]);
  std::vector<uint8_t> before = screen_copy();
  GRECT below{kWork.g_x, static_cast<short>(line + 1), kWork.g_w, 50};
  mt_wind_update(BEG_UPDATE, aes_global);
  wmenu_redraw(wm, &below);
  mt_wind_update(END_UPDATE, aes_global);
  EXPECT_EQ(differences(before, screen_copy()), 0);

  // Over the bar's lower right part and the board: only the overlap.
  const GRECT clip{static_cast<short>(kWork.g_x + 420), static_cast<short>(line - 4), 200, 40};
  mt_wind_update(BEG_UPDATE, aes_global);
  wmenu_redraw(wm, &clip);
  mt_wind_update(END_UPDATE, aes_global);
  const std::vector<uint8_t> after = screen_copy();
  const host::Framebuffer &fb = host::framebuffer();
  int changed_outside = 0, wrong_inside = 0, inside = 0;
  for (int y = 0; y < fb.height; ++y)
    for (int x = 0; x < fb.width; ++x) {
      const size_t i = static_cast<size_t>(y) * fb.width + x;
      if (!(contains(clip, x, y) && y <= line && y >= kWork.g_y)) {
        changed_outside += before[i] != after[i];
        continue;
      }
      ++inside;  // no title there: white, and the line black
      wrong_inside += after[i] != (y == line ? G_BLACK : G_WHITE);
    }
  EXPECT_EQ(changed_outside, 0);
  EXPECT_EQ(wrong_inside, 0);
  EXPECT_EQ(inside, 200 * 5);

  // The whole screen as clip: the bar's frame outside the work area (left,
  // top, right) is not drawn, its line is.
  host::Framebuffer &fb2 = host::framebuffer();
  auto px = [&](int x, int y) -> uint8_t & { return fb2.pixels[static_cast<size_t>(y) * fb2.width + x]; };
  const int left = kWork.g_x - 1, right = kWork.g_x + kWork.g_w, top = kWork.g_y - 1;
  for (int x = left; x <= right; ++x) px(x, top) = G_CYAN;
  for (int y = top; y <= line; ++y) px(left, y) = px(right, y) = G_CYAN;
  for (int x = kWork.g_x; x < right; ++x) px(x, line) = G_CYAN;
  const GRECT all{0, 0, static_cast<short>(fb2.width), static_cast<short>(fb2.height)};
  mt_wind_update(BEG_UPDATE, aes_global);
  wmenu_redraw(wm, &all);
  mt_wind_update(END_UPDATE, aes_global);
  int frame_drawn = 0, line_missing = 0;
  for (int x = left; x <= right; ++x) frame_drawn += px(x, top) != G_CYAN;
  for (int y = top; y <= line; ++y) frame_drawn += (px(left, y) != G_CYAN) + (px(right, y) != G_CYAN);
  for (int x = kWork.g_x; x < right; ++x) line_missing += px(x, line) != G_BLACK;
  EXPECT_EQ(frame_drawn, 0);
  EXPECT_EQ(line_missing, 0);
}

TEST_F(WmenuTest, TheBarFollowsTheWindowAndSkipsWhatCoversIt) {
  make(main_menu());
  const short w = open_window(kWork);
  attach(w);
  // Moved without telling the bar: it is drawn at the new place.
  const GRECT moved{200, 300, 500, 300};
  GRECT border;
  mt_wind_calc_grect(WC_BORDER, NAME | MOVER, &moved, &border, aes_global);
  mt_wind_set_grect(w, WF_CURRXYWH, &border, aes_global);
  drain_messages();
  paint_work(w);
  const short h = static_cast<short>(wmenu_height(wm));
  // A second window over the right half of the bar.
  const short cover = open_window(GRECT{450, 250, 400, 200}, false);
  GRECT cover_border;
  mt_wind_get_grect(cover, WF_CURRXYWH, &cover_border, aes_global);
  const std::vector<uint8_t> before = screen_copy();
  wmenu_redraw_bar(wm);
  const std::vector<uint8_t> after = screen_copy();
  const int line = moved.g_y + h - 1;
  for (int x = moved.g_x; x < moved.g_x + moved.g_w; ++x) {
    const size_t i = static_cast<size_t>(line) * host::framebuffer().width + x;
    if (contains(cover_border, x, line)) EXPECT_EQ(after[i], before[i]) << x;
    else EXPECT_EQ(after[i], G_BLACK) << x;
  }
  // Not the top window: neither clicks nor keys are the bar's.
  Outcome o;
  const GRECT file = rect(menu_->title(FILE_));
  EXPECT_EQ(wmenu_click(wm, file.g_x + 2, file.g_y + 2, &o.title, &o.entry), -1);
  EXPECT_EQ(press_key(K_ALT, scan_of_char('F')).result, -1);
  EXPECT_EQ(press_key(K_CTRL, scan_of_char('Q')).result, -1);
  EXPECT_EQ(differences(after, screen_copy()), 0);
}

// ------------------------------------------------------------ mouse

TEST_F(WmenuTest, ClicksThatOpenNothing) {
  make(main_menu());
  attach(open_window(kWork));
  const GRECT file = rect(menu_->title(FILE_)), edit = rect(menu_->title(EDIT));
  const GRECT xtra = rect(menu_->title(XTRA)), box = rect(2);
  struct Case {
    const char *what;
    int x, y;
    short result;
  } cases[] = {
      {"below the bar", file.g_x + 4, bar_bottom() + 1, -1},
      {"left of the work area", kWork.g_x - 1, file.g_y + 4, -1},
      {"on the line under the titles", file.g_x + 4, bar_bottom(), 0},
      {"between two titles", edit.g_x - 2, edit.g_y + 4, 0},
      {"on a disabled title", xtra.g_x + 4, xtra.g_y + 4, 0},
      {"in the title box after the last title", box.g_x + box.g_w - 2, box.g_y + 4, 0},
      {"on the bar right of the titles", box.g_x + box.g_w + 10, box.g_y + 4, 0},
  };
  const std::vector<uint8_t> before = screen_copy();
  for (const Case &c : cases) {
    Outcome o;
    EXPECT_EQ(wmenu_click(wm, static_cast<short>(c.x), static_cast<short>(c.y), &o.title, &o.entry),
              c.result) << c.what;
    EXPECT_EQ(o.entry, -1) << c.what;
  }
  EXPECT_EQ(differences(before, screen_copy()), 0);
}

TEST_F(WmenuTest, MouseSequences) {
  make(main_menu());
  attach(open_window(kWork));
  const std::string file = at_title(FILE_), edit = at_title(EDIT), xtra = at_title(XTRA);
  const std::string away = at(kWork.g_x + 600, kWork.g_y + 380);
  const GRECT file_rect = rect(menu_->title(FILE_));
  const std::string file_last_row = at(file_rect.g_x + 4, file_rect.g_y + file_rect.g_h - 1);
  const std::string click = "press\nrelease\n";
  expect_sequences({
      {"press on a title, drag onto an entry, release",
       file + "press\n" + at_entry(FILE_, F_OPEN) + "release\n", 1, FILE_, F_OPEN},
      {"press on the title's last row, where the box's shadow margin begins, drag, release",
       file_last_row + "press\n" + at_entry(FILE_, F_OPEN) + "release\n", 1, FILE_, F_OPEN},
      {"press and release on a title, then press on an entry",
       file + click + at_entry(FILE_, F_QUIT) + click, 1, FILE_, F_QUIT},
      {"a second press on the open title closes it", file + click + click, 0, -1, -1},
      {"a press and release on a separator keeps it open",
       file + click + at_entry(FILE_, F_SEP) + click + at_entry(FILE_, F_OPEN) + click, 1, FILE_,
       F_OPEN},
      {"a press on a disabled entry keeps it open",
       file + click + at_entry(FILE_, F_PRINT) + click + key(SC_ESC), 0, -1, -1},
      {"a release on a disabled entry keeps it open",
       file + "press\n" + at_entry(FILE_, F_PRINT) + "release\n" + at_entry(FILE_, F_SAVE) + click,
       1, FILE_, F_SAVE},
      {"a press outside the box and off the titles closes it", file + click + away + click, 0, -1,
       -1},
      {"a release outside the box elsewhere than the title closes it",
       file + "press\n" + away + "release\n", 0, -1, -1},
      {"dragging onto another title opens its box",
       file + "press\n" + edit + at_entry(EDIT, E_CUT) + "release\n", 1, EDIT, E_CUT},
      {"moving onto another title opens its box without a button",
       file + click + edit + at_entry(EDIT, E_COPY) + click, 1, EDIT, E_COPY},
      {"a press on another title opens it and waits for the release",
       edit + key('F', K_ALT) + "press\n" + at_entry(EDIT, E_UNDO) + "release\n", 1, EDIT, E_UNDO},
      {"a click on another title: the pointer opens it, the press closes it",
       file + click + edit + click, 0, -1, -1},
      {"a disabled title takes the highlight away and keeps the box",
       file + click + at_entry(FILE_, F_OPEN) + xtra + key(SC_RETURN) + at_entry(FILE_, F_QUIT) +
           click,
       1, FILE_, F_QUIT},
      {"leaving the box takes the highlight away",
       file + click + at_entry(FILE_, F_OPEN) + away + key(SC_RETURN) + key(SC_ESC), 0, -1, -1},
      {"the entry under the press is chosen wherever the button goes up",
       file + click + at_entry(FILE_, F_OPEN) + "press\n" + away + "release\n", 1, FILE_, F_OPEN},
  });
}

// Messages for the program while a menu is open: they wait, in their order,
// and are the program's again when the menu has closed; the system's end
// (AP_TERM) and the loss of the windows (AC_CLOSE) close the menu at once,
// whether it was opened by the mouse, by a key, or is held open by the button.
TEST_F(WmenuTest, MessagesWhileOpenWaitAndAShutdownClosesTheMenu) {
  make(main_menu());
  attach(open_window(kWork));
  const std::string file = at_title(FILE_);
  const std::string two = "message 20 0 0 7 1 2 3 4\nmessage 1234 5 6 7 8 9 10 11\n";
  struct Case {
    const char *what;
    std::string script;
    short result;
    std::vector<short> types;  // the messages the program gets afterwards, in order
  } cases[] = {
      {"kept while open", file + "press\nrelease\n" + two + at_entry(FILE_, F_OPEN) + "press\nrelease\n",
       1, {20, 1234}},
      {"AP_TERM, opened by a click", file + "press\nrelease\n" + two + "message 50 0 0 0 0 50 0 0\n", 0,
       {20, 1234, 50}},
      {"AP_TERM, opened by a key", key('F', K_ALT) + "message 50 0 0 0 0 50 0 0\n", 0, {50}},
      {"AP_TERM, the button held on the title", file + "press\nmessage 50 0 0 0 0 50 0 0\n", 0, {50}},
      // A press on an entry chooses it on the release; what comes meanwhile
      // waits behind what came before, and an end closes the menu at once.
      {"kept in order while the button is held on an entry",
       file + "press\nrelease\nmessage 20 0 0 7 1 2 3 4\n" + at_entry(FILE_, F_OPEN) +
           "press\nmessage 1234 5 6 7 8 9 10 11\nrelease\n",
       1, {20, 1234}},
      {"AP_TERM, the button held on an entry",
       file + "press\nrelease\n" + at_entry(FILE_, F_OPEN) + "press\n" + two +
           "message 50 0 0 0 0 50 0 0\n",
       0, {20, 1234, 50}},
      // Last: the system takes the window.
      {"AC_CLOSE", file + "press\nrelease\nmessage 41 0 0 -1 0 0 0 0\n", 0, {41}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> before = screen_copy();
    const Outcome o = run(c.script);
    EXPECT_EQ(o.result, c.result);
    std::vector<short> got;
    short msg[8], x, y, b, ks, k, n;
    while (mt_evnt_multi(MU_MESAG | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, &x, &y,
                         &b, &ks, &k, &n, aes_global) & MU_MESAG) {
      got.push_back(msg[0]);
      if (msg[0] == 20) {
        EXPECT_EQ(msg[3], 7);
        EXPECT_EQ(msg[7], 4) << "the message as it came";
      }
    }
    EXPECT_EQ(got, c.types);
    short top = -1, w2, w3, w4;
    mt_wind_get(0, WF_TOP, &top, &w2, &w3, &w4, aes_global);
    if (c.types.back() == AC_CLOSE) {
      // Once the menu has let the screen go, the AES has taken the window.
      EXPECT_EQ(top, 0);
    } else {
      EXPECT_GT(top, 0);
      EXPECT_EQ(differences(before, screen_copy()), 0) << "the screen is as before";
    }
    EXPECT_EQ(mt_wind_update(END_MCTRL, aes_global), 0) << "mouse control given back";
    EXPECT_EQ(mt_wind_update(END_UPDATE, aes_global), 0) << "the screen lock given back";
    if (host::mouse_buttons() & 1) {  // the held button goes up before the next case
      play("release\n");
      short bx, by, bb, bk;
      mt_evnt_button(1, 1, 0, &bx, &by, &bb, &bk, aes_global);
    }
  }
}

// ------------------------------------------------------------ keyboard

TEST_F(WmenuTest, KeyboardNavigation) {
  make(main_menu());
  attach(open_window(kWork));
  const std::string file = at_title(FILE_) + "press\nrelease\n";
  const std::string alt_f = key('F', K_ALT);
  expect_sequences({
      {"Alternate and a letter: the left of two titles, its first entry", alt_f + key(SC_RETURN), 1,
       FILE_, F_NEW},
      {"Enter chooses too", alt_f + key(SC_ENTER), 1, FILE_, F_NEW},
      {"down skips the separator", alt_f + key(SC_DOWN) + key(SC_DOWN) + key(SC_RETURN), 1, FILE_,
       F_SAVE},
      {"down skips a disabled entry", alt_f + repeat(key(SC_DOWN), 3) + key(SC_RETURN), 1, FILE_,
       F_QUIT},
      {"down wraps to the first", alt_f + repeat(key(SC_DOWN), 4) + key(SC_RETURN), 1, FILE_,
       F_NEW},
      {"up wraps to the last", alt_f + key(SC_UP) + key(SC_RETURN), 1, FILE_, F_QUIT},
      {"Shift Clr/Home: the last", alt_f + key(SC_HOME, K_LSHIFT) + key(SC_RETURN), 1, FILE_,
       F_QUIT},
      {"right Shift Clr/Home: the last", alt_f + key(SC_HOME, K_RSHIFT) + key(SC_RETURN), 1, FILE_,
       F_QUIT},
      {"Clr/Home: the first", alt_f + key(SC_UP) + key(SC_HOME) + key(SC_RETURN), 1, FILE_, F_NEW},
      {"right: the next title, its first entry", alt_f + key(SC_DOWN) + key(SC_RIGHT) +
       key(SC_RETURN), 1, EDIT, E_UNDO},
      {"left", alt_f + key(SC_LEFT) + key(SC_RETURN), 1, DESK, 0},
      {"left wraps to the rightmost", alt_f + key(SC_LEFT) + key(SC_LEFT) + key(SC_RETURN), 1,
       OPTIONS, 0},
      {"right skips a disabled title", alt_f + repeat(key(SC_RIGHT), 3) + key(SC_RETURN), 1,
       OPTIONS, 0},
      {"right wraps to the leftmost", key('O', K_ALT) + key(SC_RIGHT) + key(SC_RETURN), 1, DESK, 0},
      {"F10: the leftmost title, its first entry", key(SC_F10) + key(SC_RETURN), 1, DESK, 0},
      {"Esc cancels", alt_f + key(SC_DOWN) + key(SC_ESC), 0, -1, -1},
      {"Undo cancels", alt_f + key(SC_DOWN) + key(SC_UNDO), 0, -1, -1},
      {"F10 cancels", alt_f + key(SC_DOWN) + key(SC_F10), 0, -1, -1},
      {"Alternate and another title's letter switches", alt_f + key('E', K_ALT) + key(SC_RETURN),
       1, EDIT, E_UNDO},
      {"with Control too", alt_f + key('E', K_ALT | K_CTRL) + key(SC_DOWN) + key(SC_RETURN), 1,
       EDIT, E_CUT},
      {"the open title's letter keeps the highlight",
       alt_f + key(SC_DOWN) + key('F', K_ALT) + key(SC_RETURN), 1, FILE_, F_OPEN},
      {"the open title's letter highlights the first entry",
       file + key('F', K_ALT) + key(SC_RETURN), 1, FILE_, F_NEW},
      {"Return without a highlight does nothing",
       file + key(SC_RETURN) + key(SC_DOWN) + key(SC_RETURN), 1, FILE_, F_NEW},
      {"shortcuts and letters do nothing while open",
       alt_f + key('Q', K_CTRL) + key('O') + key('X', K_ALT) + key(SC_ESC), 0, -1, -1},
  });
}

TEST_F(WmenuTest, BoxesWithoutChoicesAndASingleTitle) {
  make({{" Only ", 0, {{"  One"}, {"  Two"}, {"  Three"}}},
        {" Blank ", 0, {{"-----", OS_DISABLED}, {"  Off", OS_DISABLED}}},
        {" Dead ", OS_DISABLED, {{"  Z"}}}});
  attach(open_window(kWork));
  // A box with nothing selectable: no highlight from the start, nor by keys.
  EXPECT_EQ(run(key('B', K_ALT) + key(SC_DOWN) + key(SC_UP) + key(SC_HOME) + key(SC_RETURN) +
                key(SC_ESC)).result, 0);
  // Left and right between the two enabled titles...
  Outcome o = run(key('O', K_ALT) + key(SC_DOWN) + key(SC_RIGHT) + key(SC_RIGHT) + key(SC_RETURN));
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.entry, menu_->entry(0, 0)) << "the title came back with its first entry";
  // ... and with one title left, they change nothing.
  tree[menu_->title(1)].ob_state |= OS_DISABLED;
  o = run(key('O', K_ALT) + key(SC_DOWN) + key(SC_RIGHT) + key(SC_LEFT) + key(SC_RETURN));
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.entry, menu_->entry(0, 1));
  // With every title disabled F10 opens nothing and is a possible shortcut.
  tree[menu_->title(0)].ob_state |= OS_DISABLED;
  EXPECT_EQ(press_key(0, SC_F10).result, -1);
}

TEST_F(WmenuTest, KeysThatDoNotOpenAMenu) {
  make(main_menu());
  attach(open_window(kWork));
  struct Case {
    const char *what;
    short kstate;
    unsigned scan;
    short result, title, entry;
  } cases[] = {
      {"a disabled title's letter goes on to the shortcuts", K_ALT, scan_of_char('X'), 1, OPTIONS,
       1},
      {"Alternate with Control opens nothing", K_ALT | K_CTRL, scan_of_char('E'), -1, -1, -1},
      {"but matches a shortcut with both marks", K_ALT | K_CTRL, scan_of_char('F'), 1, EDIT,
       E_FIND},
      {"Alternate with a letter no title has", K_ALT, scan_of_char('I'), 1, DESK, 2},
      {"a shortcut under a disabled title", 0, scan_of_char('S'), -1, -1, -1},
      {"a disabled entry's shortcut", 0, scan_of_char('P'), -1, -1, -1},
      {"F10 with Shift is no opening", K_LSHIFT, SC_SHIFT_F10, -1, -1, -1},
      {"Control and a letter", K_CTRL, scan_of_char('Q'), 1, FILE_, F_QUIT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = press_key(c.kstate, c.scan);
    EXPECT_EQ(o.result, c.result);
    if (c.result == 1) {
      EXPECT_EQ(o.title, menu_->title(c.title));
      EXPECT_EQ(o.entry, menu_->entry(c.title, c.entry));
    } else {
      EXPECT_EQ(o.entry, -1);
    }
  }
  // A shortcut of an entry the application disables goes back to it.
  tree[menu_->entry(FILE_, F_QUIT)].ob_state |= OS_DISABLED;
  EXPECT_EQ(press_key(K_CTRL, scan_of_char('Q')).result, -1);
  tree[menu_->title(FILE_)].ob_state |= OS_DISABLED;
  EXPECT_EQ(press_key(K_CTRL, scan_of_char('N')).result, -1);
}

// One entry with the text under a title no Alternate key opens.
TEST_F(WmenuTest, ShortcutTexts) {
  const std::string fifty(48, 'x');
  struct Case {
    std::string text;
    unsigned short state;
    short kstate;
    unsigned scan;
    bool chosen;
  };
  std::vector<Case> cases = {
      {"  Quit  ^Q", 0, K_CTRL, scan_of_char('Q'), true},
      {"  Quit  ^Q", 0, 0, scan_of_char('Q'), false},
      {"  Quit  ^Q", 0, K_CTRL | K_LSHIFT, scan_of_char('Q'), false},
      {"  Quit  ^q", 0, K_CTRL, scan_of_char('Q'), true},
      {"  Open  O", 0, 0, scan_of_char('O'), true},
      {"  open  o", 0, 0, scan_of_char('O'), true},
      {"  Open  O", 0, K_LSHIFT, scan_of_char('O'), false},
      {"  Open  O", 0, 0, scan_of_char('P'), false},
      {"  Save  F2", 0, 0, SC_F2, true},
      {"  Save  F2", 0, K_LSHIFT, SC_SHIFT_F2, false},
      {"  Save  \x01" "F2", 0, K_LSHIFT, SC_SHIFT_F2, true},
      {"  Save  \x01" "F2", 0, K_RSHIFT, SC_SHIFT_F2, true},
      {"  Save  \x01" "F2", 0, K_RSHIFT | K_LSHIFT, SC_SHIFT_F2, true},
      {"  Save  \x01" "F2", 0, 0, SC_F2, false},
      {"  First  F1", 0, 0, SC_F1, true},
      {"  Ten  ^F10", 0, K_CTRL, SC_F10, true},
      {"  Ten  \x01" "F10", 0, K_LSHIFT, SC_SHIFT_F10, true},
      {"  Ten  F10", 0, 0, SC_F1, false},
      {"  Nine  F9", 0, 0, SC_F1 + 8, true},
      {"  Fx  ^F0", 0, K_CTRL, SC_F10, false},
      {"  Help  HELP", 0, 0, SC_HELP, true},
      {"  Undo  UNDO", 0, 0, SC_UNDO, true},
      {"  Del  DEL", 0, 0, SC_DELETE, true},
      {"  Del  ^DEL", 0, K_CTRL, SC_DELETE, true},
      {"  Del  DEL", 0, 0, SC_INSERT, false},
      {"  Esc  ESC", 0, 0, SC_ESC, true},
      {"  Home  HOME", 0, 0, SC_HOME, true},
      {"  Ins  INS", 0, 0, SC_INSERT, true},
      {"  Tab  TAB", 0, 0, SC_TAB, true},
      {"  Del  del", 0, 0, SC_DELETE, false},
      {"  Alt  \x07Z", 0, K_ALT, scan_of_char('Z'), true},
      {"  Alt  \x07Z", 0, K_ALT | K_RSHIFT, scan_of_char('Z'), false},
      {"  One  \x07" "1", 0, K_ALT, SC_ALT_1, true},
      {"  Eight  \x07" "8", 0, K_ALT, SC_ALT_1 + 7, true},
      {"  Nine  \x07" "9", 0, K_ALT, 0x80, false},
      {"  Blank  Q ", 0, 0, scan_of_char('Q'), true},
      {"  Blanks  Q  ", 0, 0, scan_of_char('Q'), false},
      {"  Marks  ^", 0, K_CTRL, SC_F1, false},
      {"^", 0, K_CTRL, SC_F1, false},
      {"", 0, 0, SC_F1, false},
      {" ", 0, 0, SC_F1, false},
      {"Q", 0, 0, scan_of_char('Q'), true},
      {fifty + " Q", 0, 0, scan_of_char('Q'), false},
      {fifty.substr(1) + " Q", 0, 0, scan_of_char('Q'), true},
      {"- Q", 0, 0, scan_of_char('Q'), false},
      {"-------Q", OS_DISABLED, 0, scan_of_char('Q'), false},
      {"  Off  Q", OS_DISABLED, 0, scan_of_char('Q'), false},
      {"  Grid  G", OS_CHECKED, 0, scan_of_char('G'), true},
  };
  // F1 to F10, with and without Shift (F10 alone opens the menu, so Control
  // stands in for no mark there).
  for (unsigned n = 1; n <= 10; ++n) {
    const std::string name = "F" + std::to_string(n);
    const short plain = n == 10 ? K_CTRL : 0;
    const std::string mark = n == 10 ? "^" : "";
    const unsigned f = SC_F1 + n - 1, shift_f = SC_SHIFT_F2 - 1 + n - 1;
    cases.push_back({"  Key  " + mark + name, 0, plain, f, true});
    cases.push_back({"  Key  " + mark + name, 0, static_cast<short>(plain | K_LSHIFT), shift_f, false});
    cases.push_back({"  Key  \x01" + mark + name, 0, static_cast<short>(plain | K_RSHIFT), shift_f, true});
    cases.push_back({"  Key  \x01" + mark + name, 0, plain, f, false});
    cases.push_back({"  Key  " + mark + name, 0, plain, n == 1 ? f + 1 : f - 1, false});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\" scan " + std::to_string(c.scan) + " kstate " +
                 std::to_string(c.kstate));
    wmenu_delete(wm);
    wm = nullptr;
    make({{" # ", 0, {{"  Other  ^Y"}, {c.text, c.state}}}});
    if (windows_.empty()) open_window(kWork);
    attach(windows_[0]);
    const Outcome o = press_key(c.kstate, c.scan);
    EXPECT_EQ(o.result, c.chosen ? 1 : -1);
    EXPECT_EQ(o.entry, c.chosen ? menu_->entry(0, 1) : -1);
    EXPECT_EQ(o.title, c.chosen ? menu_->title(0) : -1);
  }
}

// ------------------------------------------------------------ placement

TEST_F(WmenuTest, BoxesStayOnTheDesktop) {
  const short m = 3;  // outside frame of one pixel and a shadow
  const short right = static_cast<short>(gl_desk.g_x + gl_desk.g_w);
  const short bottom = static_cast<short>(gl_desk.g_y + gl_desk.g_h);
  struct Case {
    const char *what;
    GRECT work;
    int chars, entries;
    int x, y;  // expected corner; -1: below the title, -2: above it
  } cases[] = {
      {"room enough", {100, 120, 400, 300}, 10, 5, -1, -1},
      {"at the right edge", {static_cast<short>(right - 210), 120, 200, 300}, 30, 5,
       right - 30 * gl_wchar - m, -1},
      {"at the bottom edge it opens above its title", {100, static_cast<short>(bottom - 62), 400, 60},
       10, 12, -1, -2},
      {"too tall for either side of its title", {100, 300, 400, 300}, 10,
       (bottom - 300) / gl_hchar, -1, bottom - (bottom - 300) / gl_hchar * gl_hchar - m},
      {"wider than the desktop", {100, 120, 400, 300}, right / gl_wchar + 2, 3, gl_desk.g_x + m, -1},
      {"taller than the desktop", {100, 120, 400, 300}, 10, bottom / gl_hchar + 2, -1,
       gl_desk.g_y + m},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<EntryDef> entries;
    for (int i = 0; i < c.entries; ++i) entries.push_back({"  " + std::string(c.chars - 2, 'a' + i % 26)});
    wmenu_delete(wm);
    for (short w : windows_) mt_wind_close(w, aes_global), mt_wind_delete(w, aes_global);
    windows_.clear();
    make({{" Ab ", 0, {{"  One"}}}, {" Wide ", 0, entries}});
    const short w = open_window(c.work);
    attach(w);
    const std::vector<uint8_t> before = screen_copy();
    const GRECT title = rect(menu_->title(1));
    ASSERT_EQ(run(key('W', K_ALT) + key(SC_DOWN) + key(SC_ESC)).result, 0);
    const GRECT box = rect(menu_->box(1));
    EXPECT_EQ(box.g_x, c.x < 0 ? title.g_x : c.x);
    EXPECT_EQ(box.g_y, c.y == -1   ? title.g_y + wmenu_height(wm)
                       : c.y == -2 ? title.g_y - box.g_h - m
                                   : c.y);
    if (c.x < 0) {
      EXPECT_LE(box.g_x + box.g_w + m, right);
    }
    if (c.y < 0) {
      EXPECT_LE(box.g_y + box.g_h + m, bottom);
      EXPECT_GE(box.g_y - m, gl_desk.g_y);
      // The title stays in sight: the box's frame (one pixel outside, the
      // shadow below and right) misses it.
      EXPECT_TRUE(box.g_y - 1 >= title.g_y + title.g_h || box.g_y + box.g_h + m <= title.g_y);
    }
    int first = 0;
    EXPECT_EQ(differences(before, screen_copy(), &first), 0)
        << "first at " << first % host::framebuffer().width << "," << first / host::framebuffer().width;
    EXPECT_EQ(drain_messages(), 0) << "no redraw needed";
  }
}

// A click on a title only opens its box, wherever the window lies: low on
// the screen the box opens above its title; a box too tall for either side
// covers its title, and the release there still chooses nothing.
TEST_F(WmenuTest, AClickOnATitleOnlyOpensItsBox) {
  const short bottom = static_cast<short>(gl_desk.g_y + gl_desk.g_h);
  const int tall = (bottom - 300) / gl_hchar;
  std::vector<EntryDef> many;
  for (int i = 0; i < tall; ++i) many.push_back({"  entry " + std::string(1, 'a' + i % 26) + "  "});
  struct Case {
    const char *what;
    GRECT work;
    std::vector<EntryDef> entries;
    bool covers;  // the box lies over its title
  } cases[] = {
      {"a window low on the screen", {100, static_cast<short>(bottom - 40), 400, 38},
       {{"  Teleport  T"}, {"  Wait      5"}, {"  Last stand L"}}, false},
      {"a box taller than either side of its title", {100, 300, 400, 300}, many, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    wmenu_delete(wm);
    for (short w : windows_) mt_wind_close(w, aes_global), mt_wind_delete(w, aes_global);
    windows_.clear();
    make({{" Ab ", 0, {{"  One"}}}, {" Play ", 0, c.entries}});
    attach(open_window(c.work));
    const std::string title = at_title(1);
    const std::vector<uint8_t> before = screen_copy();
    const std::string png = shot(std::string("low_") + (c.covers ? "covered" : "above") + ".png");
    // Click on the title; the box stays open with nothing highlighted until
    // Escape, and nothing is chosen.
    Outcome o = run(title + "press\nrelease\nscreenshot " + png + "\n" + key(SC_RETURN) + key(SC_ESC));
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.entry, -1);
    EXPECT_EQ(differences(before, screen_copy()), 0);
    const GRECT t = rect(menu_->title(1)), box = rect(menu_->box(1));
    const bool covered = box.g_y - 1 < t.g_y + t.g_h && box.g_y + box.g_h + 3 > t.g_y;
    EXPECT_EQ(covered, c.covers);
    const Pixels px = read_png(png);
    const uint32_t black = host::pen_rgb(G_BLACK), white = host::pen_rgb(G_WHITE);
    const GRECT first = rect(menu_->entry(1, 0));
    EXPECT_EQ(px.at(first.g_x + 1, first.g_y + 1), white) << "no entry highlighted";
    if (!c.covers) {
      EXPECT_EQ(px.at(t.g_x + 1, t.g_y + 1), black) << "the open title shows, inverted";
      EXPECT_LT(box.g_y, t.g_y) << "the box opens above its title";
    }
    // A press on the title with a drag out of the box and back onto an entry
    // chooses that entry when the button goes up there.
    const GRECT third = rect(menu_->entry(1, 2));
    const std::string away = at(box.g_x + box.g_w + 40, t.g_y + t.g_h / 2);
    o = run(title + "press\n" + away + at(third.g_x + 4, third.g_y + third.g_h / 2) + "release\n");
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.entry, menu_->entry(1, 2));
    if (c.covers) {
      // Pressed where the box then lies, dragged within it: the release
      // chooses nothing, and the box waits for a press.
      o = run(title + "press\n" + at(third.g_x + 4, third.g_y + third.g_h / 2) + "release\n" +
              key(SC_ESC));
      EXPECT_EQ(o.result, 0);
      // The entries over the title answer the pointer, not the title.
      o = run(title + "press\nrelease\n" + at(t.g_x + 2, t.g_y + t.g_h / 2) + "press\nrelease\n");
      EXPECT_EQ(o.result, 1);
      EXPECT_EQ(o.entry, mt_objc_find(tree, menu_->box(1), 1, static_cast<short>(t.g_x + 2),
                                      static_cast<short>(t.g_y + t.g_h / 2), aes_global));
    }
    for (short i = 0; i < static_cast<short>(menu_->size()); ++i)
      ASSERT_FALSE(tree[i].ob_state & OS_SELECTED) << "object " << i << " left selected";
  }
}

// A highlight that the pointer made goes when the pointer leaves the box for
// its title; one made with the keys stays there.
TEST_F(WmenuTest, TheTitleKeepsOnlyAHighlightMadeWithTheKeys) {
  make(main_menu());
  attach(open_window(kWork));
  const GRECT file = rect(menu_->title(FILE_));
  const std::string on_file = at_title(FILE_);
  const std::string on_file2 = at(file.g_x + 2, file.g_y + 2);
  Outcome o = run(on_file + "press\nrelease\n" + at_entry(FILE_, F_OPEN) + on_file2 + key(SC_RETURN) +
                  key(SC_ESC));
  EXPECT_EQ(o.result, 0) << "Return chose what the pointer had left";
  o = run(on_file + key('F', K_ALT) + key(SC_DOWN) + on_file2 + key(SC_RETURN));
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.entry, menu_->entry(FILE_, F_OPEN));
}

// ------------------------------------------------------------ the 64-member limit

TEST_F(WmenuTest, TheSixtyFifthEntryIsForTheMouseOnly) {
  std::vector<EntryDef> entries;
  for (int i = 1; i <= 70; ++i) entries.push_back({"  e" + std::to_string(i) + "  "});
  entries[63].text = "  e64   A";
  entries[64].text = "  e65   B";
  make({{" Long ", 0, entries}}, 20);
  attach(open_window(GRECT{20, 40, 900, 600}));
  const short e64 = menu_->entry(0, 63), e65 = menu_->entry(0, 64);
  EXPECT_EQ(press_key(0, scan_of_char('A')).entry, e64);
  EXPECT_EQ(press_key(0, scan_of_char('B')).result, -1);
  EXPECT_EQ(run(key('L', K_ALT) + key(SC_UP) + key(SC_RETURN)).entry, e64);
  EXPECT_EQ(run(key('L', K_ALT) + key(SC_HOME, K_LSHIFT) + key(SC_RETURN)).entry, e64);
  EXPECT_EQ(run(key('L', K_ALT) + repeat(key(SC_DOWN), 64) + key(SC_RETURN)).entry,
            menu_->entry(0, 0));
  const Outcome o = run(at_title(0) + "press\nrelease\n" + at_entry(0, 64) + "press\nrelease\n");
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.entry, e65);
}

// ------------------------------------------------------------ pictures

// Opens the box of REVAZI.RSC's window menu that holds the game commands by
// its title's letter, highlights the second entry, takes a screenshot inside
// the menu and checks the picture and the screen after.
void WmenuTest::resource_menu(const std::string &png) {
  OBJECT *orig = nullptr;
  ASSERT_NE(mt_rsrc_gaddr(R_TREE, TREE_MENU, &orig, aes_global), 0);
  ASSERT_NE(orig, nullptr);
  int n = 1;
  while (!(orig[n - 1].ob_flags & OF_LASTOB)) ++n;
  const std::vector<OBJECT> before(orig, orig + n);
  wm = wmenu_create(-1, orig);
  ASSERT_NE(wm, nullptr);
  EXPECT_EQ(std::memcmp(before.data(), orig, sizeof(OBJECT) * n), 0);
  tree = wmenu_tree(wm);
  // The title whose box holds the game commands.
  const short active = tree[tree[0].ob_head].ob_head, screen = tree[0].ob_tail;
  short title = tree[active].ob_head, box = tree[screen].ob_head;
  while (title != active && tree[box].ob_head != MENU_TELEPORT) {
    title = tree[title].ob_next;
    box = tree[box].ob_next;
  }
  ASSERT_NE(title, active);
  const char *s = tree[title].ob_spec.free_string;
  while (*s == ' ') ++s;

  const GRECT work{static_cast<short>(gl_desk.g_x + 20), static_cast<short>(gl_desk.g_y + 40),
                   static_cast<short>(std::min(gl_desk.g_w - 60, 700)),
                   static_cast<short>(gl_desk.g_h - 80)};
  attach(open_window(work));
  const std::vector<uint8_t> screen_before = screen_copy();
  const Outcome o = run(key(*s, K_ALT) + key(SC_DOWN) + "screenshot " + png + "\n" + key(SC_ESC));
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(differences(screen_before, screen_copy()), 0);
  EXPECT_EQ(drain_messages(), 0);

  // In the picture: the title and the second entry inverted, the first not.
  const Pixels px = read_png(png);
  ASSERT_EQ(px.w, host::framebuffer().width);
  const uint32_t white = host::pen_rgb(G_WHITE), black = host::pen_rgb(G_BLACK);
  const GRECT tr = rect(title), first = rect(MENU_TELEPORT), second = rect(MENU_SCREWDRIVER);
  EXPECT_EQ(px.at(tr.g_x + 1, tr.g_y + 1), black);
  EXPECT_EQ(px.at(first.g_x + 1, first.g_y + 1), white);
  EXPECT_EQ(px.at(second.g_x + 1, second.g_y + 1), black);
  EXPECT_EQ(px.at(second.g_x + second.g_w - 1, second.g_y + second.g_h - 1), black);
  // And the highlighted entry is what Return chooses.
  const Outcome chosen = run(key(*s, K_ALT) + key(SC_DOWN) + key(SC_RETURN));
  EXPECT_EQ(chosen.entry, MENU_SCREWDRIVER);
  EXPECT_EQ(chosen.title, title);
  // With the game commands disabled the first choice is past the separator.
  for (short e = MENU_TELEPORT; e <= MENU_LASTSTAND; ++e) tree[e].ob_state |= OS_DISABLED;
  EXPECT_EQ(run(key(*s, K_ALT) + key(SC_RETURN)).entry, MENU_GRID);
  EXPECT_EQ(std::memcmp(before.data(), orig, sizeof(OBJECT) * n), 0);
}

TEST_F(WmenuTest, ResourceMenuAt1024x768x8) {
  resource_menu(shot("rsc_1024x768x8.png"));
}

class WmenuMono : public WmenuTest {
  void screen(int *w, int *h, int *planes) override { *w = 640, *h = 400, *planes = 1; }
};

TEST_F(WmenuMono, ResourceMenuAt640x400x1) {
  resource_menu(shot("rsc_640x400x1.png"));
}

TEST_F(WmenuMono, OwnMenuAt640x400x1) {
  make(main_menu());
  attach(open_window(GRECT{40, 60, 560, 300}));
  const std::string png = shot("own_640x400x1.png");
  EXPECT_EQ(run(key('F', K_ALT) + key(SC_DOWN) + key(SC_DOWN) + "screenshot " + png + "\n" +
                key(SC_RETURN)).entry,
            menu_->entry(FILE_, F_SAVE));
  const Pixels px = read_png(png);
  const GRECT save = rect(menu_->entry(FILE_, F_SAVE)), open = rect(menu_->entry(FILE_, F_OPEN));
  EXPECT_EQ(px.at(save.g_x + 1, save.g_y + 1), host::pen_rgb(G_BLACK));
  EXPECT_EQ(px.at(open.g_x + 1, open.g_y + 1), host::pen_rgb(G_WHITE));
}

TEST_F(WmenuTest, OwnMenuAt1024x768x8) {
  make(main_menu());
  attach(open_window(kWork));
  const std::string png = shot("own_1024x768x8.png");
  EXPECT_EQ(run(at_title(EDIT) + "press\nrelease\n" + at_entry(EDIT, E_COPY) + "screenshot " + png +
                "\n" + "press\nrelease\n").entry,
            menu_->entry(EDIT, E_COPY));
  const Pixels px = read_png(png);
  const GRECT copy = rect(menu_->entry(EDIT, E_COPY)), cut = rect(menu_->entry(EDIT, E_CUT));
  EXPECT_EQ(px.at(copy.g_x + 1, copy.g_y + 1), host::pen_rgb(G_BLACK));
  EXPECT_EQ(px.at(cut.g_x + 1, cut.g_y + 1), host::pen_rgb(G_WHITE));
}

// ------------------------------------------------------------ the SDL window

class WmenuWindow : public WmenuTest {
  bool windowed() override { return true; }
};

// Real X input through SDL: xdotool presses Alternate+E, Down and Return,
// then clicks File and Open; the X screen is photographed while each menu is
// open.
TEST_F(WmenuWindow, RealKeysAndMouse) {
  make(main_menu());
  attach(open_window(kWork));
  const GRECT file = rect(menu_->title(FILE_));
  const std::string key_png = shot("window_key.png"), mouse_png = shot("window_mouse.png");
  const std::string done = dir_ + "/done";
  std::remove(key_png.c_str());
  std::remove(mouse_png.c_str());
  const std::string open_point = at_entry(FILE_, F_OPEN).substr(5);  // "X Y\n"
  const std::string helper = dir_ + "/helper.sh";
  std::ofstream(helper)
      << "wid=\n"
         "for i in $(seq 1 100); do wid=$(xdotool search --pid " << getpid() << " | head -1);"
         " [ -n \"$wid\" ] && break; sleep 0.1; done\n"
         "xdotool windowmove $wid 0 0; xdotool windowfocus --sync $wid; sleep 0.5\n"
         "xdotool mousemove --window $wid 1000 700; sleep 0.3\n"
         "xdotool key alt+e; sleep 0.4; xdotool key Down; sleep 0.6\n"
         "import -window root " << key_png << "\n"
         "xdotool key Return; sleep 0.4\n"
         "xdotool mousemove --window $wid " << file.g_x + 10 << " " << file.g_y + 5 << " click 1; sleep 0.4\n"
         "xdotool mousemove --window $wid " << open_point.substr(0, open_point.size() - 1) << "; sleep 0.6\n"
         "import -window root " << mouse_png << "\n"
         "xdotool click 1; sleep 0.2\n"
         "touch " << done << "\n";
  ASSERT_EQ(std::system(("bash " + helper + " >/dev/null 2>&1 &").c_str()), 0);

  const Outcome by_key = next_input();
  EXPECT_EQ(by_key.result, 1);
  EXPECT_EQ(by_key.title, menu_->title(EDIT));
  EXPECT_EQ(by_key.entry, menu_->entry(EDIT, E_CUT));
  const Outcome by_mouse = next_input();
  EXPECT_EQ(by_mouse.result, 1);
  EXPECT_EQ(by_mouse.title, menu_->title(FILE_));
  EXPECT_EQ(by_mouse.entry, menu_->entry(FILE_, F_OPEN));
  for (int i = 0; i < 100 && !std::filesystem::exists(done); ++i) mt_evnt_timer(100, aes_global);
  ASSERT_TRUE(std::filesystem::exists(done));

  // The X screen shows the window at its top left corner, the menu open.
  const uint32_t black = host::pen_rgb(G_BLACK), white = host::pen_rgb(G_WHITE);
  const GRECT cut_at = rect(menu_->entry(EDIT, E_CUT));  // where the box was open
  const Pixels keys = read_png(key_png);
  ASSERT_GT(keys.w, 0);
  EXPECT_EQ(keys.at(cut_at.g_x + 1, cut_at.g_y + 1), black) << "Cut highlighted";
  EXPECT_EQ(keys.at(cut_at.g_x + 1, cut_at.g_y - 2), white) << "Undo not";
  const GRECT open_at = rect(menu_->entry(FILE_, F_OPEN));
  const Pixels mouse = read_png(mouse_png);
  ASSERT_GT(mouse.w, 0);
  EXPECT_EQ(mouse.at(open_at.g_x + 1, open_at.g_y + 1), black) << "Open highlighted";
  EXPECT_EQ(mouse.at(open_at.g_x + 1, open_at.g_y - 2), white) << "New not";
}

// The game's case in the real window: the window low on the screen, a click
// on a title opens its box above it, and only Escape closes it, nothing
// chosen.
TEST_F(WmenuWindow, AClickOnATitleLowOnTheScreen) {
  const short bottom = static_cast<short>(gl_desk.g_y + gl_desk.g_h);
  make({{" Ab ", 0, {{"  One"}}}, {" Play ", 0, {{"  Teleport  T"}, {"  Wait      5"}, {"  Last stand L"}}}});
  attach(open_window(GRECT{100, static_cast<short>(bottom - 40), 400, 38}));
  const GRECT title = rect(menu_->title(1));
  const std::string png = shot("window_low.png");
  const std::string done = dir_ + "/done";
  std::remove(png.c_str());
  const std::string helper = dir_ + "/helper.sh";
  std::ofstream(helper)
      << "wid=\n"
         "for i in $(seq 1 100); do wid=$(xdotool search --pid " << getpid() << " | head -1);"
         " [ -n \"$wid\" ] && break; sleep 0.1; done\n"
         "xdotool windowmove $wid 0 0; xdotool windowfocus --sync $wid; sleep 0.5\n"
         "xdotool mousemove --window $wid " << title.g_x + 10 << " " << title.g_y + 5 << "; sleep 0.3\n"
         "xdotool click 1; sleep 0.6\n"
         "import -window root " << png << "\n"
         "xdotool key Escape; sleep 0.2\n"
         "touch " << done << "\n";
  ASSERT_EQ(std::system(("bash " + helper + " >/dev/null 2>&1 &").c_str()), 0);

  const Outcome o = next_input();
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.entry, -1);
  for (int i = 0; i < 100 && !std::filesystem::exists(done); ++i) mt_evnt_timer(100, aes_global);
  ASSERT_TRUE(std::filesystem::exists(done));
  const Pixels px = read_png(png);
  ASSERT_GT(px.w, 0);
  const uint32_t black = host::pen_rgb(G_BLACK), white = host::pen_rgb(G_WHITE);
  const GRECT box = rect(menu_->box(1)), wait = rect(menu_->entry(1, 1));
  EXPECT_LT(box.g_y + box.g_h, title.g_y) << "the box above its title";
  EXPECT_EQ(px.at(title.g_x + 1, title.g_y + 1), black) << "the title shows, inverted";
  EXPECT_EQ(px.at(wait.g_x + 1, wait.g_y + 1), white) << "no entry highlighted";
}

}  // namespace
