// A turn in the SDL window, measured inside the running program (the screen
// and scale the host picks for a 1920 x 1080 display, 8 planes, virtual
// clock, so that the animation's pauses cost nothing):
//  - the CPU of one turn, key press to last frame presented, at scale 1 and
//    at the picked scale, against a trivial SDL program in the same process
//    that presents the same rectangles of the same frames the same way
//    (window surface, changed rectangles only), the least disturbed turn of
//    each: target within 2 times; measured and limit in nanoseconds;
//  - the process's resident memory with the window open, in MB (target
//    under 25 MB);
//  - its threads: the program's and the host's waker only, no OpenGL
//    threads (target: 2).
// Each figure is reported as the counters measured, limit, ratio
// (measured / limit) and target (the largest ratio allowed).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/revazi.h"
#include "bench/ratio.h"
#include "bench/support/board.h"
#include "game/game.h"
#include "host/machine/display_fit.h"
#include "host/machine/host.h"
#include "host/machine/lower.h"
#include "host/machine/sdl_library.h"
#include "platform/toolkit.h"

using namespace revazi;
namespace fs = std::filesystem;

extern "C" short __real_mt_evnt_multi(short, short, short, short, short, short, short, short,
                                     short, short, short, short, short, short, short[8],
                                     unsigned long, short *, short *, short *, short *, short *,
                                     short *, short *);

// ---------------------------------------------------------------- the frames

