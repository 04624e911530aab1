// REVAZI.RSC as the program reads it: the trees and objects it addresses,
// the menu texts and their shortcut words, the about dialog's layout, the
// alerts and the format strings with exactly their arguments.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/machine/host.h"
#include "platform/gem.h"
#include "app/rsc.h"
#include "platform/toolkit.h"
#include "support.h"

namespace {

short g[AES_GLOBMAX];

class RevaziRsc : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Config c;
    c.display = host::Display::Headless;
    c.width = 640;
    c.height = 400;
    c.planes = 1;
    host::boot_with(c);
    ASSERT_EQ(mt_rsrc_load(REVAZI_RSC_PATH, g), 1);
    cw = host::font_width();
    ch = host::font_height();
  }
  void TearDown() override {
    mt_rsrc_free(g);
    host::shutdown();
  }
  static OBJECT *tree(int n) {
    OBJECT *t = nullptr;
    mt_rsrc_gaddr(R_TREE, static_cast<short>(n), &t, g);
    return t;
  }
  static std::string fstr(int n) {
    char **s = nullptr;
    mt_rsrc_gaddr(R_FRSTR, static_cast<short>(n), &s, g);
    return s && *s ? *s : "<missing>";
  }
  int cw = 0, ch = 0;
};

unsigned type_of(const OBJECT &o) { return o.ob_type & 0xFF; }

std::vector<int> children(const OBJECT *t, int parent) {
  std::vector<int> out;
  for (int c = t[parent].ob_head; c >= 0 && c != parent; c = t[c].ob_next) out.push_back(c);
  return out;
}

// The standard structure of a GEM menu tree; gives the titles and, for each,
// its drop-down box.
struct Menu {
  std::vector<int> titles, boxes;
};
Menu check_menu(const OBJECT *t) {
  Menu m;
  int bar = t[0].ob_head, screen = t[0].ob_tail;
  EXPECT_EQ(type_of(t[0]), G_IBOX);
  EXPECT_EQ(children(t, 0), (std::vector<int>{bar, screen}));
  EXPECT_EQ(type_of(t[bar]), G_BOX);
  int active = t[bar].ob_head;
  EXPECT_EQ(active, t[bar].ob_tail);
  EXPECT_EQ(type_of(t[active]), G_IBOX);
  EXPECT_EQ(type_of(t[screen]), G_IBOX);
  m.titles = children(t, active);
  m.boxes = children(t, screen);
  EXPECT_EQ(m.titles.size(), m.boxes.size());
  std::set<char> letters;
  int x = 0;
  for (int ti : m.titles) {
    EXPECT_EQ(type_of(t[ti]), G_TITLE);
    std::string text = t[ti].ob_spec.free_string;
    size_t first = text.find_first_not_of(' ');
    EXPECT_NE(first, std::string::npos);
    EXPECT_LE(text.size(), 10u) << "a short title";
    if (first != std::string::npos) {
      EXPECT_TRUE(letters.insert(static_cast<char>(std::toupper(text[first]))).second)
          << "titles begin with distinct letters: " << text;
    }
    EXPECT_EQ(t[ti].ob_x, x) << "titles stand side by side";
    x += t[ti].ob_width;
  }
  EXPECT_EQ(t[active].ob_width, x);
  for (int bi : m.boxes) {
    EXPECT_EQ(type_of(t[bi]), G_BOX);
    for (int e : children(t, bi)) {
      EXPECT_EQ(type_of(t[e]), G_STRING);
      EXPECT_EQ(t[e].ob_width, t[bi].ob_width) << "entries span their box";
    }
  }
  for (int i = 0;; ++i)
    if (t[i].ob_flags & OF_LASTOB) {
      EXPECT_EQ(t[children(t, m.boxes.back()).back()].ob_next, m.boxes.back());
      break;
    }
  return m;
}

// An entry's shortcut: the last word, one trailing blank allowed; empty when
// the text ends in two blanks.
std::string shortcut(const std::string &text) {
  size_t end = text.size();
  if (end && text[end - 1] == ' ') --end;
  if (!end || text[end - 1] == ' ') return "";
  size_t b = text.rfind(' ', end - 1);
  return text.substr(b + 1, end - b - 1);
}

