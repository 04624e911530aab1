// The GEMHOST_ variables: every bad value is refused with a message that
// names the variable; boot ends with status 2 on one; a window without a
// display says how to run headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/machine/lower.h"

namespace {

const char *const kVars[] = {"GEMHOST_DISPLAY", "GEMHOST_SCREEN", "GEMHOST_PIXEL", "GEMHOST_AES",
                             "GEMHOST_APPDIR",  "GEMHOST_CLOCK",  "GEMHOST_TIME",  "GEMHOST_SCRIPT",
                             "GEMHOST_SCALE", "GEMHOST_RECORD"};

class Env : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *v : kVars) unsetenv(v);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(Env, DefaultsWithoutVariables) {
  host::Config c;
  std::string error;
  ASSERT_TRUE(host::parse_config(&c, &error)) << error;
  EXPECT_EQ(c.display, host::Display::Window);
  EXPECT_EQ(c.width, 1024);
  EXPECT_EQ(c.height, 768);
  EXPECT_EQ(c.planes, 8);
  EXPECT_EQ(c.pix_w, 278);
  EXPECT_EQ(c.pix_h, 278);
  EXPECT_EQ(c.aes_version, 0x0410);
  EXPECT_FALSE(c.single);
  EXPECT_TRUE(c.agi);
  EXPECT_TRUE(c.iconify);
  EXPECT_FALSE(c.virtual_clock);
  EXPECT_EQ(c.start_time, 0);
  EXPECT_TRUE(c.script.empty());
  EXPECT_EQ(c.scale, 0);
  ASSERT_FALSE(c.appdir.empty());
  EXPECT_EQ(c.appdir.back(), '/');
}

TEST_F(Env, GoodValuesAreTaken) {
  setenv("GEMHOST_DISPLAY", "headless", 1);
  setenv("GEMHOST_SCREEN", "640x200x2", 1);
  setenv("GEMHOST_PIXEL", "278x556", 1);
  setenv("GEMHOST_AES", "version=0x0340,single,agi=no,iconify=0", 1);
  setenv("GEMHOST_APPDIR", "/tmp", 1);
  setenv("GEMHOST_CLOCK", "virtual", 1);
  setenv("GEMHOST_TIME", "1700000000", 1);
  setenv("GEMHOST_SCRIPT", "play.txt", 1);
  setenv("GEMHOST_SCALE", "3", 1);
  host::Config c;
  std::string error;
  ASSERT_TRUE(host::parse_config(&c, &error)) << error;
  EXPECT_EQ(c.display, host::Display::Headless);
  EXPECT_EQ(c.width, 640);
  EXPECT_EQ(c.height, 200);
  EXPECT_EQ(c.planes, 2);
  EXPECT_EQ(c.pix_w, 278);
  EXPECT_EQ(c.pix_h, 556);
  EXPECT_EQ(c.aes_version, 0x0340);
  EXPECT_TRUE(c.single);
  EXPECT_FALSE(c.agi);
  EXPECT_FALSE(c.iconify);
  EXPECT_EQ(c.appdir, "/tmp/");
  EXPECT_TRUE(c.virtual_clock);
  EXPECT_EQ(c.start_time, 1700000000);
  EXPECT_EQ(c.script, "play.txt");
  EXPECT_EQ(c.scale, 3);
}

TEST_F(Env, BadValuesNameTheVariable) {
  const struct {
    const char *var, *value;
  } cases[] = {
      {"GEMHOST_DISPLAY", "sdl"},         {"GEMHOST_DISPLAY", ""},
      {"GEMHOST_DISPLAY", "web"},
      {"GEMHOST_SCREEN", "640x400"},      {"GEMHOST_SCREEN", "640x400x3"},
      {"GEMHOST_SCREEN", "640x400x16"},   {"GEMHOST_SCREEN", "0x400x1"},
      {"GEMHOST_SCREEN", "640x400x1x1"},  {"GEMHOST_SCREEN", "99999x400x1"},
      {"GEMHOST_SCREEN", "-640x400x1"},   {"GEMHOST_SCREEN", "640 x400x1"},
      {"GEMHOST_PIXEL", "278"},           {"GEMHOST_PIXEL", "0x278"},
      {"GEMHOST_PIXEL", "278x40000"},     {"GEMHOST_AES", "version=410"},
      {"GEMHOST_AES", "version=0xZZ"},    {"GEMHOST_AES", "agi=maybe"},
      {"GEMHOST_AES", "single,,"},        {"GEMHOST_AES", "iconify=2"},
      {"GEMHOST_APPDIR", "/no/such/dir"}, {"GEMHOST_CLOCK", "fast"},
      {"GEMHOST_TIME", "-5"},             {"GEMHOST_TIME", "12s"},
      {"GEMHOST_SCALE", "0"},             {"GEMHOST_SCALE", "two"},
      {"GEMHOST_SCALE", "33"},
  };
  for (const auto &k : cases) {
    SetUp();
    setenv(k.var, k.value, 1);
    host::Config c;
    std::string error;
    EXPECT_FALSE(host::parse_config(&c, &error)) << k.var << "=" << k.value;
    EXPECT_NE(error.find(k.var), std::string::npos) << error;
  }
}

