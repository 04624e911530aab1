// The soak: on each screen a player may have and under each AES setting, a
// fixed number of random and hostile input events: keys (moves, commands,
// menu keys, any scan code), clicks, double clicks and drags anywhere, the
// palette's drops with any pen, other programs' messages of any number with
// any handle and rectangle (accessory, menu, window and drop messages),
// presses held across other events, the desktop's strip (the desktop menu of
// a single-tasking AES) with keys typed into it, over an alert or a dialog
// too, requests to end in any state, and floods of each with no pause, more
// than the queues hold. Whenever the
// program ends (the input may quit it), it is started again on the same
// program directory with the input that follows, until every event has been
// given. Each run must end cleanly, with nothing on standard error (the
// sanitizers report there), REVAZI.INF well formed, and the best score never
// lower than before the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../e2e/play.h"

using namespace e2e;

namespace {

constexpr int kEvents = 8000;   // per session
constexpr int kChunk = 60;      // events between two progress marks

// A decimal number without a superfluous zero or sign, within lo to hi.
bool number_in(const std::string &t, long long lo, long long hi) {
  const size_t digits = t[0] == '-' ? 1 : 0;
  if (t.size() <= digits || t.size() > 19 || (t[digits] == '0' && t.size() > digits + 1)) return false;
  if (t.find_first_not_of("0123456789", digits) != std::string::npos || t == "-0") return false;
  const long long v = std::stoll(t);
  return v >= lo && v <= hi;
}

// REVAZI.INF as the program writes it: the comment, best, grid, zoom, and
// "colours=" lines of a plane count 1 to 32 and four colours -1 to 255.
bool valid_inf(const std::string &inf) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < inf.size();) {
    const size_t end = inf.find("\r\n", at);
    if (end == std::string::npos) return false;
    lines.push_back(inf.substr(at, end - at));
    at = end + 2;
  }
  if (lines.size() < 4 || lines[0] != "# REVAZI.INF - high score and settings of Revazi") return false;
  if (lines[1].rfind("best=", 0) != 0 || !number_in(lines[1].substr(5), 0, INT64_MAX)) return false;
  if (lines[2] != "grid=0" && lines[2] != "grid=1") return false;
  if (lines[3] != "zoom=1" && lines[3] != "zoom=2") return false;
  for (size_t i = 4; i < lines.size(); ++i) {
    if (lines[i].rfind("colours=", 0) != 0) return false;
    std::vector<std::string> f;
    for (size_t at = 8;;) {
      const size_t sp = lines[i].find(' ', at);
      f.push_back(lines[i].substr(at, sp == std::string::npos ? std::string::npos : sp - at));
      if (sp == std::string::npos) break;
      at = sp + 1;
    }
    if (f.size() != 5 || !number_in(f[0], 1, 32)) return false;
    for (size_t k = 1; k < 5; ++k)
      if (!number_in(f[k], -1, 255)) return false;
  }
  return true;
}

long long best_of(const std::string &inf) {
  const auto p = inf.find("best=");
  return p == std::string::npos ? 0 : std::stoll(inf.substr(p + 5));
}

struct Setting {
  const char *name, *screen, *pixel, *aes;
  int width, height, planes;
};

// Input of one session as chunks of script lines.
class Input {
 public:
  Input(const Setting &s, unsigned seed) : s_(s), rng_(seed) {}

  std::vector<std::string> chunks() {
    std::vector<std::string> out;
    for (int n = 0; n < kEvents; n += kChunk) {
      std::string chunk;
      for (int i = 0; i < kChunk; ++i) chunk += event();
      out.push_back(chunk);
    }
    return out;
  }

  // The lines that leave something open when a run's script ends there: a
  // press held in a menu, keys typed into the desktop menu, the desktop
  // menu over an alert or a dialog; or nothing in particular.
  std::string pending() {
    switch (pick(4)) {
      case 0: return "key 0x44\n" + held_press(false);  // F10 opens the window's menu
      case 1: return strip_menu(false);
      case 2: return under_strip_menu(false);
      default: return one();
    }
  }