TEST_F(RevaziRsc, DesktopMenu) {
  const OBJECT *t = tree(TREE_DESKMENU);
  ASSERT_NE(t, nullptr);
  Menu m = check_menu(t);
  ASSERT_GE(m.boxes.size(), 1u);
  std::vector<int> first = children(t, m.boxes[0]);
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0], DESK_ABOUT);
  std::string about = t[DESK_ABOUT].ob_spec.free_string;
  EXPECT_EQ(about.rfind("  About Revazi", 0), 0u) << about;
  EXPECT_FALSE(t[DESK_ABOUT].ob_state & OS_DISABLED);
  EXPECT_EQ(t[first[1]].ob_spec.free_string[0], '-');
  EXPECT_TRUE(t[first[1]].ob_state & OS_DISABLED);
}

TEST_F(RevaziRsc, WindowMenu) {
  const OBJECT *t = tree(TREE_MENU);
  ASSERT_NE(t, nullptr);
  Menu m = check_menu(t);
  ASSERT_EQ(m.titles.size(), 2u);
  EXPECT_EQ(children(t, m.boxes[0]), (std::vector<int>{7, 8, 9, 10, 11}));
  EXPECT_EQ(children(t, m.boxes[1]), (std::vector<int>{13, 14, 15, 16, 17, 18, 19, 20, 21}));
  struct Entry {
    int object;
    const char *label;  // the first word of the label
    const char *key;    // the shortcut word; "" for none, null for a separator
  };
  const Entry entries[] = {
      {MENU_ABOUT, "About", ""},       {8, nullptr, nullptr},
      {MENU_NEW, "New", "^N"},         {10, nullptr, nullptr},
      {MENU_QUIT, "Quit", "^Q"},       {MENU_TELEPORT, "Teleport", "T"},
      {MENU_SCREWDRIVER, "Vexon", "S"}, {MENU_WAIT, "Wait", "5"},
      {MENU_LASTSTAND, "Last", "L"},   {MENU_SEP1, nullptr, nullptr},
      {MENU_GRID, "Grid", "G"},        {MENU_ZOOM, "Zoom", "Z"},
      {MENU_SEP2, nullptr, nullptr},   {MENU_KEYS, "Keys", "HELP"},
  };
  for (const Entry &e : entries) {
    SCOPED_TRACE("object " + std::to_string(e.object));
    const OBJECT &o = t[e.object];
    ASSERT_EQ(type_of(o), G_STRING);
    std::string text = o.ob_spec.free_string;
    EXPECT_LE(static_cast<int>(text.size()) * cw, o.ob_width) << "fits its entry";
    if (!e.key) {
      EXPECT_EQ(text[0], '-');
      EXPECT_TRUE(o.ob_state & OS_DISABLED);
      continue;
    }
    EXPECT_FALSE(o.ob_state & OS_DISABLED);
    EXPECT_TRUE(o.ob_flags & OF_SELECTABLE);
    EXPECT_EQ(text.rfind(std::string("  ") + e.label, 0), 0u) << text;
    EXPECT_EQ(shortcut(text), e.key) << text;
    if (*e.key) {
      // label, at least two blanks, the shortcut, at most one blank
      size_t k = text.rfind(e.key);
      EXPECT_EQ(text.compare(k - 2, 2, "  "), 0) << text;
      EXPECT_LE(text.size() - k - std::strlen(e.key), 1u) << text;
    }
    EXPECT_LT(text.size(), 50u);
  }
  // The narrow-screen menu is written over entries 13 to 21 in place: 20
  // characters and the terminating zero.
  for (int i = MENU_TELEPORT; i <= MENU_KEYS; ++i)
    EXPECT_GE(std::strlen(t[i].ob_spec.free_string), 20u) << i;
  EXPECT_EQ(t[MENU_KEYS].ob_next, m.boxes[1]);
}

TEST_F(RevaziRsc, AboutDialog) {
  const OBJECT *t = tree(TREE_INFO);
  ASSERT_NE(t, nullptr);
  const OBJECT &root = t[0];
  const OBJECT &title = t[INFO_TITLE];
  EXPECT_TRUE(type_of(title) == G_STRING || type_of(title) == G_TEXT);
  EXPECT_EQ(title.ob_type >> 8, 17u) << "the toolkit's title line";
  EXPECT_STREQ(type_of(title) == G_TEXT ? title.ob_spec.tedinfo->te_ptext : title.ob_spec.free_string,
               "About Revazi");
  EXPECT_EQ(t[INFO_IMAGE].ob_y, 2 * ch);
  EXPECT_GE(t[INFO_IMAGE].ob_height, 4 * ch);
  bool exit_button = false;
  std::string words;
  for (int c : children(t, 0)) {
    const OBJECT &o = t[c];
    SCOPED_TRACE("object " + std::to_string(c));
    EXPECT_GE(o.ob_x, 0);
    EXPECT_LE(o.ob_x + o.ob_width, root.ob_width) << "inside the dialog";
    EXPECT_LE(o.ob_y + o.ob_height, root.ob_height) << "inside the dialog";
    if (c > INFO_IMAGE) {
      EXPECT_GE(o.ob_y, 6 * ch) << "below the image's room";
    }
    const char *text = nullptr;
    if (type_of(o) == G_TEXT) text = o.ob_spec.tedinfo->te_ptext;
    if (type_of(o) == G_STRING || type_of(o) == G_BUTTON) text = o.ob_spec.free_string;
    if (text) {
      EXPECT_LE(static_cast<int>(std::strlen(text)) * cw, o.ob_width) << text;
      words += std::string(text) + " ";
    }
    if (type_of(o) == G_BUTTON && (o.ob_flags & OF_EXIT)) exit_button = true;
  }
  EXPECT_TRUE(exit_button);
  EXPECT_NE(words.find("Revazi"), std::string::npos);
  EXPECT_NE(words.find("Zyrok"), std::string::npos);
}