namespace {

using Frame = std::vector<host::Rect>;
bool recording = false;
std::vector<Frame> frames;  // what the window took to present, frame by frame

// While counting changes (BM_window_presented alone: a whole screen's
// comparison a frame would weigh on the timed turns): the screen as the last
// present left it, and the pixels that each present found changed since.
bool counting_changes = false;
std::vector<uint8_t> last_screen;
long changed_pixels = 0;

// What the window's present takes, frame by frame, while recording.
void note_frame(const host::Rect *rects, int n) {
  if (!recording || n <= 0) return;
  frames.emplace_back(rects, rects + n);
  if (!counting_changes) return;
  const host::Framebuffer &fb = host::framebuffer();
  const size_t size = static_cast<size_t>(fb.width) * fb.height;
  if (last_screen.size() == size)
    for (size_t i = 0; i < size; ++i) changed_pixels += last_screen[i] != fb.pixels[i];
  last_screen.assign(fb.pixels, fb.pixels + size);
}

constexpr short KEY_WAIT = 0x0635;  // the digit 5: wait one turn

double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long status_kb(const char *field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

int threads() {
  int n = 0;
  for ([[maybe_unused]] const auto &t : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

void report(benchmark::State &state, double measured, double limit, double target) {
  state.counters["measured"] = measured;
  state.counters["limit"] = limit;
  state.counters["ratio"] = limit > 0 ? measured / limit : 0;
  state.counters["target"] = target;
}

const host::SdlLibrary *sdl() { return host::sdl_library(nullptr); }

SDL_Window *gem_window() {
  for (Uint32 id = 1; id < 64; ++id)
    if (SDL_Window *w = sdl()->GetWindowFromID(id)) return w;
  return nullptr;
}

// Lets the window present and take what the X server sent, as the program's
// waits do; nobody types here, so the raw input is dropped.
void settle(int ms) {
  const int64_t end = host::clock_ms() + ms;
  host::RawEvent e;
  do {
    host::wait_input(end);
    while (host::pop_event(&e)) {
    }
  } while (host::clock_ms() < end);
}


// The program's window shows the picture at scale k.
void use_scale(int k) {
  const host::Framebuffer &fb = host::framebuffer();
  sdl()->SetWindowSize(gem_window(), fb.width * k, fb.height * k);
  settle(500);
}

// The trivial program: a window of the same size, and each frame's
// rectangles, scaled, filled into its surface and presented the same way.
double trivial_turn_ms(int k, const std::vector<Frame> &turn) {
  const host::Framebuffer &fb = host::framebuffer();
  SDL_Window *w = sdl()->CreateWindow("trivial", 0, 0, fb.width * k, fb.height * k, 0);
  if (!w) return -1;
  SDL_Event e;
  for (int i = 0; i < 20; ++i) {
    while (sdl()->PollEvent(&e)) {
    }
    usleep(10000);
  }
  SDL_Surface *s = sdl()->GetWindowSurface(w);
  sdl()->FillRect(s, nullptr, 0);
  sdl()->UpdateWindowSurface(w);
  const double start = cpu_ms();
  Uint32 colour = 0;
  for (const Frame &f : turn) {
    SDL_Rect out[64];
    int n = 0;
    for (const host::Rect &r : f) {
      out[n] = SDL_Rect{r.x * k, r.y * k, r.w * k, r.h * k};
      sdl()->FillRect(s, &out[n], colour += 0x010203);
      ++n;
    }
    sdl()->UpdateWindowSurfaceRects(w, out, n);
    while (sdl()->PollEvent(&e)) {
    }
  }
  const double ms = cpu_ms() - start;
  sdl()->DestroyWindow(w);
  return ms;
}

void BM_window_turn(benchmark::State &state) {
  const int k = static_cast<int>(state.range(0));
  use_scale(k);
  bench::Best best;  // the least disturbed turn of each, in nanoseconds
  long turns = 0, rects = 0, pixels = 0, shown = 0;
  for (auto _ : state) {
    bench::board_with(40);
    redraw(&geometry.work);
    settle(50);
    frames.clear();
    host::watch_damage(note_frame);
    recording = true;
    const double start = cpu_ms();
    do_key(KEY_WAIT, 0);
    settle(0);
    const double program = cpu_ms() - start;
    recording = false;
    const std::vector<Frame> turn = frames;
    best.take(program * 1e6, trivial_turn_ms(k, turn) * 1e6);
    shown += static_cast<long>(turn.size());
    for (const Frame &f : turn)
      for (const host::Rect &r : f) rects++, pixels += static_cast<long>(r.w) * r.h;
    turns++;
    settle(100);
  }
  bench::report_ratio(state, best, 2.0);
  state.counters["frames_per_turn"] = static_cast<double>(shown) / turns;
  state.counters["rects_per_turn"] = static_cast<double>(rects) / turns;
  state.counters["pixels_per_turn"] = static_cast<double>(pixels) / turns;
  state.SetLabel("scale " + std::to_string(k) + ", CPU per turn: program / trivial SDL program");
}

// The pixels one turn presents in the window at scale 1, at a count of
// pursuers (the argument), against the pixels that changed on the screen
// from frame to frame (target: within 1.5 times).
void BM_window_presented(benchmark::State &state) {
  use_scale(1);
  const int movers = static_cast<int>(state.range(0));
  long presented = 0, changed = 0, turns = 0;
  for (auto _ : state) {
    bench::board_with(movers);
    redraw(&geometry.work);
    settle(50);
    const host::Framebuffer &fb = host::framebuffer();
    last_screen.assign(fb.pixels, fb.pixels + static_cast<size_t>(fb.width) * fb.height);
    frames.clear();
    changed_pixels = 0;
    host::watch_damage(note_frame);
    recording = counting_changes = true;
    do_key(KEY_WAIT, 0);
    settle(0);
    recording = counting_changes = false;
    for (const Frame &f : frames)
      for (const host::Rect &r : f) presented += static_cast<long>(r.w) * r.h;
    changed += changed_pixels;
    turns++;
    settle(100);
  }
  bench::Best best;
  best.take(static_cast<double>(presented) / turns, static_cast<double>(changed) / turns);
  bench::report_ratio(state, best, 1.5);
  state.SetLabel(std::to_string(movers) + " pursuers, pixels presented / changed a turn");
}

void BM_window_resident_mb(benchmark::State &state) {
  long kb = 0;
  for (auto _ : state) kb = status_kb("VmRSS:");
  report(state, kb / 1024.0, 25.0, 1.0);
  state.SetLabel("MB resident with the window open");
}

void BM_window_threads(benchmark::State &state) {
  int n = 0;
  for (auto _ : state) n = threads();
  report(state, n, 2, 1.0);
  state.SetLabel("threads: the program's and the waker, no OpenGL");
}

}  // namespace

// ---------------------------------------------------------------- the runner

namespace {
bool ran = false;
}

extern "C" short __wrap_mt_evnt_multi(short type, short clicks, short which_button, short which_state,
                                      short ee1, short x1, short y1, short w1, short h1, short ee2,
                                      short x2, short y2, short w2, short h2, short msg[8],
                                      unsigned long interval, short *out_x, short *out_y,
                                      short *button_state, short *key_state, short *key,
                                      short *return_count, short *global) {
  if ((type & MU_MESAG) && !(type & MU_TIMER) && !ran) {
    // The first wait of the event loop: the window is up. Hand the
    // messages of the start-up to the program, then measure.
    ran = true;
    settle(300);
    for (;;) {
      short m[8] = {}, d = 0;
      const short ev = __real_mt_evnt_multi(MU_MESAG | MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, m, 0, &d, &d, &d, &d, &d, &d, aes_global);
      if (!(ev & MU_MESAG)) break;
      if (!message_wdial(m)) do_message(m);
    }
    if (geometry.zoom != 1) toggle_zoom();
    const int picked = host::config().scale;
    std::fprintf(stderr, "window_bench: screen %dx%d, scale %d\n", host::framebuffer().width,
                host::framebuffer().height, picked);
    benchmark::RegisterBenchmark("BM_window_turn", BM_window_turn)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);
    if (picked != 1)
      benchmark::RegisterBenchmark("BM_window_turn", BM_window_turn)->Arg(picked)->Iterations(20)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_window_presented", BM_window_presented)
        ->Arg(10)->Arg(50)->Arg(100)->Arg(150)->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_window_resident_mb", BM_window_resident_mb)->Iterations(1);
    benchmark::RegisterBenchmark("BM_window_threads", BM_window_threads)->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    for (int i = 0; i < 8; ++i) msg[i] = 0;
    msg[0] = AP_TERM;
    return MU_MESAG;
  }
  return __real_mt_evnt_multi(type, clicks, which_button, which_state, ee1, x1, y1, w1, h1, ee2, x2,
                              y2, w2, h2, msg, interval, out_x, out_y, button_state, key_state, key,
                              return_count, global);
}

int main(int argc, char **argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WINDOW_BENCH_UNDER_XVFB")) {
    // No display: the same run under Xvfb, on a 1920 x 1080 display.
    setenv("WINDOW_BENCH_UNDER_XVFB", "1", 1);
    std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                             const_cast<char *>("-s"), const_cast<char *>("-screen 0 1920x1080x24")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::perror("window_bench: xvfb-run");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  char tmpl[] = "/tmp/window_bench_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = std::string(tmpl) + "/";
  fs::copy_file(REVAZI_RSC, dir + "REVAZI.RSC");
  setenv("GEMHOST_DISPLAY", "window", 1);
  setenv("GEMHOST_CLOCK", "virtual", 1);
  setenv("GEMHOST_APPDIR", dir.c_str(), 1);
  for (const char *v : {"GEMHOST_PIXEL", "GEMHOST_SCRIPT"}) unsetenv(v);
  // The screen and scale the host picks for a 1920 x 1080 display, whatever
  // display this runs on.
  const host::ScreenFit fit = host::fit_display(host::DisplayArea{1920, 1080, 1920, 1080}, host::PixelShape{});
  setenv("GEMHOST_SCREEN", (std::to_string(fit.width) + "x" + std::to_string(fit.height) + "x8").c_str(), 1);
  setenv("GEMHOST_SCALE", std::to_string(fit.scale).c_str(), 1);
  const int code = revazi::run();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ran ? code : 1;
}
