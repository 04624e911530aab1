// Speed of the VDI against its targets, measured in one run: a whole-screen
// vr_recfl on 1024 x 768 x 8 next to a memset of the same bytes (target:
// within 2x), the fills of a board's redraw next to a memset of the board's
// area (no target of their own: they are the largest part of the program's
// redraw), a vrt_cpyfm of a 28 x 26 one-plane raster (target: at most
// 1 microsecond), and the CPU an idle wait costs (target: none), headless
// and, when a display is there, in the SDL window, timed and without a timer.
// Without targets, for the board's redraw: a small fill's cost besides its
// pixels, a pursuer's copy, the parts of a neighbour mark (a short line of
// one and of three segments, a small triangle), and the replace-mode copy of
// a board-sized raster in rows of cells and whole.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/machine/lower.h"
#include "platform/gem.h"

namespace {

short open_screen(host::Display display, int w, int h, int planes) {
  host::Config c;
  c.display = display;
  c.width = w;
  c.height = h;
  c.planes = planes;
  c.scale = 1;
  std::string error;
  if (!host::try_boot(c, &error)) return 0;
  short vh = host::vdi_screen_handle();
  short in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, out[57];
  v_opnvwk(in, &vh, out);
  return vh;
}

void BM_RecflWholeScreen(benchmark::State &state) {
  short vh = open_screen(host::Display::Headless, 1024, 768, 8);
  vsf_interior(vh, FIS_SOLID);
  short pxy[4] = {0, 0, 1023, 767};
  int pen = 0;
  for (auto _ : state) {
    vsf_color(vh, static_cast<short>(pen++ & 255));
    vr_recfl(vh, pxy);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1024 * 768);
  host::shutdown();
}
BENCHMARK(BM_RecflWholeScreen);

void BM_MemsetSameBytes(benchmark::State &state) {
  open_screen(host::Display::Headless, 1024, 768, 8);
  uint8_t *p = host::framebuffer().pixels;
  int pen = 0;
  for (auto _ : state) {
    std::memset(p, pen++ & 255, 1024 * 768);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1024 * 768);
  host::shutdown();
}
BENCHMARK(BM_MemsetSameBytes);

// The fills of a board's redraw at double size, as the program makes them:
// a 50 % grey over the whole area, a white 840 x 560 board inside it, then
// the grid of 29 column and 19 row lines two pixels wide in a user pattern,
// transparent; next to a memset of the area's bytes.
short kArea[4] = {4, 30, 1019, 541};
constexpr short kBoardX = 92, kBoardY = 40;

void board_fills(short vh, int parts) {
  short pxy[4];
  if (parts & 1) {
    vswr_mode(vh, MD_REPLACE);
    vsf_interior(vh, FIS_PATTERN);
    vsf_style(vh, 4);
    vsf_color(vh, 1);
    vr_recfl(vh, kArea);
    vsf_interior(vh, FIS_SOLID);
    vsf_color(vh, 0);
    short board[4] = {kBoardX, kBoardY, kBoardX + 839, kBoardY + 559};
    vr_recfl(vh, board);
  }
  if (parts & 2) {
    vswr_mode(vh, MD_TRANS);
    vsf_interior(vh, FIS_USER);
    vsf_color(vh, 8);
    for (short i = 1; i < 30; ++i) {
      pxy[0] = pxy[2] = static_cast<short>(kBoardX + 28 * i);
      pxy[2] = static_cast<short>(pxy[2] + 1);
      pxy[1] = kBoardY;
      pxy[3] = kBoardY + 559;
      vr_recfl(vh, pxy);
    }
    for (short j = 1; j < 20; ++j) {
      pxy[0] = kBoardX;
      pxy[2] = kBoardX + 839;
      pxy[1] = static_cast<short>(kBoardY + 28 * j);
      pxy[3] = static_cast<short>(pxy[1] + 1);
      vr_recfl(vh, pxy);
    }
    vswr_mode(vh, MD_REPLACE);
  }
}

// Argument: 1 the grey and the board, 2 the grid, 3 both.
void BM_BoardFills(benchmark::State &state) {
  short vh = open_screen(host::Display::Headless, 1024, 768, 8);
  short grid[16];
  for (int i = 0; i < 16; ++i) grid[i] = static_cast<short>(0xC0C0 >> (i & 6));
  vsf_udpat(vh, grid, 1);
  vs_clip(vh, 1, kArea);
  const int parts = static_cast<int>(state.range(0));
  for (auto _ : state) {
    board_fills(vh, parts);
    benchmark::ClobberMemory();
  }
  host::shutdown();
}
BENCHMARK(BM_BoardFills)->Arg(1)->Arg(2)->Arg(3);

// One grid line's piece in a cell, 2 x 28, in the grid's user pattern and
// transparent, always at the same place (its pixels stay in the cache): what
// a small fill costs besides its pixels.
void BM_NarrowFill(benchmark::State &state) {
  short vh = open_screen(host::Display::Headless, 1024, 768, 8);
  short grid[16];
  for (int i = 0; i < 16; ++i) grid[i] = static_cast<short>(0xC0C0 >> (i & 6));
  vsf_udpat(vh, grid, 1);
  vs_clip(vh, 1, kArea);
  vswr_mode(vh, MD_TRANS);
  vsf_interior(vh, FIS_USER);
  vsf_color(vh, 8);
  short pxy[4] = {kBoardX + 28, kBoardY, kBoardX + 29, kBoardY + 27};
  for (auto _ : state) {
    vr_recfl(vh, pxy);
    benchmark::ClobberMemory();
  }
  host::shutdown();
}
BENCHMARK(BM_NarrowFill);

// A replace-mode copy of a one-plane raster as large as the board at double
// size, at the board's place, 28 rows a call (first argument 1) or all in
// one (0); from the raster's first column, or from its column 5 (second
// argument), whose rows start inside a word.
void BM_CpyfmBoard(benchmark::State &state) {
  short vh = open_screen(host::Display::Headless, 1024, 768, 8);
  static uint16_t data[560 * 54];
  for (int i = 0; i < 560 * 54; ++i) data[i] = static_cast<uint16_t>(0x9E37 * (i + 1));
  MFDB src{data, 864, 560, 54, 0, 1, 0, 0, 0};
  MFDB screen{};
  short colours[2] = {9, 0};
  const int band = state.range(0) ? 28 : 560;
  const auto sx = static_cast<short>(state.range(1));
  for (auto _ : state) {
    for (int y = 0; y < 560; y += band) {
      short pxy[8] = {sx, static_cast<short>(y), static_cast<short>(sx + 839), static_cast<short>(y + band - 1), kBoardX,
                      static_cast<short>(kBoardY + y), kBoardX + 839, static_cast<short>(kBoardY + y + band - 1)};
      vrt_cpyfm(vh, MD_REPLACE, pxy, &src, &screen, colours);
    }
    benchmark::ClobberMemory();
  }
  host::shutdown();
}
BENCHMARK(BM_CpyfmBoard)->Args({0, 0})->Args({1, 0})->Args({0, 5});

// A neighbour mark's parts, solid and inside the clip: its line of one
// segment (argument 2) or three (4), a few pixels long, or its head, a
// triangle 13 rows high (3).
void BM_MarkPart(benchmark::State &state) {
  short vh = open_screen(host::Display::Headless, 1024, 768, 8);
  vs_clip(vh, 1, kArea);
  vswr_mode(vh, MD_REPLACE);
  vsl_type(vh, SOLID);
  vsl_color(vh, 1);
  vsf_interior(vh, FIS_SOLID);
  vsf_perimeter(vh, 0);
  vsf_color(vh, 1);
  short pxy[8] = {300, 300, 310, 306, 304, 312, 300, 300};
  const int part = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (part == 3) v_fillarea(vh, 3, pxy);
    else v_pline(vh, static_cast<short>(part), pxy);
    benchmark::ClobberMemory();
  }
  host::shutdown();
}
BENCHMARK(BM_MarkPart)->Arg(2)->Arg(4)->Arg(3);