// The conversions of a format: "d" for an int, "ld" for a signed 64-bit
// value; anything else, or a stray '%', is reported as such.
std::vector<std::string> conversions(const std::string &f) {
  std::vector<std::string> out;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (f.compare(i, 3, "%ld") == 0) out.push_back("ld"), i += 2;
    else if (f.compare(i, 2, "%d") == 0) out.push_back("d"), i += 1;
    else out.push_back("bad:" + f.substr(i, 3));
  }
  return out;
}

TEST_F(RevaziRsc, FormatStrings) {
  using V = std::vector<std::string>;
  const V want[] = {{}, {"d"}, {"ld", "ld", "d"}, {"ld", "ld"}, {"ld"}, {"d"}, {}, {}, {}, {}, {}};
  for (int n = 0; n <= FS_NO_WINDOW; ++n)
    EXPECT_EQ(conversions(fstr(n)), want[n]) << n << ": " << fstr(n);
  EXPECT_EQ(fstr(FS_NO_WINDOW + 1), "<missing>");
  EXPECT_LE(fstr(FS_TITLE).size(), 50u);
  EXPECT_EQ(fstr(FS_ALERT_TITLE), "Revazi");
}

struct Alert {
  int icon = -1;
  std::vector<std::string> lines, buttons;
};
// Parses "[icon][line|line][button|button]"; icon -1 when malformed.
Alert parse_alert(const std::string &s) {
  Alert a;
  auto part = [&](size_t &i, std::string *out) {
    if (i >= s.size() || s[i] != '[') return false;
    size_t e = s.find(']', i);
    if (e == std::string::npos) return false;
    *out = s.substr(i + 1, e - i - 1);
    i = e + 1;
    return true;
  };
  auto split = [](const std::string &t) {
    std::vector<std::string> v;
    size_t b = 0;
    for (size_t e; (e = t.find('|', b)) != std::string::npos; b = e + 1) v.push_back(t.substr(b, e - b));
    v.push_back(t.substr(b));
    return v;
  };
  size_t i = 0;
  std::string icon, lines, buttons;
  if (!part(i, &icon) || !part(i, &lines) || !part(i, &buttons) || i != s.size()) return a;
  if (icon.size() != 1 || icon[0] < '0' || icon[0] > '3') return a;
  a.icon = icon[0] - '0';
  a.lines = split(lines);
  a.buttons = split(buttons);
  return a;
}

TEST_F(RevaziRsc, Alerts) {
  const struct {
    int n;
    size_t buttons;
  } alerts[] = {{FS_ASK_NEW, 2}, {FS_KEYS, 1}, {FS_NO_INF, 1}, {FS_NO_VDI, 1}, {FS_NO_WINDOW, 1}};
  for (const auto &c : alerts) {
    SCOPED_TRACE("free string " + std::to_string(c.n));
    Alert a = parse_alert(fstr(c.n));
    ASSERT_GE(a.icon, 0) << fstr(c.n);
    EXPECT_GE(a.lines.size(), 1u);
    EXPECT_LE(a.lines.size(), 5u);
    for (const std::string &l : a.lines) {
      EXPECT_FALSE(l.empty());
      EXPECT_LE(l.size(), 30u) << l;
    }
    ASSERT_EQ(a.buttons.size(), c.buttons);
    for (const std::string &b : a.buttons) {
      EXPECT_FALSE(b.empty());
      EXPECT_LE(b.size(), 10u) << b;
    }
  }
  EXPECT_EQ(parse_alert(fstr(FS_ASK_NEW)).buttons[0], "New game");
  // The key list names every key the program answers.
  const std::string keys = fstr(FS_KEYS);
  for (const char *k : {"1-9", "keypad", "5: wait", "Arrows", "T teleport", "S screwdriver", "L last stand",
                        "G grid", "Z zoom", "^N new game", "^Q quit", "Help"})
    EXPECT_NE(keys.find(k), std::string::npos) << k;
}

}  // namespace

