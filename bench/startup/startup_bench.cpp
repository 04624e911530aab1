// The program's start-up as a player pays it, headless: the time from the
// exec of the program to its end, under a script that ends at once (so the
// program is told to end at its first wait and shuts down), against an
// empty C program started and waited for the same way, the two in turn.
// Target: within 5 times (5 ms on a machine where the empty program takes
// 1 ms). The program runs in a fresh directory of its own with the resource
// file, on the virtual clock, its output thrown away.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio.h"

namespace {

namespace fs = std::filesystem;

// Runs path with the environment env; true when it ended with the status
// wanted. *resident_mb: the largest resident size it had, when asked for.
bool run(const char *path, char *const env[], int wanted = 0, double *resident_mb = nullptr) {
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  char *const argv[] = {const_cast<char *>(path), nullptr};
  pid_t pid;
  const int e = posix_spawn(&pid, path, &io, nullptr, argv, env);
  posix_spawn_file_actions_destroy(&io);
  if (e != 0) return false;
  int status = 0;
  rusage use{};
  const bool ended = wait4(pid, &status, 0, &use) == pid;
  if (resident_mb) *resident_mb = static_cast<double>(use.ru_maxrss) / 1024.0;
  return ended && WIFEXITED(status) && WEXITSTATUS(status) == wanted;
}

void BM_StartUpAgainstEmptyProgram(benchmark::State &state) {
  char tmpl[] = "/tmp/revazi-startup-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const fs::path dir = tmpl;
  fs::copy_file(REVAZI_RSC, dir / "REVAZI.RSC");
  const fs::path script = dir / "empty.gs";
  if (std::FILE *f = std::fopen(script.c_str(), "w")) std::fclose(f);
  std::vector<std::string> vars = {"GEMHOST_DISPLAY=headless", "GEMHOST_CLOCK=virtual",
                                   "GEMHOST_APPDIR=" + dir.string() + "/",
                                   "GEMHOST_SCRIPT=" + script.string(), "HOME=" + dir.string()};
  if (const char *p = std::getenv("PATH")) vars.push_back(std::string("PATH=") + p);
  std::vector<char *> env;
  for (std::string &v : vars) env.push_back(v.data());
  env.push_back(nullptr);
  bool ok = true;
  bench::against_limit(
      state, 5.0, 1, [&] { ok = run(REVAZI_EXE, env.data()) && ok; },
      [&] { ok = run(EMPTY_EXE, env.data()) && ok; });
  fs::remove_all(dir);
  if (!ok) state.SkipWithError("a run did not end with status 0");
}
BENCHMARK(BM_StartUpAgainstEmptyProgram)->UseManualTime()->Unit(benchmark::kMillisecond);

// The memory a script of the largest size allowed (16 MiB) costs while it is
// loaded and checked: one of press and release lines, against one of
// comments only (text the loader keeps, no command in it), each ending in a
// faulty line so that the program ends at the load. Measured and limit: the
// process's largest resident size, in MB. Target: within 2 times.
void BM_ScriptLoadResidentAgainstComments(benchmark::State &state) {
  char tmpl[] = "/tmp/revazi-script-mem-XXXXXX";
  if (!mkdtemp(tmpl)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const fs::path dir = tmpl;
  fs::copy_file(REVAZI_RSC, dir / "REVAZI.RSC");
  const size_t size = 16u << 20;
  auto write = [&](const char *name, const std::string &unit) {
    std::string text;
    text.reserve(size);
    const std::string last = "faulty\n";
    while (text.size() + unit.size() + last.size() <= size) text += unit;
    text += last;
    if (std::FILE *f = std::fopen((dir / name).c_str(), "w")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  };
  write("buttons.gs", "press\nrelease\n");
  write("comments.gs", "# a comment\n");
  auto env_for = [&](const char *script) {
    return std::vector<std::string>{"GEMHOST_DISPLAY=headless", "GEMHOST_CLOCK=virtual",
                                    "GEMHOST_APPDIR=" + dir.string() + "/",
                                    "GEMHOST_SCRIPT=" + (dir / script).string(), "HOME=" + dir.string()};
  };
  std::vector<std::string> buttons = env_for("buttons.gs"), comments = env_for("comments.gs");
  auto pointers = [](std::vector<std::string> &vars) {
    std::vector<char *> env;
    for (std::string &v : vars) env.push_back(v.data());
    env.push_back(nullptr);
    return env;
  };
  std::vector<char *> b = pointers(buttons), c = pointers(comments);
  double measured = 1e30, limit = 1e30;
  bool ok = true;
  for (auto _ : state) {
    double m = 0, l = 0;
    ok = run(REVAZI_EXE, b.data(), 2, &m) && run(REVAZI_EXE, c.data(), 2, &l) && ok;
    measured = std::min(measured, m);
    limit = std::min(limit, l);
  }
  fs::remove_all(dir);
  if (!ok) state.SkipWithError("a faulty script was not refused with status 2");
  state.SetLabel("MB");
  state.counters["measured"] = measured;
  state.counters["limit"] = limit;
  state.counters["ratio"] = measured / limit;
  state.counters["target"] = 2.0;
}
BENCHMARK(BM_ScriptLoadResidentAgainstComments)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
