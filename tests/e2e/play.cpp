// The child-process runner and the PNG reader of play.h.
#include "play.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "../support/png_rgb.h"

namespace fs = std::filesystem;

namespace e2e {

int Image::count(uint32_t c, int x0, int y0, int x1, int y1) const {
  if (x1 < 0) x1 = w;
  if (y1 < 0) y1 = h;
  int n = 0;
  for (int y = y0; y < y1 && y < h; ++y)
    for (int x = x0; x < x1 && x < w; ++x) n += at(x, y) == c;
  return n;
}

namespace {

std::string slurp(const std::string &path, bool *ok = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (ok) *ok = static_cast<bool>(in);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program directories made for the runs, removed when the test ends.
std::vector<std::string> &made_dirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

void remove_made_dirs() {
  for (const std::string &d : made_dirs()) {
    std::error_code ec;
    fs::remove_all(d, ec);
  }
}

}  // namespace

Result play(const Game &g) {
  Result r;
  r.outdir = std::string(E2E_OUT) + "/" + g.name + "/";
  fs::remove_all(r.outdir);
  fs::create_directories(r.outdir);
  if (g.appdir.empty()) {
    char tmpl[] = "/tmp/revazi_e2e_XXXXXX";
    r.appdir = std::string(mkdtemp(tmpl)) + "/";
    fs::copy_file(REVAZI_RSC, r.appdir + "REVAZI.RSC");
    if (made_dirs().empty()) std::atexit(remove_made_dirs);
    made_dirs().push_back(r.appdir);
  } else {
    r.appdir = g.appdir;
  }
  if (!g.inf.empty()) std::ofstream(r.appdir + "REVAZI.INF", std::ios::binary) << g.inf;

  std::vector<std::string> env = {
      "GEMHOST_DISPLAY=headless", "GEMHOST_CLOCK=virtual", "GEMHOST_SCREEN=" + g.screen,
      "GEMHOST_APPDIR=" + r.appdir, "PATH=/usr/bin:/bin"};
  if (!g.script.empty())
    env.push_back("GEMHOST_SCRIPT=" +
                  (g.script[0] == '/' ? g.script : std::string(E2E_SCRIPTS) + "/" + g.script));
  bool has_time = false;
  for (auto &[k, v] : g.env) {
    env.push_back(k + "=" + v);
    has_time |= k == "GEMHOST_TIME";
  }
  if (!has_time) env.push_back("GEMHOST_TIME=1000");
  std::vector<char *> envp;
  for (auto &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string errfile = r.outdir + "stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(r.outdir.c_str()) != 0) _exit(120);
    int in = open("/dev/null", O_RDONLY);
    int err = open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(err, 2);
    char *argv[] = {const_cast<char *>(REVAZI_EXE), nullptr};
    execve(REVAZI_EXE, argv, envp.data());
    _exit(121);
  }
  // A bounded wait: a program that hangs is killed and reported.
  int status = 0;
  for (int i = 0; i < 1200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (i == 1199) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << g.name << ": the program did not end within 60 s";
    }
    usleep(50000);
  }
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.err = slurp(errfile);
  // Only a file is read back: a FIFO put there by a test would never open.
  if (fs::is_regular_file(r.appdir + "REVAZI.INF")) r.inf = slurp(r.appdir + "REVAZI.INF", &r.has_inf);
  // The settings file stays beside the screenshots for a look.
  if (r.has_inf) std::ofstream(r.outdir + "REVAZI.INF", std::ios::binary) << r.inf;
  return r;
}

bool load_png(const std::string &path, Image *out) {
  test_support::RgbPicture picture;
  if (!test_support::read_png_rgb(path, &picture)) return false;
  out->w = static_cast<int>(picture.w);
  out->h = static_cast<int>(picture.h);
  out->rgb = std::move(picture.rgb);
  return true;
}

Image shot(const Result &r, const std::string &file) {
  Image img;
  EXPECT_TRUE(load_png(r.outdir + file, &img)) << "no screenshot " << r.outdir + file;
  return img;
}

}  // namespace e2e