 private:
  const Setting &s_;
  std::mt19937 rng_;

  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  std::string num(int v) { return std::to_string(v); }
  // One draw of the generator a statement (or in a braced list, which is
  // evaluated in order): the order of an expression's operands is the
  // compiler's, and the same seed must give the same input on every machine.
  std::string point() {
    const int x = pick(s_.width), y = pick(s_.height);
    return num(x) + " " + num(y);
  }

  // A point in the top third of the screen, where the window's menu bar and
  // the desktop's strip lie.
  std::string high_point() {
    const int x = pick(s_.width), y = pick(s_.height / 3);
    return num(x) + " " + num(y);
  }

  std::string key() {
    static const char *keys[] = {
        "0x02", "0x03", "0x04", "0x05", "0x06", "0x07", "0x08", "0x09", "0x0A", "0x48",
        "0x4B", "0x4D", "0x50", "0x14", "0x1F", "0x22", "0x26", "0x2C", "0x1C 0x0D",
        "0x72 0x0D", "0x01", "0x44", "0x62", "0x61", "0x47", "0x31 0x0E 4", "0x22 0x07 4",
        "0x19 0 8", "0x13 0 8", "0x31 0 8", "0x2C 0 8", "0x22 0 8", "0x44 0 1", "0x0F 0x09"};
    if (pick(10) == 0) {  // any scan code, character and keyboard state
      const int v[3] = {1 + pick(127), pick(256), pick(16)};
      return "key " + num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + "\n";
    }
    return std::string("key ") + keys[pick(static_cast<int>(std::size(keys)))] + "\n";
  }

  int word() {
    static const int extremes[] = {-32768, -1, 0, 1, 2, 3, 4, 5, 7, 100, 319, 639, 1023, 32767, 65535};
    return pick(3) == 0 ? pick(65536) - 32768 : extremes[pick(static_cast<int>(std::size(extremes)))];
  }

  std::string message() {
    // MN_SELECTED, the window messages, AC_OPEN, AC_CLOSE, the colour drop,
    // and now and then any number at all.
    static const int types[] = {10, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 33, 34,
                                35, 36, 37, 40, 41, 0xC010 - 65536};
    const int type = pick(8) == 0 ? pick(65536) - 32768 : types[pick(static_cast<int>(std::size(types)))];
    std::string m = "message " + num(type) + " " + num(word()) + " 0";
    if (type == 10 && pick(2)) {
      // A menu choice of a title and an entry that the desktop menu may have.
      const int v[3] = {pick(8), pick(24), pick(2) ? word() : 0};
      m += " " + num(v[0]) + " " + num(v[1]) + " 0 0 " + num(v[2]);
      return m + "\n";
    }
    const int handle = pick(4) == 0 ? word() : pick(6) - 1;  // mostly a window there may be
    m += " " + num(handle);
    for (int i = 0; i < 4; ++i) m += " " + num(pick(2) ? word() : pick(1100) - 50);
    return m + "\n";
  }

  // A press held while other things happen, in a menu opened before it
  // (by F10, or by a click on a title) or anywhere; let go afterwards or not.
  std::string held_press(bool let_go) {
    std::string out = pick(2) ? "" : pick(2) ? "key 0x44\n" : "click " + high_point() + "\n";
    out += "move " + (pick(2) ? point() : high_point()) + "\npress\n";
    for (int i = 0, n = 1 + pick(4); i < n; ++i)
      out += pick(3) == 0 ? message() : pick(2) ? key() : "move " + point() + "\n";
    return out + (let_go ? "release\n" : "");
  }

