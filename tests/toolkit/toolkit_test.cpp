// The toolkit on the headless hosted machine, with the virtual clock and the
// REVAZI.RSC of the build: what the program relies on when it opens the about
// dialog, asks with an alert, prepares its menus, hides the pointer and puts
// back the screen under a drop-down box.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/aes/aes.h"
#include "host/machine/host.h"
#include "host/machine/lower.h"
#include "platform/aesfix.h"
#include "platform/gem.h"
#include "app/rsc.h"
#include "platform/toolkit.h"

namespace fs = std::filesystem;

// Every "?AGI" question, whoever asks it: the kind filter asks it on an old
// AES each time a toolkit window is created.
int agi_questions = 0;
extern "C" short __real_mt_appl_find(const char *name, short *global);
extern "C" short __wrap_mt_appl_find(const char *name, short *global) {
  if (name && std::strcmp(name, "?AGI") == 0) ++agi_questions;
  return __real_mt_appl_find(name, global);
}

// Rectangles compare field by field (found by gtest through GRECT's namespace).
static bool operator==(const GRECT &a, const GRECT &b) {
  return a.g_x == b.g_x && a.g_y == b.g_y && a.g_w == b.g_w && a.g_h == b.g_h;
}

namespace {

// The toolkit's alert with texts that stay the test's: the binding, as
// CF-Lib declares it, takes them as char *.
short walert(short def, short undo, const char *text, const char *title) {
  std::string t(text ? text : ""), w(title ? title : "");
  return do_walert(def, undo, text ? t.data() : nullptr, title ? w.data() : nullptr);
}

struct Screen {
  int w, h, planes;
};

std::string screen_name(const Screen &s) {
  return std::to_string(s.w) + "x" + std::to_string(s.h) + "x" + std::to_string(s.planes);
}

// ---------------------------------------------------------------- input

void push(const host::RawEvent &e) { ASSERT_TRUE(host::push_event(e)); }

void push_key(uint16_t key) {
  host::RawEvent e{host::EventKind::Key};
  e.key = key;
  push(e);
}

void push_move(int x, int y) {
  host::RawEvent e{host::EventKind::Move};
  e.x = int16_t(x);
  e.y = int16_t(y);
  push(e);
}

void push_button(int x, int y, bool down) {
  host::RawEvent e{host::EventKind::Button};
  e.x = int16_t(x);
  e.y = int16_t(y);
  e.down = down;
  push(e);
}

void push_click(int x, int y) {
  push_move(x, y);
  push_button(x, y, true);
  push_button(x, y, false);
}

void push_message(short m0, short handle, short a = 0, short b = 0, short c = 0, short d = 0) {
  host::RawEvent e{host::EventKind::Message};
  short msg[8] = {m0, 0, 0, handle, a, b, c, d};
  for (int i = 0; i < 8; ++i) e.msg[i] = msg[i];
  push(e);
}

GRECT rect_of(OBJECT *tree, short obj) {
  GRECT r{0, 0, tree[obj].ob_width, tree[obj].ob_height};
  mt_objc_offset(tree, obj, &r.g_x, &r.g_y, aes_global);
  return r;
}

short top_window() {
  short top = -1, a, b, c;
  mt_wind_get(0, WF_TOP, &top, &a, &b, &c, aes_global);
  return top;
}

GRECT window_rect(short handle, short field) {
  GRECT r{};
  mt_wind_get_grect(handle, field, &r, aes_global);
  return r;
}

// ---------------------------------------------------------------- a window of the test

// The window below the toolkit's: a grey pattern drawn on every WM_REDRAW.
short vdi = 0;
short test_win = -1;
std::vector<std::vector<short>> below_messages;  // what the modal callback received

void fill_pattern(const GRECT &area) {
  mt_wind_update(BEG_UPDATE, aes_global);
  GRECT r = window_rect(test_win, WF_FIRSTXYWH);
  while (r.g_w > 0 && r.g_h > 0) {
    GRECT c = area;
    if (rc_intersect(&r, &c)) {
      short pxy[4] = {c.g_x, c.g_y, short(c.g_x + c.g_w - 1), short(c.g_y + c.g_h - 1)};
      vs_clip(vdi, 1, pxy);
      vsf_interior(vdi, FIS_PATTERN);
      vsf_style(vdi, 4);
      vsf_color(vdi, G_BLACK);
      vr_recfl(vdi, pxy);
    }
    r = window_rect(test_win, WF_NEXTXYWH);
  }
  vs_clip(vdi, 0, nullptr);
  mt_wind_update(END_UPDATE, aes_global);
}

void handle_message(short msg[8]) {
  if (message_wdial(msg)) return;
  if (msg[0] == WM_REDRAW && msg[3] == test_win) fill_pattern({msg[4], msg[5], msg[6], msg[7]});
}

// The message of the window below after which the alert is answered with
// Return; 0: none.
short answer_after = 0;

void record_below(short msg[8]) {
  below_messages.emplace_back(msg, msg + 8);
  handle_message(msg);
  if (answer_after && msg[0] == answer_after && msg[3] == test_win) {
    answer_after = 0;
    push_key(0x1C0D);
  }
}

// Handles every message that is pending, without waiting for input.
std::vector<std::vector<short>> pump() {
  std::vector<std::vector<short>> seen;
  for (int i = 0; i < 200; ++i) {
    short msg[8] = {}, mx, my, mb, ks, key, clicks;
    short ev = mt_evnt_multi(MU_MESAG | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg,
                             0, &mx, &my, &mb, &ks, &key, &clicks, aes_global);
    if (!(ev & MU_MESAG)) break;
    seen.emplace_back(msg, msg + 8);
    handle_message(msg);
  }
  return seen;
}

// The next press of the left button, as the program's event loop gets it.
void wait_press(short *x, short *y) {
  short msg[8], mb, ks, key, clicks;
  short ev = 0;
  while (!(ev & MU_BUTTON))
    ev = mt_evnt_multi(MU_BUTTON | MU_MESAG, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, 0, x,
                       y, &mb, &ks, &key, &clicks, aes_global);
}

const char *kThreeButtons = "[2][Which one?][One|Two|Three]";

// ---------------------------------------------------------------- the fixture

int exits = 0;
short last_exit = -1;
short exit_answer = 1;
int count_exit(WDIALOG *, short obj) {
  ++exits;
  last_exit = obj;
  return exit_answer;
}

class Toolkit : public ::testing::Test {
 protected:
  std::string dir;