// A recorded run keeps the virtual clock; it starts from the wall clock's
// seconds unless GEMHOST_TIME says otherwise, so that a recorded game is as
// new as any and its file still replays it.
TEST_F(Env, RecordingKeepsTheVirtualClock) {
  setenv("GEMHOST_RECORD", "game.txt", 1);
  host::Config c;
  std::string error;
  const int64_t before = static_cast<int64_t>(time(nullptr));
  ASSERT_TRUE(host::parse_config(&c, &error)) << error;
  EXPECT_EQ(c.record, "game.txt");
  EXPECT_TRUE(c.virtual_clock);
  EXPECT_GE(c.start_time, before);
  EXPECT_LE(c.start_time, before + 5);

  setenv("GEMHOST_TIME", "1234", 1);
  setenv("GEMHOST_CLOCK", "virtual", 1);
  ASSERT_TRUE(host::parse_config(&c, &error)) << error;
  EXPECT_EQ(c.start_time, 1234);

  for (const char *clock : {"real", "virtual"}) {
    setenv("GEMHOST_CLOCK", clock, 1);
    setenv("GEMHOST_RECORD", *clock == 'r' ? "game.txt" : "", 1);
    EXPECT_FALSE(host::parse_config(&c, &error)) << clock;
    EXPECT_NE(error.find("GEMHOST_RECORD"), std::string::npos) << error;
  }
}

TEST_F(Env, BootEndsWithStatusTwoWhenTheRecordingCannotBeWritten) {
  setenv("GEMHOST_DISPLAY", "headless", 1);
  setenv("GEMHOST_RECORD", "/no/such/folder/game.txt", 1);
  EXPECT_EXIT(host::boot(), ::testing::ExitedWithCode(2),
              "GEMHOST_RECORD=/no/such/folder/game.txt: cannot write it");
}

TEST_F(Env, BootEndsWithStatusTwoOnABadValue) {
  setenv("GEMHOST_SCREEN", "640x400x5", 1);
  EXPECT_EXIT(host::boot(), ::testing::ExitedWithCode(2), "GEMHOST_SCREEN=640x400x5: planes must be 1, 2, 4 or 8");
}

TEST_F(Env, BootEndsWithStatusTwoOnABadScript) {
  char dir[] = "/tmp/host_vdi_configXXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/bad.txt";
  FILE *f = fopen(path.c_str(), "w");
  fputs("# comment\nmove 1 2\njump 3\n", f);
  fclose(f);
  setenv("GEMHOST_DISPLAY", "headless", 1);
  setenv("GEMHOST_SCRIPT", path.c_str(), 1);
  EXPECT_EXIT(host::boot(), ::testing::ExitedWithCode(2), "GEMHOST_SCRIPT=.*: 3: unknown command 'jump'");
  unlink(path.c_str());
  rmdir(dir);
}

// With X11 asked for, and with SDL left to choose: SDL then falls back to its
// offscreen driver, which shows nothing and must count as no display.
TEST_F(Env, WindowWithoutDisplaySaysHowToRunHeadless) {
  for (const char *driver : {"x11", static_cast<const char *>(nullptr)}) {
    SCOPED_TRACE(driver ? driver : "SDL's choice");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (driver) setenv("SDL_VIDEODRIVER", driver, 1);
    else unsetenv("SDL_VIDEODRIVER");
    host::Config c;
    c.width = 640;
    c.height = 400;
    c.planes = 1;
    std::string error;
    EXPECT_FALSE(host::try_boot(c, &error));
    EXPECT_NE(error.find("GEMHOST_DISPLAY=headless"), std::string::npos) << error;
    EXPECT_FALSE(host::booted());
    EXPECT_EXIT(host::boot_with(c), ::testing::ExitedWithCode(2), "GEMHOST_DISPLAY=headless");
  }
  unsetenv("SDL_VIDEODRIVER");
}

// The page's canvas belongs to the browser build only: here it is refused,
// never quietly headless.
TEST_F(Env, TheWebDisplayIsNotInThisBuild) {
  host::Config c;
  c.display = host::Display::Web;
  std::string error;
  EXPECT_FALSE(host::try_boot(c, &error));
  EXPECT_NE(error.find("GEMHOST_DISPLAY"), std::string::npos) << error;
  EXPECT_FALSE(host::booted());
}

