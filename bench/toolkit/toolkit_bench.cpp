// A menu box's background (112 x 70 pixels, the size of a pull-down menu of
// a few entries) saved with save_background and put back with
// restore_background, against a memcpy of the same rows out of the screen
// and back in (target: within 2 times), at 1024 x 768 x 8 and 640 x 400 x 1;
// and the heap allocations of the pair (target: none; `make bench` shows a
// figure that allocated as beyond its target).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/ratio.h"
#include "host/machine/host.h"
#include "platform/gem.h"
#include "platform/toolkit.h"
#include "bench/support/alloc_count.h"


namespace {

struct Screen {
  int w, h, planes;
  const char *name;
};
constexpr Screen kScreens[] = {{1024, 768, 8, "1024x768x8"}, {640, 400, 1, "640x400x1"}};

void boot(const Screen &s) {
  host::Config c;
  c.display = host::Display::Headless;
  c.width = s.w;
  c.height = s.h;
  c.planes = s.planes;
  c.virtual_clock = true;
  c.appdir = TOOLKIT_RSC_DIR;
  host::boot_with(c);
  char rsc_name[] = "REVAZI.RSC";  // the binding takes a char *
  init_app(rsc_name);
}

void BM_MenuBoxSaveRestore(benchmark::State &state) {
  const Screen &s = kScreens[state.range(0)];
  boot(s);
  GRECT box{static_cast<short>(gl_desk.g_x + 37), static_cast<short>(gl_desk.g_y + 3), 112, 70};
  const host::Framebuffer &fb = host::framebuffer();
  static uint8_t copy[112 * 70];
  auto save_restore = [&] {
    MFDB save{};
    save_background(&box, &save);
    restore_background(&box, &save);
    benchmark::ClobberMemory();
  };
  auto rows_out_and_in = [&] {
    const uint8_t *from = fb.pixels + static_cast<size_t>(box.g_y) * fb.width + box.g_x;
    for (int r = 0; r < box.g_h; ++r) std::memcpy(copy + r * box.g_w, from + r * fb.width, 112);
    benchmark::ClobberMemory();
    uint8_t *to = fb.pixels + static_cast<size_t>(box.g_y) * fb.width + box.g_x;
    for (int r = 0; r < box.g_h; ++r) std::memcpy(to + r * fb.width, copy + r * box.g_w, 112);
    benchmark::ClobberMemory();
  };
  bench::start_counting();
  bench::against_limit(state, 2.0, 16, save_restore, rows_out_and_in);
  bench::stop_counting();
  // Counted before the counters are set, which allocate; per pair.
  const long n = bench::allocations() / std::max<long>(1, static_cast<long>(state.iterations()) * 16);
  state.counters["allocations"] = static_cast<double>(n);
  std::string label = std::string(s.name) + ", ns";
  if (!bench::allocations_counted()) label += ", allocations not counted under the sanitizers";
  else if (n != 0) label += ", " + std::to_string(n) + " allocations a pair";
  state.SetLabel(label);
  exit_gem();
}
BENCHMARK(BM_MenuBoxSaveRestore)->Arg(0)->Arg(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