  void SetUp() override {
    char tmpl[] = "/tmp/toolkit_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    fs::copy_file(std::string(TOOLKIT_RSC_DIR) + "REVAZI.RSC", dir + "/REVAZI.RSC");
    exits = 0;
    last_exit = -1;
    exit_answer = 1;
    agi_questions = 0;
    below_messages.clear();
    answer_after = 0;
    test_win = -1;
  }

  void TearDown() override {
    exit_gem();
    fs::remove_all(dir);
  }

  void boot(Screen s = {1024, 768, 8}, uint16_t version = 0x0410, bool agi = true,
            bool single = false) {
    host::Config c;
    c.single = single;
    c.display = host::Display::Headless;
    c.width = s.w;
    c.height = s.h;
    c.planes = s.planes;
    c.aes_version = version;
    c.agi = agi;
    c.virtual_clock = true;
    c.appdir = dir + "/";
    host::boot_with(c);
    char rsc_name[] = "REVAZI.RSC";  // the binding takes a char *
    init_app(rsc_name);
    ASSERT_GE(gl_apid, 0);
    aesfix_userdefs(cf_alert_box);  // as the program does
    short work_in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, work_out[57];
    vdi = mt_graf_handle(nullptr, nullptr, nullptr, nullptr, aes_global);
    v_opnvwk(work_in, &vdi, work_out);
    ASSERT_GT(vdi, 0);
  }

  // A window with a name, a closer and a mover over most of the desktop.
  short open_test_window() {
    GRECT r{short(gl_desk.g_x + 16), short(gl_desk.g_y + 16), short(gl_desk.g_w - 32),
            short(gl_desk.g_h - 32)};
    test_win = mt_wind_create(NAME | CLOSER | MOVER, gl_desk.g_x, gl_desk.g_y, gl_desk.g_w,
                              gl_desk.g_h, aes_global);
    EXPECT_GT(test_win, 0);
    mt_wind_set_str(test_win, WF_NAME, " The window below ", aes_global);
    mt_wind_open_grect(test_win, &r, aes_global);
    pump();
    return test_win;
  }

  OBJECT *tree(int n) {
    OBJECT *t = nullptr;
    mt_rsrc_gaddr(R_TREE, short(n), &t, aes_global);
    EXPECT_NE(t, nullptr);
    return t;
  }

  const char *free_string(int n) {
    char **p = nullptr;
    if (!mt_rsrc_gaddr(R_FRSTR, short(n), &p, aes_global) || !p || !*p) return "";
    return *p;
  }

  WDIALOG *about(short kind = NAME | CLOSER | MOVER) {
    OBJECT *info = tree(TREE_INFO);
    fix_dial(info);
    return create_wdial_kind(info, nullptr, 0, nullptr, count_exit, kind);
  }

