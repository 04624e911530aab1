// The board view's costs, measured inside the running program (1024 x 768,
// 8 planes, headless, virtual clock):
//  - a full redraw of the board at zoom 2 with the grid and 150 pursuers,
//    against a memset of the same pixels, timed in turn in one run (target:
//    within 4 times), also at 640 x 400 x 1, on each copy tier that runs;
//  - the share of the board that the cell refresh repaints after a turn;
//  - the CPU cost of one turn from the key press to the last frame drawn
//    (target: at most 2 ms; the animation's pauses cost nothing here);
//  - the allocations while the window is open (target: none).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/revazi.h"
#include "bench/ratio.h"
#include "game/game.h"
#include "host/machine/copy_tiers.h"
#include "host/machine/host.h"
#include "host/machine/lower.h"
#include "view.h"
#include "bench/support/alloc_count.h"
#include "bench/support/board.h"

using namespace revazi;
using bench::board_with;


namespace {

constexpr short KEY_WAIT = 0x0635;  // the digit 5: wait one turn

const char *screen_name = "";

void use_zoom(unsigned short z) {
  if (geometry.zoom != z) toggle_zoom();
  view::handle_messages();
}


void pursuer_pen(short pen) {
  drawing.user_col[shell.planes][0] = pen;
  apply_colours();
}

void BM_redraw_zoom2_grid_150(benchmark::State &state) {
  use_zoom(2);
  session.grid = 1;
  board_with(150);
  for (auto _ : state) redraw(&geometry.work);
  state.counters["pixels"] = geometry.work.g_w * geometry.work.g_h;
  session.grid = 0;
}
BENCHMARK(BM_redraw_zoom2_grid_150);

void BM_memset_board_zoom2(benchmark::State &state) {
  use_zoom(2);
  const host::Framebuffer &fb = host::framebuffer();
  for (auto _ : state) {
    for (int y = geometry.work.g_y; y < geometry.work.g_y + geometry.work.g_h; y++)
      std::memset(fb.pixels + y * fb.width + geometry.work.g_x, 0x5A,
                  static_cast<size_t>(geometry.work.g_w));
    benchmark::ClobberMemory();
  }
  redraw(&geometry.work);
}
BENCHMARK(BM_memset_board_zoom2);

// The two above timed in turn, four of each an iteration, with each copy
// tier that runs here in use (the label names it).
void BM_RedrawAgainstMemset(benchmark::State &state, const host::CopyTier *tier) {
  const host::CopyTier &found = host::copy_tier();
  host::use_copy_tier(*tier);
  use_zoom(2);
  session.grid = 1;
  board_with(150);
  const host::Framebuffer &fb = host::framebuffer();
  const GRECT work = geometry.work;
  auto memset_board = [&] {
    for (int y = work.g_y; y < work.g_y + work.g_h; y++)
      std::memset(fb.pixels + y * fb.width + work.g_x, 0x5A, static_cast<size_t>(work.g_w));
    benchmark::ClobberMemory();
  };
  bench::against_limit(state, 4.0, 4, [] { redraw(&geometry.work); }, memset_board,
                       std::string(screen_name) + ", " + tier->name);
  redraw(&geometry.work);
  session.grid = 0;
  host::use_copy_tier(found);
}

void register_redraws() {
  for (const host::CopyTier *t : host::copy_tiers())
    if (t->runs())
      benchmark::RegisterBenchmark((std::string("BM_RedrawAgainstMemset/") + t->name).c_str(),
                                   BM_RedrawAgainstMemset, t)
          ->UseManualTime();
}

// One turn of 40 pursuers from the key press on; argument 0: black pursuers
// on white (their XOR images are final), 1: red pursuers (repainted).
void BM_turn(benchmark::State &state) {
  use_zoom(1);
  pursuer_pen(state.range(0) ? 2 : -1);
  long repainted = 0, damaged = 0, turns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    board_with(40);
    redraw(&geometry.work);
    state.ResumeTiming();
    do_key(KEY_WAIT, 0);
    state.PauseTiming();
    // What the refresh of this turn repainted, as the next one would see it:
    // replay the turn's bookkeeping on a fresh board.
    board_with(40);
    redraw(&geometry.work);
    game_move(0, 0);
    show_player();
    animate_turn();
    for (short r = 0; r < 20; r++)
      for (short c = 0; c < 30; c++) repainted += drawing.shown[r][c] != display_code(c, r);
    host::Rect rects[64];
    host::take_damage(rects, 64);
    update_cells();
    const int n = host::take_damage(rects, 64);
    for (int i = 0; i < n; i++) damaged += static_cast<long>(rects[i].w) * rects[i].h;
    turns++;
    state.ResumeTiming();
  }
  const double board = 30.0 * geometry.cw * 20.0 * geometry.ch;
  state.counters["repainted_share"] =
      static_cast<double>(repainted) * geometry.cw * geometry.ch / (board * turns);
  state.counters["damage_share"] = static_cast<double>(damaged) / (board * turns);
  pursuer_pen(-1);
}
BENCHMARK(BM_turn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A session with the window open: turns, redraws and scroll messages; then
// one settings write on its own.
void BM_session_allocations(benchmark::State &state) {
  use_zoom(1);
  long in_play = 0, per_write = 0;
  for (auto _ : state) {
    bench::start_counting();
    for (int t = 0; t < 50; t++) {
      if (t % 2 == 0) board_with(40 + t);  // never caught: no score to save
      do_key(KEY_WAIT, 0);
      redraw(&geometry.wwork);
      short msg[8] = {WM_ARROWED, 0, 0, window.win, WA_DNLINE, 0, 0, 0};
      do_message(msg);
    }
    bench::stop_counting();
    in_play = bench::allocations();
    bench::start_counting();
    save_inf();
    bench::stop_counting();
    per_write = bench::allocations();
  }
  state.counters["allocations_in_play"] = static_cast<double>(in_play);
  state.counters["allocations_per_settings_write"] = static_cast<double>(per_write);
  if (!bench::allocations_counted()) state.SetLabel("not counted under the sanitizers");
}
BENCHMARK(BM_session_allocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The program keeps its state in statics, so each screen runs in a process
// of its own, one after the other, each printing its own report: every
// benchmark on 1024 x 768 x 8, then the redraw figure on 640 x 400 x 1; with
// a filter, the benchmarks it names on both.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  register_redraws();
  view::watch.record = false;  // the runner's own logs would allocate
  const std::string filter = benchmark::GetBenchmarkFilter();
  const bool all = filter.empty() || filter == "." || filter == "all";
  struct Run {
    const char *screen;
    std::string spec;
  } runs[] = {{"1024x768x8", all ? "." : filter},
              {"640x400x1", all ? "BM_RedrawAgainstMemset" : filter}};
  int status = 0;
  for (const Run &r : runs) {
    if (r.spec.empty()) continue;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      screen_name = r.screen;
      const std::string spec = r.spec;
      const int code = view::run(r.screen, [&spec] { benchmark::RunSpecifiedBenchmarks(spec); });
      std::fflush(nullptr);
      _exit(code);
    }
    int st = 0;
    if (child < 0 || waitpid(child, &st, 0) != child || !WIFEXITED(st) || WEXITSTATUS(st) != 0)
      status = 1;
  }
  return status;
}