void BM_MemsetBoardArea(benchmark::State &state) {
  open_screen(host::Display::Headless, 1024, 768, 8);
  uint8_t *p = host::framebuffer().pixels;
  int pen = 0;
  for (auto _ : state) {
    for (int y = kArea[1]; y <= kArea[3]; ++y)
      std::memset(p + y * 1024 + kArea[0], pen & 255, kArea[2] - kArea[0] + 1);
    ++pen;
    benchmark::ClobberMemory();
  }
  host::shutdown();
}
BENCHMARK(BM_MemsetBoardArea);

// The double-size rubble piece: 28 x 26, two words a row.
void BM_CpyfmSprite(benchmark::State &state) {
  short vh = open_screen(host::Display::Headless, 1024, 768, 8);
  static uint16_t data[26 * 2];
  for (int i = 0; i < 26 * 2; ++i) data[i] = static_cast<uint16_t>(i & 1 ? 0xA5A0 : 0x5AF3);
  MFDB src{data, 32, 26, 2, 0, 1, 0, 0, 0};
  MFDB screen{};
  short colours[2] = {9, 0};
  short pxy[8] = {0, 0, 27, 25, 300, 200, 327, 225};
  const short mode = static_cast<short>(state.range(0));
  for (auto _ : state) {
    vrt_cpyfm(vh, mode, pxy, &src, &screen, colours);
    benchmark::ClobberMemory();
  }
  host::shutdown();
}
BENCHMARK(BM_CpyfmSprite)->Arg(MD_TRANS)->Arg(MD_XOR)->Arg(MD_REPLACE);