  std::string shot(const std::string &name) {
    fs::create_directories(TOOLKIT_SHOT_DIR);
    return std::string(TOOLKIT_SHOT_DIR) + name;
  }
};

// ---------------------------------------------------------------- registration

TEST_F(Toolkit, InitAppSetsTheRegistrationValues) {
  const Screen screens[] = {{640, 200, 1}, {640, 400, 1}, {1024, 768, 8}};
  for (const Screen &s : screens) {
    boot(s);
    EXPECT_EQ(gl_wchar, 8);
    EXPECT_EQ(gl_hchar, s.h >= 400 ? 16 : 8) << screen_name(s);
    EXPECT_EQ(gl_desk, window_rect(0, WF_WORKXYWH));
    EXPECT_GT(gl_desk.g_y, 0);  // below the menu strip
    EXPECT_EQ(std::string(gl_appdir), dir + "/");
    EXPECT_EQ(aes_global[0], 0x0410);
    ASSERT_NE(cf_alert_box, nullptr);
    EXPECT_NE(tree(TREE_INFO), nullptr);
    EXPECT_STRNE(free_string(FS_ALERT_TITLE), "");
    exit_gem();
    EXPECT_LT(gl_apid, 0);
  }
}

// A child process that starts with the resource file of a test case: a
// missing or damaged file ends with the alert (answered by the script) and
// status -1.
TEST_F(Toolkit, UnloadableResourceEndsWithTheAlertAndStatusMinusOne) {
  std::string good;
  {
    std::ifstream in(dir + "/REVAZI.RSC", std::ios::binary);
    good.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(good.size(), 64u);
  struct Case {
    const char *name;
    std::string content;  // empty: no file at all
    int status;
  };
  std::string garbage(300, '\xA5');
  std::string header_only = good.substr(0, 36);
  std::string truncated = good.substr(0, good.size() / 2);
  std::string bad_offsets = good;
  for (int i = 4; i < 36; ++i) bad_offsets[size_t(i)] = '\x7F';
  const Case cases[] = {
      {"missing", "", 255},          {"garbage", garbage, 255},
      {"header_only", header_only, 255}, {"truncated", truncated, 255},
      {"bad_offsets", bad_offsets, 255}, {"good", good, 0},
  };
  for (const Case &c : cases) {
    std::string sub = dir + "/" + c.name;
    fs::create_directories(sub);
    if (!c.content.empty()) std::ofstream(sub + "/REVAZI.RSC", std::ios::binary) << c.content;
    std::string png = sub + "/alert.png";
    std::ofstream(sub + "/script") << "screenshot " << png << "\nkey 0x1C\n";
    std::string cmd = "GEMHOST_DISPLAY=headless GEMHOST_CLOCK=virtual GEMHOST_SCREEN=640x400x1 "
                      "GEMHOST_APPDIR=" + sub + "/ GEMHOST_SCRIPT=" + sub + "/script " +
                      TOOLKIT_PROBE + " REVAZI.RSC </dev/null 2>" + sub + "/stderr";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.name;
    // Standard error says what is wrong and where the file was looked for.
    std::string err;
    {
      std::ifstream in(sub + "/stderr");
      err.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string where = sub + "/REVAZI.RSC";
    if (c.status == 0)
      EXPECT_EQ(err, "") << c.name;
    else if (c.content.empty())
      EXPECT_NE(err.find("REVAZI.RSC is missing: looked for " + where), std::string::npos) << err;
    else
      EXPECT_NE(err.find("REVAZI.RSC is not a loadable resource file: " + where), std::string::npos)
          << err;
    EXPECT_EQ(fs::exists(png), c.status != 0) << c.name;
    if (fs::exists(png)) fs::copy_file(png, shot(std::string("no_rsc_") + c.name + ".png"),
                                       fs::copy_options::overwrite_existing);
  }
}

// ---------------------------------------------------------------- windowed dialogs

TEST_F(Toolkit, DialogOpensCentredAndIsToppedWhenOpenedAgain) {
  boot();
  WDIALOG *d = about();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->win_name, "About Revazi");  // object 1 is the title line
  EXPECT_EQ(d->mode & WD_OPEN, 0);
  EXPECT_EQ(d->win_handle, -1);

  open_wdial(d, -1, -1);
  ASSERT_TRUE(d->mode & WD_OPEN);
  ASSERT_GT(d->win_handle, 0);
  GRECT outer = window_rect(d->win_handle, WF_CURRXYWH);
  EXPECT_EQ(outer.g_x, gl_desk.g_x + (gl_desk.g_w - outer.g_w) / 2);
  EXPECT_EQ(outer.g_y, gl_desk.g_y + (gl_desk.g_h - outer.g_h) / 2);
  GRECT work = window_rect(d->win_handle, WF_WORKXYWH);
  EXPECT_EQ(work, d->work);
  EXPECT_EQ(work.g_w, d->tree[ROOT].ob_width);
  EXPECT_EQ(work.g_h, d->tree[ROOT].ob_height);
  EXPECT_EQ(d->tree[ROOT].ob_x, work.g_x);
  EXPECT_EQ(d->tree[ROOT].ob_y, work.g_y);
  pump();

  short dialog_win = d->win_handle;
  short other = open_test_window();
  EXPECT_EQ(top_window(), other);
  open_wdial(d, -1, -1);
  EXPECT_EQ(top_window(), dialog_win);
  EXPECT_EQ(d->win_handle, dialog_win);
  EXPECT_EQ(window_rect(dialog_win, WF_CURRXYWH), outer);

  close_wdial(d);
  EXPECT_EQ(d->mode & WD_OPEN, 0);
  EXPECT_EQ(d->win_handle, -1);
  delete_wdial(d);
}

TEST_F(Toolkit, DialogWithoutTitleLineGetsAPlaceholderTitle) {
  boot();
  static char text[] = "Not a title";
  OBJECT t[2] = {};
  t[0] = {-1, 1, 1, G_BOX, OF_NONE, OS_NORMAL, {0x1100}, 0, 0, 200, 100};
  t[1] = {0, -1, -1, G_STRING, OF_LASTOB, OS_NORMAL, {0}, 8, 8, 88, 16};
  t[1].ob_spec.free_string = text;
  fix_dial(t);
  EXPECT_EQ(t[1].ob_type, G_STRING);
  WDIALOG *d = create_wdial_kind(t, nullptr, 0, nullptr, count_exit, NAME | MOVER);
  ASSERT_NE(d, nullptr);
  EXPECT_STRNE(d->win_name, text);
  EXPECT_STRNE(d->win_name, "");
  delete_wdial(d);
}

// The OK button of the about dialog: a click selects it, the callback runs,
// and its answer decides whether the dialog closes.
TEST_F(Toolkit, ExitButtonClosesTheDialogAndIsDeselected) {
  boot();
  WDIALOG *d = about();
  open_wdial(d, -1, -1);
  pump();
  const short ok = 6;
  ASSERT_TRUE(d->tree[ok].ob_flags & OF_EXIT);
  GRECT b = rect_of(d->tree, ok);
  short cx = short(b.g_x + b.g_w / 2), cy = short(b.g_y + b.g_h / 2), x, y;

  // Pressed on the button and released off it: nothing is chosen.
  push_move(cx, cy);
  push_button(cx, cy, true);
  push_move(cx, b.g_y + b.g_h + 4);
  push_button(cx, b.g_y + b.g_h + 4, false);
  wait_press(&x, &y);
  EXPECT_EQ(click_wdial(1, x, y, 0, 1), 1);
  EXPECT_EQ(exits, 0);
  EXPECT_FALSE(d->tree[ok].ob_state & OS_SELECTED);
  EXPECT_TRUE(d->mode & WD_OPEN);

  // The callback keeps the dialog open.
  exit_answer = 0;
  push_click(cx, cy);
  wait_press(&x, &y);
  EXPECT_EQ(click_wdial(1, x, y, 0, 1), 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(last_exit, ok);
  EXPECT_TRUE(d->mode & WD_OPEN);
  d->tree[ok].ob_state &= ~OS_SELECTED;

  // The callback closes it.
  exit_answer = 1;
  push_click(cx, cy);
  wait_press(&x, &y);
  EXPECT_EQ(click_wdial(1, x, y, 0, 1), 1);
  EXPECT_EQ(exits, 2);
  EXPECT_EQ(d->mode & WD_OPEN, 0);
  EXPECT_EQ(d->win_handle, -1);
  EXPECT_FALSE(d->tree[ok].ob_state & OS_SELECTED);

  // Not the dialog's any more: the click is for the program.
  EXPECT_EQ(click_wdial(1, cx, cy, 0, 1), 0);
  delete_wdial(d);
}

TEST_F(Toolkit, ReturnChoosesTheDefaultButtonOnlyWhenTheDialogIsOnTop) {
  boot();
  WDIALOG *d = about();
  open_wdial(d, -1, -1);
  pump();
  EXPECT_EQ(key_wdial(0x1071, 0), 0);  // 'q'
  EXPECT_EQ(exits, 0);

  open_test_window();
  EXPECT_EQ(key_wdial(0x1C0D, 0), 0);
  EXPECT_EQ(exits, 0);

  open_wdial(d, -1, -1);  // on top again
  EXPECT_EQ(key_wdial(0x1C0D, 0), 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(last_exit, 6);
  EXPECT_EQ(d->mode & WD_OPEN, 0);
  EXPECT_FALSE(d->tree[6].ob_state & OS_SELECTED);
  EXPECT_EQ(key_wdial(0x1C0D, 0), 0);  // closed: the key is the program's
  delete_wdial(d);
}

TEST_F(Toolkit, DialogWindowMessages) {
  boot();
  WDIALOG *d = about();
  open_wdial(d, -1, -1);
  pump();
  const short h = d->win_handle;
  GRECT work = d->work;
  host::Framebuffer &fb = host::framebuffer();
  auto pixel = [&](int x, int y) { return fb.pixels[size_t(y) * size_t(fb.width) + size_t(x)]; };
  // A pixel of the title's underline and one of the white inside.
  GRECT title = rect_of(d->tree, 1);
  int white_x = work.g_x + 4, white_y = work.g_y + 2;
  uint8_t before = pixel(white_x, white_y);

  // Paint over the work area; WM_REDRAW brings the dialog back.
  short pxy[4] = {work.g_x, work.g_y, short(work.g_x + work.g_w - 1),
                  short(work.g_y + work.g_h - 1)};
  vsf_interior(vdi, FIS_SOLID);
  vsf_color(vdi, G_BLACK);
  vr_recfl(vdi, pxy);
  ASSERT_NE(pixel(white_x, white_y), before);
  short redraw[8] = {WM_REDRAW, 0, 0, h, work.g_x, work.g_y, work.g_w, work.g_h};
  EXPECT_EQ(message_wdial(redraw), 1);
  EXPECT_EQ(pixel(white_x, white_y), before);
  bool underline = false;
  for (int y = title.g_y; y < title.g_y + title.g_h; ++y)
    underline |= pixel(title.g_x + title.g_w / 2, y) != before;
  EXPECT_TRUE(underline);

  short moved[8] = {WM_MOVED, 0, 0, h, short(gl_desk.g_x + 10), short(gl_desk.g_y + 20),
                    window_rect(h, WF_CURRXYWH).g_w, window_rect(h, WF_CURRXYWH).g_h};
  EXPECT_EQ(message_wdial(moved), 1);
  GRECT now = window_rect(h, WF_CURRXYWH);
  EXPECT_EQ(now.g_x, gl_desk.g_x + 10);
  EXPECT_EQ(now.g_y, gl_desk.g_y + 20);
  EXPECT_EQ(d->work, window_rect(h, WF_WORKXYWH));
  EXPECT_EQ(d->tree[ROOT].ob_x, d->work.g_x);
  EXPECT_EQ(d->tree[ROOT].ob_y, d->work.g_y);

  short other[8] = {WM_CLOSED, 0, 0, short(h + 1), 0, 0, 0, 0};
  EXPECT_EQ(message_wdial(other), 0);
  short about_entry[8] = {MN_SELECTED, 0, 0, h, DESK_ABOUT, 0, 0, 0};
  EXPECT_EQ(message_wdial(about_entry), 0);  // not a window message

  short closed[8] = {WM_CLOSED, 0, 0, h, 0, 0, 0, 0};
  EXPECT_EQ(message_wdial(closed), 1);
  EXPECT_EQ(d->mode & WD_OPEN, 0);
  EXPECT_EQ(d->win_handle, -1);
  EXPECT_EQ(message_wdial(closed), 0);
  delete_wdial(d);
}

// After AC_CLOSE the program forgets the dialog's window itself; opening it
// again makes a new window.
TEST_F(Toolkit, DialogForgottenByTheProgramOpensAgain) {
  boot();
  WDIALOG *d = about();
  open_wdial(d, -1, -1);
  d->mode = 0;
  d->win_handle = -1;
  open_wdial(d, -1, -1);
  EXPECT_TRUE(d->mode & WD_OPEN);
  EXPECT_GT(d->win_handle, 0);
  EXPECT_EQ(top_window(), d->win_handle);
  delete_wdial(d);
  delete_wdial(nullptr);
  close_wdial(nullptr);
  open_wdial(nullptr, -1, -1);
}

// With every window handle taken, a dialog stays closed and an alert gives
// the answer that changes nothing, at once.
TEST_F(Toolkit, WithoutAWindowHandleNothingOpensAndNothingWaits) {
  boot();
  std::vector<short> taken;
  for (short h; (h = mt_wind_create(NAME, 0, 0, 200, 100, aes_global)) > 0;) taken.push_back(h);
  ASSERT_FALSE(taken.empty());
  WDIALOG *d = about();
  open_wdial(d, -1, -1);
  EXPECT_EQ(d->mode & WD_OPEN, 0);
  EXPECT_EQ(d->win_handle, -1);
  EXPECT_EQ(walert(1, 2, kThreeButtons, "Full"), 2);
  EXPECT_EQ(walert(3, 0, kThreeButtons, "Full"), 3);
  EXPECT_EQ(walert(0, 0, kThreeButtons, "Full"), 1);
  for (short h : taken) mt_wind_delete(h, aes_global);
  open_wdial(d, -1, -1);
  EXPECT_TRUE(d->mode & WD_OPEN);
  delete_wdial(d);
}

// ---------------------------------------------------------------- the desktop menu bar

TEST_F(Toolkit, DesktopMenuBarIsShownAndRemoved) {
  boot({640, 400, 1}, 0x0410, true, true);
  host::Framebuffer &fb = host::framebuffer();
  auto strip = [&] {
    return std::vector<uint8_t>(fb.pixels, fb.pixels + size_t(fb.width) * size_t(gl_desk.g_y));
  };
  delete_menu();  // none shown: nothing happens
  EXPECT_FALSE(host::aes::menu_installed());
  std::vector<uint8_t> before = strip();
  create_menu(tree(TREE_DESKMENU));
  EXPECT_TRUE(host::aes::menu_installed());
  EXPECT_NE(strip(), before);
  std::string png = shot("desk_menu_640x400x1.png");
  ASSERT_TRUE(host::screenshot(png));
  delete_menu();
  EXPECT_FALSE(host::aes::menu_installed());
  delete_menu();
  create_menu(nullptr);
  EXPECT_FALSE(host::aes::menu_installed());
}

// ---------------------------------------------------------------- the kind filter

TEST_F(Toolkit, DialogWindowsPassThroughTheKindFilter) {
  struct Case {
    uint16_t version;
    bool agi;
    short kind, shown;
    int questions;  // "?AGI" asked by the filter per window
  };
  const Case cases[] = {
      {0x0410, true, 0x400B, 0x400B, 0},
      {0x0410, false, 0x400B, 0x400B, 0},
      {0x0340, true, 0x400B, 0x400B, 1},
      {0x0340, false, 0x400B, 0x000B, 1},
      {0x0340, false, short(0xF00B), 0x000B, 1},
      {0x03FF, false, 0x1FFF, 0x0FFF, 1},
  };
  for (const Case &c : cases) {
    boot({1024, 768, 8}, c.version, c.agi);
    agi_questions = 0;
    WDIALOG *d = about(c.kind);
    open_wdial(d, -1, -1);
    ASSERT_GT(d->win_handle, 0);
    short kind = 0, a, b, e;
    mt_wind_get(d->win_handle, WF_KIND, &kind, &a, &b, &e, aes_global);
    EXPECT_EQ(kind, c.shown) << std::hex << c.version << " " << c.kind;
    EXPECT_EQ(agi_questions, c.questions);

    // The alert's window goes the same way.
    agi_questions = 0;
    push_key(0x1C0D);
    EXPECT_EQ(walert(1, 1, "[1][Through the filter][OK]", "Test"), 1);
    EXPECT_EQ(agi_questions, c.questions);
    delete_wdial(d);
    exit_gem();
  }
}

// ---------------------------------------------------------------- alerts


TEST_F(Toolkit, AlertKeysAnswerTheDefaultAndTheUndoButton) {
  boot();
  struct Case {
    short def, undo;
    std::vector<uint16_t> keys;
    short answer;
  };
  const Case cases[] = {
      {1, 2, {0x1C0D}, 1},            // Return
      {2, 1, {0x720D}, 2},            // keypad Enter
      {1, 2, {0x6100}, 2},            // Undo
      {1, 3, {0x011B}, 3},            // Esc
      {0, 2, {0x1C0D, 0x011B}, 2},    // no default: Return does nothing
      {3, 0, {0x011B, 0x6100, 0x1C0D}, 3},  // no Undo button: Esc and Undo do nothing
      {1, 2, {0x1E61, 0x3920, 0x720D}, 1},  // other keys do nothing
      {7, 2, {0x1C0D, 0x6100}, 2},    // a default beyond the buttons is none
  };
  for (const Case &c : cases) {
    for (uint16_t k : c.keys) push_key(k);
    EXPECT_EQ(walert(c.def, c.undo, kThreeButtons, "Keys"), c.answer) << c.def << " " << c.undo;
    EXPECT_FALSE(host::event_pending());
    pump();
  }
}

// The alert's layout from a first showing; the same alert opens at the same place.
GRECT alert_button(int n) { return rect_of(cf_alert_box, short(7 + n - 1)); }

TEST_F(Toolkit, AlertButtonsAnswerTheMouse) {
  boot();
  push_key(0x1C0D);
  ASSERT_EQ(walert(1, 1, kThreeButtons, "Mouse"), 1);
  GRECT b1 = alert_button(1), b2 = alert_button(2), b3 = alert_button(3);
  for (const GRECT &b : {b1, b2, b3}) {
    EXPECT_GT(b.g_w, 0);
    EXPECT_GT(b.g_x, gl_desk.g_x);
  }
  EXPECT_STREQ(cf_alert_box[8].ob_spec.free_string, "Two");

  push_click(b3.g_x + b3.g_w / 2, b3.g_y + b3.g_h / 2);
  EXPECT_EQ(walert(1, 1, kThreeButtons, "Mouse"), 3);

  // Pressed on One, released beside it; then a click on Two.
  push_move(b1.g_x + 2, b1.g_y + 2);
  push_button(b1.g_x + 2, b1.g_y + 2, true);
  push_move(b1.g_x + 2, b1.g_y - 6);
  push_button(b1.g_x + 2, b1.g_y - 6, false);
  // A click on the alert outside the buttons does nothing.
  push_click(b1.g_x + 2, b1.g_y - 6);
  push_click(b2.g_x + 1, b2.g_y + b2.g_h - 1);
  EXPECT_EQ(walert(1, 1, kThreeButtons, "Mouse"), 2);
  for (int i = 7; i < 10; ++i) EXPECT_FALSE(cf_alert_box[i].ob_state & OS_SELECTED);
}

// What the window code needs while an alert waits: the redraws, sizes and
// moves of its own windows, nothing else.
TEST_F(Toolkit, ModalCallbackReceivesTheMessagesOfTheWindowBelow) {
  boot();
  short w = open_test_window();
  set_mdial_wincb(record_below);
  push_message(WM_REDRAW, w, 40, 50, 60, 70);
  push_message(WM_TOPPED, w);
  push_message(WM_SIZED, w, 10, 30, 400, 300);
  push_message(WM_CLOSED, w);
  push_message(WM_FULLED, w);
  push_message(WM_MOVED, w, 20, 40, 400, 300);
  push_message(AC_CLOSE, 3);  // another accessory slot's: the program's own would end the alert
  answer_after = WM_MOVED;
  EXPECT_EQ(walert(1, 1, "[1][Below][OK]", "Callback"), 1);
  std::vector<short> kinds;
  for (auto &m : below_messages) {
    EXPECT_EQ(m[3], w);
    kinds.push_back(m[0]);
  }
  EXPECT_EQ(kinds, (std::vector<short>{WM_REDRAW, WM_SIZED, WM_MOVED}));
  EXPECT_EQ(below_messages[0][4], 40);
  EXPECT_EQ(below_messages[0][7], 70);

  // Dragging the alert by its name bar uncovers the window below, which the
  // callback is asked to redraw.
  below_messages.clear();
  GRECT root = rect_of(cf_alert_box, ROOT);
  int bar_y = root.g_y - gl_hchar / 2 - 2;
  int x = root.g_x + root.g_w / 2;
  push_move(x, bar_y);
  push_button(x, bar_y, true);
  push_move(x + 150, bar_y + 120);
  push_button(x + 150, bar_y + 120, false);
  answer_after = WM_REDRAW;
  EXPECT_EQ(walert(1, 1, "[1][Below][OK]", "Callback"), 1);
  bool redrawn = false;
  for (auto &m : below_messages) redrawn |= m[0] == WM_REDRAW && m[3] == w;
  EXPECT_TRUE(redrawn);
  GRECT moved = rect_of(cf_alert_box, ROOT);
  EXPECT_EQ(moved.g_x, root.g_x + 150);
  EXPECT_EQ(moved.g_y, root.g_y + 120);
  set_mdial_wincb(nullptr);
}

// AP_TERM while an alert waits: the alert gives its Undo answer and the
// program gets the message afterwards, to end as asked.
TEST_F(Toolkit, TerminationAnswersTheAlertAndReachesTheProgram) {
  boot();
  push_message(AP_TERM, 0);
  EXPECT_EQ(walert(1, 2, kThreeButtons, "Term"), 2);
  auto after = pump();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0][0], AP_TERM);
}

// AC_CLOSE for the program while an alert waits and the about dialog is
// open: the AES has taken every window, the alert's too, so the alert gives
// its Undo answer and the program gets the message to forget its windows;
// nothing of them is left, and deleting the dialog afterwards is safe.
TEST_F(Toolkit, AccessoryCloseAnswersTheAlertAndTakesEveryWindow) {
  boot();
  WDIALOG *d = about();
  ASSERT_NE(d, nullptr);
  open_wdial(d, -1, -1);
  const short dialog_window = d->win_handle;
  ASSERT_GT(dialog_window, 0);
  push_message(AC_CLOSE, -1);
  EXPECT_EQ(walert(1, 2, kThreeButtons, "Closed"), 2);
  auto after = pump();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back()[0], AC_CLOSE);
  short top = -1, x, y, w;
  mt_wind_get(0, WF_TOP, &top, &x, &y, &w, aes_global);
  EXPECT_EQ(top, 0) << "no window is left";
  GRECT r{};
  EXPECT_EQ(mt_wind_get_grect(dialog_window, WF_CURRXYWH, &r, aes_global), 0);
  // The program forgets the dialog's window, as it does on AC_CLOSE.
  d->mode = 0;
  d->win_handle = -1;
  delete_wdial(d);
  // An AC_CLOSE for another accessory slot takes nothing away.
  short h = mt_wind_create(NAME, 10, 40, 200, 100, aes_global);
  ASSERT_GT(h, 0);
  mt_wind_open(h, 10, 40, 200, 100, aes_global);
  push_message(AC_CLOSE, 3);
  after = pump();
  ASSERT_FALSE(after.empty());
  mt_wind_get(0, WF_TOP, &top, &x, &y, &w, aes_global);
  EXPECT_EQ(top, h);
}

// Alert texts come from a file: whatever they hold, the alert has at most 5
// lines of at most 40 characters and 1 to 3 buttons, and it can be answered.
TEST_F(Toolkit, HostileAlertTextsStayBounded) {
  boot();
  struct Case {
    std::string text;
    int icon, lines, buttons;
    const char *first_button;
  };
  const std::string long_line(300, 'W');
  const Case cases[] = {
      {"", 0, 0, 1, "OK"},
      {"no brackets at all", 0, 0, 1, "OK"},
      {"[1][One line][Fine]", 1, 1, 1, "Fine"},
      {"[3][a|b|c|d|e|f|g|h][A|B|C|D|E]", 3, 5, 3, "A"},
      {"[9][x][Y]", 0, 1, 1, "Y"},
      {"[12][x][Y]", 0, 1, 1, "Y"},
      {"[2][" + long_line + "][" + long_line + "]", 2, 1, 1, ""},
      {"[2][unterminated|text", 2, 2, 1, "OK"},
      {"[1][Lines only]", 1, 1, 1, "OK"},
      {"[1][x][]", 1, 1, 1, "OK"},
      {"[1][%s%n%d][%s]", 1, 1, 1, "%s"},
  };
  for (const Case &c : cases) {
    push_key(0x1C0D);
    EXPECT_EQ(walert(1, 1, c.text.c_str(), "Hostile"), 1) << c.text;
    int lines = 0, buttons = 0;
    for (int i = 2; i < 7; ++i) {
      if (cf_alert_box[i].ob_flags & OF_HIDETREE) continue;
      ++lines;
      EXPECT_LE(std::strlen(cf_alert_box[i].ob_spec.free_string), 40u);
    }
    for (int i = 7; i < 10; ++i) buttons += !(cf_alert_box[i].ob_flags & OF_HIDETREE);
    EXPECT_EQ(!(cf_alert_box[1].ob_flags & OF_HIDETREE), c.icon != 0) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(buttons, c.buttons) << c.text;
    if (c.first_button[0])
      EXPECT_STREQ(cf_alert_box[7].ob_spec.free_string, c.first_button) << c.text;
    else
      EXPECT_EQ(std::strlen(cf_alert_box[7].ob_spec.free_string), 20u);
    EXPECT_LE(cf_alert_box[ROOT].ob_width, gl_desk.g_w);
  }
  push_key(0x1C0D);
  EXPECT_EQ(walert(1, 1, nullptr, nullptr), 1);
}

// ---------------------------------------------------------------- trees

TEST_F(Toolkit, FixMenuTurnsDisabledDashEntriesIntoSeparators) {
  for (const Screen &s : {Screen{640, 400, 1}, Screen{1024, 768, 8}}) {
    boot(s);
    OBJECT *menu = tree(TREE_MENU);
    int n = 0;
    while (!(menu[n].ob_flags & OF_LASTOB)) ++n;
    std::vector<OBJECT> copy(menu, menu + n + 1);
    fix_menu(copy.data());
    int separators = 0;
    for (int i = 0; i <= n; ++i) {
      const OBJECT &was = menu[i];
      bool sep = (was.ob_type & 0xFF) == G_STRING && (was.ob_state & OS_DISABLED) &&
                 was.ob_spec.free_string[0] == '-';
      separators += sep;
      EXPECT_EQ((copy[size_t(i)].ob_type & 0xFF) == G_USERDEF, sep) << i;
      if (!sep) {
        EXPECT_EQ(copy[size_t(i)].ob_type, was.ob_type) << i;
      }
    }
    EXPECT_EQ(separators, 4);  // 8, 10, 17 and 20
    EXPECT_EQ(copy[MENU_SEP1].ob_type & 0xFF, G_USERDEF);

    // Drawn: a line across the middle of the entry, grey on colour screens,
    // dotted on two pens.
    copy[0].ob_x = 0;
    copy[0].ob_y = gl_desk.g_y;
    short box = copy[MENU_KEYS].ob_next;  // the last entry links back to its box
    GRECT br = rect_of(copy.data(), box);
    mt_objc_draw_grect(copy.data(), box, MAX_DEPTH, &br, aes_global);
    ASSERT_TRUE(host::screenshot(shot("separators_" + screen_name(s) + ".png")));
    GRECT sr = rect_of(copy.data(), MENU_SEP1);
    host::Framebuffer &fb = host::framebuffer();
    int y = sr.g_y + sr.g_h / 2;
    int set = 0, pens[256] = {};
    for (int x = sr.g_x + 4; x < sr.g_x + sr.g_w - 4; ++x) {
      int pen = fb.pixels[size_t(y) * size_t(fb.width) + size_t(x)];
      ++pens[pen];
      set += pen != G_WHITE;
    }
    int len = sr.g_w - 8;
    if (s.planes > 1) {
      EXPECT_EQ(pens[G_LWHITE], len) << screen_name(s);
    } else {
      EXPECT_GT(set, len / 3) << screen_name(s);
      EXPECT_LT(set, len * 2 / 3) << screen_name(s);
    }
    exit_gem();
  }
}

TEST_F(Toolkit, FixMenuLeavesOtherEntries) {
  boot();
  static char dash[] = "-----", plain[] = "  Plain ";
  OBJECT t[4] = {};
  t[0] = {-1, 1, 3, G_BOX, OF_NONE, OS_NORMAL, {0x1100}, 0, 0, 100, 48};
  t[1] = {2, -1, -1, G_STRING, OF_NONE, OS_NORMAL, {0}, 0, 0, 100, 16};  // enabled "-"
  t[2] = {3, -1, -1, G_STRING, OF_NONE, OS_DISABLED, {0}, 0, 16, 100, 16};  // disabled text
  t[3] = {0, -1, -1, G_BUTTON, OF_LASTOB, OS_DISABLED, {0}, 0, 32, 100, 16};  // a button
  t[1].ob_spec.free_string = dash;
  t[2].ob_spec.free_string = plain;
  t[3].ob_spec.free_string = dash;
  fix_menu(t);
  EXPECT_EQ(t[1].ob_type, G_STRING);
  EXPECT_EQ(t[2].ob_type, G_STRING);
  EXPECT_EQ(t[3].ob_type, G_BUTTON);
  fix_menu(nullptr);
  fix_dial(nullptr);
}

// ---------------------------------------------------------------- pointer and background

TEST_F(Toolkit, MouseHidingNests) {
  boot();
  EXPECT_FALSE(host::pointer_hidden());
  hide_mouse();
  hide_mouse();
  EXPECT_TRUE(host::pointer_hidden());
  show_mouse();
  EXPECT_TRUE(host::pointer_hidden());
  show_mouse();
  EXPECT_FALSE(host::pointer_hidden());
  show_mouse();  // one too many changes nothing
  EXPECT_FALSE(host::pointer_hidden());
  hide_mouse();
  EXPECT_TRUE(host::pointer_hidden());
  show_mouse();
  EXPECT_FALSE(host::pointer_hidden());
}

TEST_F(Toolkit, BackgroundIsSavedAndPutBack) {
  for (const Screen &s : {Screen{640, 400, 1}, Screen{1024, 768, 8}}) {
    boot(s);
    open_test_window();
    host::Framebuffer &fb = host::framebuffer();
    GRECT area{short(gl_desk.g_x + 37), short(gl_desk.g_y + 41), 101, 57};
    auto grab = [&] {
      std::vector<uint8_t> v;
      for (int y = area.g_y; y < area.g_y + area.g_h; ++y)
        for (int x = area.g_x; x < area.g_x + area.g_w; ++x)
          v.push_back(fb.pixels[size_t(y) * size_t(fb.width) + size_t(x)]);
      return v;
    };
    std::vector<uint8_t> before = grab();
    MFDB save{};
    ASSERT_EQ(save_background(&area, &save), 1);
    ASSERT_NE(save.fd_addr, nullptr);
    EXPECT_EQ(save.fd_w % 16, 0);
    EXPECT_GE(save.fd_w, area.g_w);
    EXPECT_EQ(save.fd_nplanes, s.planes);

    short pxy[4] = {area.g_x, area.g_y, short(area.g_x + area.g_w - 1),
                    short(area.g_y + area.g_h - 1)};
    vsf_interior(vdi, FIS_SOLID);
    vsf_color(vdi, G_BLACK);
    vr_recfl(vdi, pxy);
    ASSERT_NE(grab(), before);
    restore_background(&area, &save);
    EXPECT_EQ(grab(), before) << screen_name(s);
    EXPECT_EQ(save.fd_addr, nullptr);

    // Nothing saved: the window under the area is asked to redraw it.
    vr_recfl(vdi, pxy);
    MFDB none{};
    restore_background(&area, &none);
    bool asked = false;
    for (auto &m : pump()) {
      if (m[0] != WM_REDRAW || m[3] != test_win) continue;
      GRECT r{m[4], m[5], m[6], m[7]};
      asked = true;
      EXPECT_TRUE(rc_intersect(&area, &r));
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(grab(), before) << screen_name(s);
    exit_gem();
  }
}

// An area across the screen's right and bottom edges is saved and put back
// where it lies on the screen; a second area saved while one is held gets no
// raster, and its restore asks for a redraw instead, leaving the first one's
// pixels to its own restore.
TEST_F(Toolkit, BackgroundAtTheEdgesAndWhileOneIsHeld) {
  for (const Screen &s : {Screen{640, 400, 1}, Screen{1024, 768, 8}}) {
    boot(s);
    open_test_window();
    host::Framebuffer &fb = host::framebuffer();
    auto paint = [&](const GRECT &a, short pen) {
      short pxy[4] = {a.g_x, a.g_y, short(a.g_x + a.g_w - 1), short(a.g_y + a.g_h - 1)};
      vsf_interior(vdi, FIS_SOLID);
      vsf_color(vdi, pen);
      vr_recfl(vdi, pxy);
    };
    // A pattern of pens that no fill repeats, so every pixel put back counts.
    for (int y = 0; y < fb.height; ++y)
      for (int x = 0; x < fb.width; ++x) fb.pixels[size_t(y) * size_t(fb.width) + size_t(x)] = uint8_t((x * 7 + y * 3) % fb.pens);
    const std::vector<uint8_t> before(fb.pixels, fb.pixels + size_t(fb.width) * size_t(fb.height));
    auto screen = [&] { return std::vector<uint8_t>(fb.pixels, fb.pixels + before.size()); };

    GRECT edge{short(fb.width - 50), short(fb.height - 30), 90, 70};
    MFDB save{};
    ASSERT_EQ(save_background(&edge, &save), 1);
    GRECT inner{short(gl_desk.g_x + 37), short(gl_desk.g_y + 41), 40, 20};
    MFDB second{};
    EXPECT_EQ(save_background(&inner, &second), 0);
    EXPECT_EQ(second.fd_addr, nullptr);
    paint(GRECT{short(fb.width - 60), short(fb.height - 40), 60, 40}, G_BLACK);
    pump();
    restore_background(&inner, &second);  // asks for a redraw only
    restore_background(&edge, &save);
    EXPECT_EQ(save.fd_addr, nullptr);
    std::vector<uint8_t> after = screen();
    for (int y = fb.height - 30; y < fb.height; ++y)
      for (int x = fb.width - 50; x < fb.width; ++x)
        ASSERT_EQ(after[size_t(y) * size_t(fb.width) + size_t(x)], before[size_t(y) * size_t(fb.width) + size_t(x)])
            << screen_name(s) << " at " << x << ", " << y;
    bool asked = false;
    for (auto &m : pump()) asked = asked || (m[0] == WM_REDRAW && m[3] == test_win);
    EXPECT_TRUE(asked);
    // Once put back, the buffer serves the next area.
    EXPECT_EQ(save_background(&inner, &second), 1);
    restore_background(&inner, &second);
    exit_gem();
  }
}

// ---------------------------------------------------------------- pictures

// The about dialog and the alerts of free strings 6 to 10 over a window, on
// a monochrome and an 8-plane screen: PNG files to look at.
TEST_F(Toolkit, ScreenshotsOfTheDialogAndTheAlerts) {
  for (const Screen &s : {Screen{640, 400, 1}, Screen{1024, 768, 8}}) {
    boot(s);
    open_test_window();
    set_mdial_wincb(record_below);
    WDIALOG *d = about();
    open_wdial(d, -1, -1);
    pump();
    std::string about_png = shot("about_" + screen_name(s) + ".png");
    ASSERT_TRUE(host::screenshot(about_png));
    close_wdial(d);
    pump();
    for (int n = FS_ASK_NEW; n <= FS_NO_WINDOW; ++n) {
      std::string png = shot("alert" + std::to_string(n) + "_" + screen_name(s) + ".png");
      fs::remove(png);
      std::string script = dir + "/shot" + std::to_string(n);
      std::ofstream(script) << "screenshot " << png << "\nkey 0x1C\n";
      std::string error;
      ASSERT_TRUE(host::script_load(script, &error)) << error;
      EXPECT_EQ(walert(1, n == FS_ASK_NEW ? 2 : 1, free_string(n), free_string(0)), 1);
      EXPECT_TRUE(fs::exists(png)) << png;
      pump();
    }
    delete_wdial(d);
    set_mdial_wincb(nullptr);
    exit_gem();
  }
}

}  // namespace