  // The desktop's strip, where a single-tasking AES drops the program's
  // desktop menu under the pointer: keys typed into it and messages of
  // other programs meanwhile, then a click anywhere.
  std::string strip_menu(bool click) {
    const int x = pick(s_.width / 8), y = 1 + pick(8);  // its first title
    std::string out = "move " + num(x) + " " + num(y) + "\n";
    for (int i = 0, n = pick(4) + (click ? 0 : 1); i < n; ++i) out += pick(2) ? key() : message();
    return out + (click ? "click " + (pick(2) ? high_point() : point()) + "\n" : "");
  }

  // An alert (the keys' list, the question before a new game) or the about
  // dialog, then the desktop menu over it.
  std::string under_strip_menu(bool click) {
    static const char *openers[] = {"key 0x62\n", "key 0x06\nkey 0x31 0x0E 4\n",
                                    "message 10 0 0 3 6 0 0 0\n"};
    const std::string opener = openers[pick(static_cast<int>(std::size(openers)))];
    return opener + strip_menu(click);
  }

  std::string one() {
    const int k = pick(100);
    if (k < 3) return held_press(pick(4) != 0);
    if (k < 5) return strip_menu(true);
    if (k < 7) return under_strip_menu(true);
    if (k < 8 && pick(5) == 0) return "message 50 0 0 0 0 50 0 0\n";  // the system asks the program to end
    if (k < 28) return key();
    if (k < 48) return "click " + (pick(2) ? point() : high_point()) + "\n";
    if (k < 56) {
      const std::string from = point(), to = point();
      return "drag " + from + " " + to + "\n";
    }
    if (k < 60) return "dclick " + point() + "\n";
    if (k < 63) {
      const std::string from = point(), to = point();
      return "move " + from + "\npress\nmove " + to + "\n" + (pick(3) ? "release\n" : "");
    }
    if (k < 68) {
      const std::string at = point();
      return "drop " + at + " " + num(pick(1 << s_.planes)) + "\n";
    }
    if (k < 80) return message();
    if (k < 82) return "hold " + num(pick(16)) + "\n";
    return "wait " + num(pick(4) == 0 ? 400 + pick(1200) : pick(120)) + "\n";
  }

  std::string event() {
    if (pick(40) != 0) return one();
    // A flood: one kind of event, far more than a queue holds, with no pause.
    const int kind = pick(4);
    std::string flood;
    for (int i = 0; i < 100; ++i) {
      if (kind == 0) flood += key();
      else if (kind == 1) flood += "click " + point() + "\n";
      else if (kind == 2) flood += message();
      else flood += "move " + point() + "\n";
    }
    return flood;
  }
};

// Whatever is open at the end of a run, a menu, an alert or the about
// dialog, closes, so that the end of the script ends the program. Every
// other run ends without it, a few chunks on, after lines that leave
// something open: the end of the script asks the program to end then.
const char kClose[] = "release\nkey 0x01\nwait 50\nkey 0x1C 0x0D\nwait 50\nkey 0x01\nwait 50\nkey 0x1C 0x0D\n";

void PrintTo(const Setting &s, std::ostream *os) { *os << s.name; }

class Soak : public testing::TestWithParam<Setting> {};

