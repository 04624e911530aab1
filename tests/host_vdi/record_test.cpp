// The recorder's live half, without a window: what the window's input
// becomes as script lines (keys with their codes, keyboard states, moves
// that coalesce, clicks held for a second press, double clicks), when a
// request to end comes through, how long waits are written, and that every
// line written loads as a script.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/machine/lower.h"

namespace {

class Recorder : public ::testing::Test {
 protected:
  std::string path;

  void SetUp() override {
    char tmpl[] = "/tmp/host_record_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/game.txt";
    host::Config c;
    c.display = host::Display::Window;  // a person's input is recorded; no window is opened
    c.virtual_clock = true;
    c.start_time = 1700000000;
    c.width = 640;
    c.height = 400;
    c.planes = 1;
    c.single = true;
    c.record = path;
    std::string error;
    ASSERT_TRUE(host::record_start(c, &error)) << error;
    ASSERT_TRUE(host::recording_live());
  }
  void TearDown() override {
    host::record_stop();
    std::remove(path.c_str());
    rmdir(dir.c_str());
  }

  // The lines ready now.
  std::vector<std::string> ready() {
    std::vector<std::string> out;
    std::string line;
    int64_t ready_in;
    while (host::record_next(&line, &ready_in)) out.push_back(line);
    return out;
  }