// A pursuer as the board shows it at double size: a 14 x 20 raster, one
// word a row, transparent, within the clip of a redraw. Arguments: the rows
// copied (20, or 1 for what a copy costs besides its pixels) and the cells
// taken in turn: the board's 150 (its rows wait for the cache), or 5 of one
// row, whose pixels stay in the cache as a redraw's do right after the row
// of cells beneath.
void BM_CpyfmPursuer(benchmark::State &state) {
  short vh = open_screen(host::Display::Headless, 1024, 768, 8);
  static uint16_t data[20];
  for (int i = 0; i < 20; ++i) data[i] = static_cast<uint16_t>((0x9E37 * (i + 1)) & 0xFFFC);
  MFDB src{data, 16, 20, 1, 0, 1, 0, 0, 0};
  MFDB screen{};
  vs_clip(vh, 1, kArea);
  short colours[2] = {1, 0};
  const auto last = static_cast<short>(state.range(0) - 1);
  const int cells = static_cast<int>(state.range(1)), step = cells > 5 ? 7 : 1;
  int cell = 0;
  for (auto _ : state) {
    const auto x = static_cast<short>(kBoardX + 7 + 28 * (cell % 30)),
               y = static_cast<short>(kBoardY + 4 + 28 * (cell / 30));
    short pxy[8] = {0, 0, 13, last, x, y, static_cast<short>(x + 13), static_cast<short>(y + last)};
    vrt_cpyfm(vh, MD_TRANS, pxy, &src, &screen, colours);
    cell = (cell + step) % cells;
    benchmark::ClobberMemory();
  }
  host::shutdown();
}
BENCHMARK(BM_CpyfmPursuer)->Args({20, 150})->Args({20, 5})->Args({1, 5});

// The CPU time of the whole process between two readings, in milliseconds.
double cpu_ms(const rusage &before, const rusage &after) {
  return 1000.0 * ((after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                   (after.ru_stime.tv_sec - before.ru_stime.tv_sec)) +
         1e-3 * ((after.ru_utime.tv_usec - before.ru_utime.tv_usec) +
                 (after.ru_stime.tv_usec - before.ru_stime.tv_usec));
}

// One idle wait of half a second: the CPU column is what it cost.
void idle(benchmark::State &state, host::Display display) {
  if (!open_screen(display, 640, 400, 1)) {
    state.SkipWithError("no screen");
    return;
  }
  // A second for the first present and what the window system sends at first.
  host::RawEvent e;
  for (int64_t end = host::clock_ms() + 1000; host::clock_ms() < end;) {
    host::wait_input(end);
    while (host::pop_event(&e)) {
    }
  }
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  for (auto _ : state) {
    // Half a second of waiting; events the window system sends are taken.
    int64_t end = host::clock_ms() + 500;
    while (host::clock_ms() < end) {
      host::wait_input(end);
      while (host::pop_event(&e)) {
      }
    }
  }
  getrusage(RUSAGE_SELF, &after);
  state.counters["cpu_ms_per_s"] = cpu_ms(before, after) / (0.5 * static_cast<double>(state.iterations()));
  host::shutdown();
}

void BM_IdleWaitHeadless(benchmark::State &state) { idle(state, host::Display::Headless); }
BENCHMARK(BM_IdleWaitHeadless)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_IdleWaitWindow(benchmark::State &state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  idle(state, host::Display::Window);
}
BENCHMARK(BM_IdleWaitWindow)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The program's wait for input without a timer, in the window: another
// thread reads the process's CPU time from one to three seconds into the
// wait, while nothing happens, then sends SIGTERM; the counters are that
// CPU time a second and how long the end took to arrive after the signal.
void BM_BlockingWaitWindow(benchmark::State &state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  double cpu = 0, late = 0;
  for (auto _ : state) {
    if (!open_screen(host::Display::Window, 640, 400, 1)) {
      state.SkipWithError("no screen");
      return;
    }
    std::atomic<int64_t> sent{0};
    std::thread sender([&sent, &cpu] {
      rusage before{}, after{};
      std::this_thread::sleep_for(std::chrono::seconds(1));  // the window settles
      getrusage(RUSAGE_SELF, &before);
      std::this_thread::sleep_for(std::chrono::seconds(2));
      getrusage(RUSAGE_SELF, &after);
      cpu += cpu_ms(before, after) / 2.0;
      sent = host::wall_ms();
      kill(getpid(), SIGTERM);
    });
    host::RawEvent e;
    bool term = false;
    while (!term) {
      host::wait_input(-1);
      while (host::pop_event(&e)) term |= e.kind == host::EventKind::Term;
    }
    const int64_t arrived = host::wall_ms();
    sender.join();
    late += static_cast<double>(arrived - sent);
    host::shutdown();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_s"] = cpu / n;
  state.counters["term_after_ms"] = late / n;
}
BENCHMARK(BM_BlockingWaitWindow)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