TEST_P(Soak, EveryEventGivenEveryRunEndsCleanly) {
  const Setting s = GetParam();
  const unsigned seed = static_cast<unsigned>(std::hash<std::string>{}(s.name));
  Input input(s, seed);
  const std::vector<std::string> chunks = input.chunks();
  std::mt19937 ends(seed);

  char tmpl[] = "/tmp/revazi_soak_XXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  std::filesystem::copy_file(REVAZI_RSC, dir + "REVAZI.RSC");
  // A best score to keep, at double size with the grid.
  std::ofstream(dir + "REVAZI.INF", std::ios::binary)
      << "# REVAZI.INF - high score and settings of Revazi\r\nbest=50\r\ngrid=1\r\nzoom=2\r\n";
  long long best = 50;

  size_t next = 0;
  int runs = 0;
  while (next < chunks.size()) {
    ++runs;
    SCOPED_TRACE(testing::Message() << "run " << runs << " from chunk " << next);
    const bool abrupt = runs % 2 == 0;
    const size_t last = abrupt ? std::min(chunks.size(), next + 1 + ends() % 3) : chunks.size();
    std::string script = "wait 100\n";
    for (size_t c = next; c < last; ++c)
      script += chunks[c] + "screenshot mark" + std::to_string(c) + ".png\n";
    script += abrupt ? input.pending() + "wait 50\n" : kClose;
    const std::string file = dir + "input" + std::to_string(runs) + ".script";
    std::ofstream(file) << script;

    Game g;
    g.name = std::string(s.name) + "_" + std::to_string(runs);
    g.screen = s.screen;
    g.script = file;
    g.appdir = dir;
    g.env["GEMHOST_TIME"] = std::to_string(seed % 100000 + runs);
    if (*s.pixel) g.env["GEMHOST_PIXEL"] = s.pixel;
    if (*s.aes) g.env["GEMHOST_AES"] = s.aes;
    const Result r = play(g);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(r.has_inf);
    EXPECT_TRUE(valid_inf(r.inf)) << r.inf;
    EXPECT_GE(best_of(r.inf), best) << "the best score was lost";
    best = std::max(best, best_of(r.inf));
    if (HasFailure()) {
      // The input stays, to be replayed: GEMHOST_SCRIPT=<file> with the same settings.
      std::printf("%s: the input of the failed run is kept: %s (GEMHOST_SCREEN=%s GEMHOST_AES=%s "
                  "GEMHOST_PIXEL=%s GEMHOST_TIME=%s, program directory %s)\n",
                  s.name, file.c_str(), s.screen, s.aes, s.pixel,
                  g.env["GEMHOST_TIME"].c_str(), dir.c_str());
      return;
    }

    // Where the input stopped: after the last mark written, or, when the
    // program ended before the first, within that chunk (which then counts
    // as given).
    size_t reached = next;
    for (size_t c = next; c < chunks.size(); ++c)
      if (std::filesystem::exists(r.outdir + "mark" + std::to_string(c) + ".png")) reached = c + 1;
    next = std::max(reached, next + 1);
    std::filesystem::remove_all(r.outdir);
  }
  std::filesystem::remove_all(dir);
  std::printf("%s: %d events in %d runs of the program\n", s.name, kEvents, runs);
}

// Every screen the program is tried on, each under the AES settings: several
// applications (the default), one application (the program's desktop menu
// bar), and an old AES without iconifying and without "?AGI".
INSTANTIATE_TEST_SUITE_P(
    Settings, Soak,
    testing::Values(
        Setting{"mono", "640x400x1", "", "", 640, 400, 1},
        Setting{"mono_single", "640x400x1", "", "single", 640, 400, 1},
        Setting{"mono_old", "640x400x1", "", "version=0x0340,agi=no,iconify=0", 640, 400, 1},
        Setting{"tall", "640x200x2", "278x556", "", 640, 200, 2},
        Setting{"tall_single", "640x200x2", "278x556", "single", 640, 200, 2},
        Setting{"tall_old", "640x200x2", "278x556", "version=0x0340,agi=no,iconify=0", 640, 200, 2},
        Setting{"narrow", "320x200x4", "", "", 320, 200, 4},
        Setting{"narrow_single", "320x200x4", "", "single", 320, 200, 4},
        Setting{"narrow_old", "320x200x4", "", "single,version=0x0340,agi=no,iconify=0", 320, 200, 4},
        Setting{"large", "1024x768x8", "", "", 1024, 768, 8},
        Setting{"large_single", "1024x768x8", "", "single", 1024, 768, 8},
        Setting{"large_old", "1024x768x8", "", "version=0x0340,agi=no,iconify=0", 1024, 768, 8}),
    [](const auto &i) { return std::string(i.param.name); });

}  // namespace