  std::string file() {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string dir;
};

host::RawEvent key(uint16_t code, uint16_t kstate) {
  host::RawEvent e{host::EventKind::Key};
  e.key = code;
  e.kstate = kstate;
  return e;
}

host::RawEvent move(int x, int y) {
  host::RawEvent e{host::EventKind::Move};
  e.x = static_cast<int16_t>(x);
  e.y = static_cast<int16_t>(y);
  return e;
}

host::RawEvent button(int x, int y, bool down, int clicks = 1) {
  host::RawEvent e{host::EventKind::Button};
  e.x = static_cast<int16_t>(x);
  e.y = static_cast<int16_t>(y);
  e.down = down;
  e.clicks = static_cast<uint8_t>(clicks);
  return e;
}

TEST_F(Recorder, TheHeaderNamesTheSettingsOfTheReplay) {
  const std::string text = file();
  for (const char *line : {"#= GEMHOST_CLOCK=virtual\n", "#= GEMHOST_TIME=1700000000\n",
                           "#= GEMHOST_SCREEN=640x400x1\n", "#= GEMHOST_PIXEL=278x278\n",
                           "#= GEMHOST_AES=version=0x0410,single,agi=yes,iconify=1\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(Recorder, KeysStatesAndMovesBecomeLines) {
  host::set_live_keyboard_state(4);
  host::push_live(key(0x1011, 4));  // Control+Q
  host::set_live_keyboard_state(4);  // no change: no line
  host::set_live_keyboard_state(0);
  host::push_live(key(0x4800, 0));
  host::push_live(move(10, 10));
  host::push_live(move(20, 30));     // coalesces with the move before it
  EXPECT_EQ(ready(), (std::vector<std::string>{"hold 4", "key 0x10 0x11 4", "hold 0",
                                               "key 0x48 0x00 0", "move 20 30"}));
  host::push_live(move(20, 30));     // where the pointer is: nothing
  EXPECT_TRUE(ready().empty());
}

TEST_F(Recorder, AClickWaitsForASecondPressAndTwoMakeADoubleClick) {
  host::push_live(button(5, 6, true));
  host::push_live(button(5, 6, false));
  std::string line;
  int64_t ready_in = -1;
  ASSERT_TRUE(host::record_next(&line, &ready_in));
  EXPECT_EQ(line, "move 5 6");
  EXPECT_FALSE(host::record_next(&line, &ready_in)) << "the click is held";
  EXPECT_GT(ready_in, 0);
  EXPECT_LE(ready_in, 250);
  usleep(static_cast<useconds_t>((ready_in + 20) * 1000));
  EXPECT_EQ(ready(), (std::vector<std::string>{"press", "release"}));

  host::push_live(button(5, 6, true));
  host::push_live(button(5, 6, false));
  host::push_live(button(5, 6, true, 2));
  host::push_live(button(5, 6, false));  // the dclick's own release
  EXPECT_EQ(ready(), (std::vector<std::string>{"dclick 5 6"}));

  // A press that the pointer leaves is a drag: it plays at once, and so
  // does its release.
  host::push_live(button(5, 6, true));
  host::push_live(move(50, 60));
  host::push_live(button(50, 60, false));
  EXPECT_EQ(ready(), (std::vector<std::string>{"press", "move 50 60", "release"}));
}

TEST_F(Recorder, ARequestToEndWaitsBehindTheLines) {
  host::push_live(key(0x1C0D, 0));
  host::record_term();
  EXPECT_FALSE(host::record_term_pending());
  EXPECT_EQ(ready().size(), 1u);
  EXPECT_TRUE(host::record_term_pending());
  host::record_waited(40);
  host::record_end();
  EXPECT_FALSE(host::recording());
  const std::string text = file();
  EXPECT_NE(text.find("wait 40\n# the run was asked to end here\n"), std::string::npos) << text;
}

TEST_F(Recorder, EveryLineWrittenLoadsAsAScript) {
  host::record_waited(2 * 3600000 + 5);  // longer than a script's wait may be
  host::record_played("key 0x48 0x00 0");
  host::record_played("dclick 5 6");
  host::record_played("screenshot revazi-001.png");
  host::record_waited(7);
  host::record_end();
  const std::string text = file();
  EXPECT_NE(text.find("\nwait 3600000\nwait 3600000\nwait 5\nkey 0x48 0x00 0\ndclick 5 6\n"
                      "screenshot revazi-001.png\nwait 7\n"),
            std::string::npos)
      << text;
  std::string error;
  EXPECT_TRUE(host::script_load(path, &error)) << error;
  host::script_reset();
}

}  // namespace

// A file that cannot take the lines (a full disk) is said on standard
// error, once, naming the last line it holds; the run's input goes on
// being played as before.
TEST(RecorderFailing, AFullDiskIsSaidOnceWithTheLastLineKept) {
  for (const char *to : {"/dev/full", "limit"}) {
    SCOPED_TRACE(to);
    char tmpl[] = "/tmp/host_record_full_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, path = std::string(to) == "limit" ? dir + "/game.txt" : to;
    host::Config c;
    c.display = host::Display::Window;
    c.virtual_clock = true;
    c.record = path;
    // Files may grow to 600 bytes only: the header and a few lines fit.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 600;
    if (path != to) {
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    testing::internal::CaptureStderr();
    std::string error;
    ASSERT_TRUE(host::record_start(c, &error)) << error;
    for (int i = 0; i < 100; ++i) host::record_played("key 0x48 0x00 0");
    host::push_live(key(0x1C0D, 0));
    std::string line;
    int64_t ready_in;
    EXPECT_TRUE(host::record_next(&line, &ready_in)) << "live input is still played";
    host::record_end();
    setrlimit(RLIMIT_FSIZE, &saved);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("gemhost: GEMHOST_RECORD=" + path + ": cannot write the recording"), 0u) << err;
    EXPECT_EQ(err.find("gemhost:", 1), std::string::npos) << "said once: " << err;
    if (path != to) {
      std::ifstream in(path);
      std::stringstream all;
      all << in.rdbuf();
      const std::string text = all.str();
      const long lines = std::count(text.begin(), text.end(), '\n');  // whole lines
      EXPECT_NE(err.find("it ends after line " + std::to_string(lines) + "\n"), std::string::npos)
          << err;
      EXPECT_GT(lines, 5);
      EXPECT_LT(lines, 40);
    }
    std::remove((dir + "/game.txt").c_str());
    rmdir(dir.c_str());
  }
}