// ---------------------------------------------------------------- picture

namespace {

// Pixels of the screen in r that are not pen 0.
int inked(const GRECT &r) {
  const host::Framebuffer &fb = host::framebuffer();
  int n = 0;
  for (int y = r.g_y; y < r.g_y + r.g_h; ++y)
    for (int x = r.g_x; x < r.g_x + r.g_w; ++x) n += fb.pixels[y * fb.width + x] != 0;
  return n;
}

// The window menu with both boxes side by side and the about dialog, drawn
// by the AES and the toolkit as the program will show them.
TEST(RevaziRscPicture, MenusAndAboutDialog) {
  host::Config c;
  c.display = host::Display::Headless;
  c.width = 640;
  c.height = 400;
  c.planes = 4;
  c.appdir = std::filesystem::path(REVAZI_RSC_PATH).parent_path().string() + "/";
  host::boot_with(c);
  char rsc_name[] = "REVAZI.RSC";  // the binding takes a char *
  init_app(rsc_name);
  ASSERT_GE(gl_apid, 0);
  OBJECT *menu = nullptr, *info = nullptr;
  mt_rsrc_gaddr(R_TREE, TREE_MENU, &menu, g);
  mt_rsrc_gaddr(R_TREE, TREE_INFO, &info, g);
  ASSERT_TRUE(menu && info);
  fix_menu(menu);
  fix_dial(info);

  const GRECT screen{0, 0, 640, 400};
  short pxy[4] = {0, 0, 639, 399};
  vswr_mode(1, MD_REPLACE);
  vsf_interior(1, FIS_SOLID);
  vsf_color(1, G_WHITE);
  vr_recfl(1, pxy);
  mt_objc_draw_grect(menu, 1, MAX_DEPTH, &screen, g);  // the bar
  mt_objc_draw_grect(menu, 6, MAX_DEPTH, &screen, g);  // the first box
  menu[12].ob_x = static_cast<short>(menu[6].ob_x + menu[6].ob_width + 16);
  mt_objc_draw_grect(menu, 12, MAX_DEPTH, &screen, g);  // the second, beside it
  info[0].ob_x = 300;
  info[0].ob_y = 180;
  mt_objc_draw_grect(info, 0, MAX_DEPTH, &screen, g);

  std::filesystem::create_directories(RSRC_SHOT_DIR);
  ASSERT_TRUE(host::screenshot(std::string(RSRC_SHOT_DIR) + "revazi_rsc.png"));

  GRECT box1, box2, dialog;
  mt_objc_offset(menu, 6, &box1.g_x, &box1.g_y, g);
  box1.g_w = menu[6].ob_width;
  box1.g_h = menu[6].ob_height;
  mt_objc_offset(menu, 12, &box2.g_x, &box2.g_y, g);
  box2.g_w = menu[12].ob_width;
  box2.g_h = menu[12].ob_height;
  dialog = GRECT{300, 180, info[0].ob_width, info[0].ob_height};
  // Every entry shows its text, and nothing spills to the right of a box
  // beyond its frame and shadow.
  for (int bi : {6, 12}) {
    const GRECT &b = bi == 6 ? box1 : box2;
    for (int e : children(menu, bi)) {
      if (type_of(menu[e]) != G_STRING) continue;  // a separator
      EXPECT_GT(inked(GRECT{static_cast<short>(b.g_x + 8), static_cast<short>(b.g_y + menu[e].ob_y + 2),
                            static_cast<short>(b.g_w - 16), static_cast<short>(menu[e].ob_height - 4)}),
                20)
          << "entry " << e;
    }
    EXPECT_EQ(inked(GRECT{static_cast<short>(b.g_x + b.g_w + 4), b.g_y, 8, b.g_h}), 0);
  }
  // The title line, the text lines and the button are drawn.
  EXPECT_GT(inked(GRECT{dialog.g_x, dialog.g_y, dialog.g_w, static_cast<short>(2 * 16)}), 100);
  EXPECT_GT(inked(GRECT{dialog.g_x, static_cast<short>(dialog.g_y + 6 * 16), dialog.g_w,
                        static_cast<short>(dialog.g_h - 6 * 16)}),
            500);
  exit_gem();
  host::shutdown();
}

}  // namespace