TEST_F(Env, HeadlessBootPicksTheFontByScreenHeight) {
  for (int h : {200, 399, 400, 768}) {
    host::Config c;
    c.display = host::Display::Headless;
    c.width = 640;
    c.height = h;
    c.planes = 1;
    std::string error;
    ASSERT_TRUE(host::try_boot(c, &error)) << error;
    EXPECT_EQ(host::font_height(), h >= 400 ? 16 : 8) << h;
    EXPECT_EQ(host::font_width(), 8);
    EXPECT_EQ(host::framebuffer().width, 640);
    EXPECT_EQ(host::framebuffer().pens, 2);
    host::shutdown();
  }
}

// The glyphs are compiled in: selecting a height needs no file, and the
// letters come through the console font's Unicode table.
TEST(Font, TheBuiltInFontHoldsTheConsoleGlyphs) {
  for (int h : {16, 8}) {
    host::font_select(h);
    ASSERT_EQ(host::font_height(), h);
    int a = 0, b = 0, diff = 0, blank = 0;
    for (int r = 0; r < h; ++r) {
      a += host::font_glyph('A')[r] != 0;
      b += host::font_glyph('a')[r] != 0;
      diff += host::font_glyph('A')[r] != host::font_glyph('a')[r];
      blank += host::font_glyph(' ')[r] != 0 || host::font_glyph(0x02)[r] != 0;
    }
    EXPECT_GT(a, h / 3) << h;
    EXPECT_GT(b, h / 4) << h;
    EXPECT_GT(diff, 0) << h;
    EXPECT_EQ(blank, 0) << h;
    int e_acute = 0;  // Latin-1 0xE9 is in the font
    for (int r = 0; r < h; ++r) e_acute += host::font_glyph(0xE9)[r] != 0;
    EXPECT_GT(e_acute, 2) << h;
  }
}

// ---------------------------------------------------------------- places

// Folders made for one test under /tmp, removed after it; HOME and
// XDG_CONFIG_HOME restored.
class Places : public ::testing::Test {
 protected:
  void SetUp() override {
    char t[] = "/tmp/host_places_XXXXXX";
    ASSERT_TRUE(mkdtemp(t));
    root = t;
    for (const char *v : {"HOME", "XDG_CONFIG_HOME"}) {
      const char *old = std::getenv(v);
      saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
  }
  void TearDown() override {
    for (auto &[name, value] : saved) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    std::filesystem::remove_all(root);
  }
  void mkdir_p(const std::string &rel) { std::filesystem::create_directories(root + "/" + rel); }

  std::string root;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(Places, InstalledOnlyBesideItsDataFolder) {
  mkdir_p("build");
  mkdir_p("usr/bin");
  mkdir_p("usr/games");
  mkdir_p("usr/share/revazi");
  mkdir_p("bare/bin");
  mkdir_p("other/bin");
  mkdir_p("other/share/something");
  struct Case {
    const char *exe, *xdg, *home;  // xdg, home: null for unset
    bool installed;
    std::string appdir, datadir;
  };
  const std::string r = root;
  const Case cases[] = {
      {"/build/revazi", "/x", "/h", false, r + "/build/", ""},
      {"/bare/bin/revazi", "/x", "/h", false, r + "/bare/bin/", ""},
      {"/other/bin/revazi", "/x", "/h", false, r + "/other/bin/", ""},
      {"/usr/bin/revazi", "/x/conf", "/h", true, "/x/conf/revazi/", r + "/usr/share/revazi/"},
      {"/usr/bin/revazi", nullptr, "/h", true, "/h/.config/revazi/", r + "/usr/share/revazi/"},
      {"/usr/games/revazi", nullptr, "/h", true, "/h/.config/revazi/", r + "/usr/share/revazi/"},
      // A relative XDG_CONFIG_HOME is not one (the XDG rules): HOME decides.
      {"/usr/bin/revazi", "conf", "/h", true, "/h/.config/revazi/", r + "/usr/share/revazi/"},
      {"/usr/bin/revazi", "", "/h", true, "/h/.config/revazi/", r + "/usr/share/revazi/"},
  };
  for (const Case &c : cases) {
    if (c.xdg) setenv("XDG_CONFIG_HOME", c.xdg, 1);
    else unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", c.home, 1);
    host::Places p;
    std::string error;
    ASSERT_TRUE(host::program_places(root + c.exe, &p, &error)) << c.exe << ": " << error;
    EXPECT_EQ(p.installed, c.installed) << c.exe;
    EXPECT_EQ(p.appdir, c.appdir) << c.exe << " " << (c.xdg ? c.xdg : "-");
    EXPECT_EQ(p.datadir, c.datadir) << c.exe;
  }
  // Nothing is made by asking.
  EXPECT_FALSE(std::filesystem::exists("/x/conf"));
  // Without HOME the password file's home folder is taken.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  host::Places p;
  std::string error;
  ASSERT_TRUE(host::program_places(root + "/usr/bin/revazi", &p, &error)) << error;
  EXPECT_EQ(p.appdir.rfind('/', 0), 0u);
  EXPECT_NE(p.appdir.find("/.config/revazi/"), std::string::npos) << p.appdir;
}

}  // namespace
