// Plays the revazi program as a child process on the headless machine: a
// script file of this folder, a screen, a program directory of its own; and
// reads back what a player would look at: the exit code, REVAZI.INF and the
// screenshots.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // w x h x 3
  uint32_t at(int x, int y) const {
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  // Pixels of colour c inside the rectangle.
  int count(uint32_t c, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const;
};

struct Game {
  std::string name;                       // names the output folder
  std::string screen = "640x400x1";
  std::string script;                     // file name under tests/e2e, or an absolute path
  std::map<std::string, std::string> env; // further GEMHOST_ settings
  std::string appdir;                     // empty: a fresh one
  std::string inf;                        // REVAZI.INF written first, unless empty
};

struct Result {
  int code = -1;          // exit status; 128 + n for signal n
  std::string appdir;     // ends with '/'
  std::string outdir;     // screenshots, ends with '/'
  std::string inf;        // REVAZI.INF after the run
  bool has_inf = false;
  std::string err;        // the child's standard error
};

Result play(const Game &game);
// The screenshot of a run; fails the test when it is missing.
Image shot(const Result &r, const std::string &file);
bool load_png(const std::string &path, Image *out);

}  // namespace e2e
