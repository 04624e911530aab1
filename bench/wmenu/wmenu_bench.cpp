// The window menu bar's costs inside an open menu (1024 x 768, 8 planes,
// headless, virtual clock). Every pixel of pointer movement is one pass of
// the menu's loop, so:
//  - a pass whose move keeps the highlight (nothing is drawn) against one
//    whose move shifts it to the next entry (two entries redrawn);
//  - the opening and closing of a box (saved, drawn, put back) on its own.
// Each pass also carries a key that the open menu ignores, since moves that
// follow one another in the input queue merge into one.
#include <benchmark/benchmark.h>

#include <memory>

#include "host/machine/host.h"
#include "platform/gem.h"
#include "platform/toolkit.h"
#include "tests/wmenu/menu_tree.h"
#include "wmenu/wmenu.h"

namespace {

using wmenu_test::MenuTree;

constexpr int kPasses = 30;  // moves per opening; the queue holds 64 events
constexpr unsigned short kAltF = 0x2100, kPlainX = 0x2D78, kEsc = 0x011B;

struct Bench {
  std::unique_ptr<MenuTree> menu;
  WMENU *wm = nullptr;
  short win = -1;
};

Bench &bench() {
  static Bench b = [] {
    Bench b;
    host::Config c;
    c.display = host::Display::Headless;
    c.virtual_clock = true;
    c.appdir = WMENU_RSC_DIR;
    host::boot_with(c);
    char rsc_name[] = "REVAZI.RSC";  // the binding takes a char *
    init_app(rsc_name);
    b.menu = std::make_unique<MenuTree>(std::vector<wmenu_test::TitleDef>{
        {" File ", 0, {{"  New      ^N"}, {"  Open      O"}, {"  Save      S"}, {"  Quit     ^Q"}}},
        {" Edit ", 0, {{"  Cut      ^X"}}}});
    b.wm = wmenu_create(-1, b.menu->tree());
    GRECT work{100, 120, 640, 400}, border;
    mt_wind_calc_grect(WC_BORDER, NAME | MOVER, &work, &border, aes_global);
    b.win = mt_wind_create_grect(NAME | MOVER, &border, aes_global);
    mt_wind_open_grect(b.win, &border, aes_global);
    wmenu_window(b.wm, b.win);
    wmenu_redraw_bar(b.wm);
    return b;
  }();
  return b;
}

void push_key(unsigned short key, unsigned short kstate = 0) {
  host::RawEvent e{host::EventKind::Key};
  e.key = key;
  e.kstate = kstate;
  host::push_event(e);
}

void push_move(int x, int y) {
  host::RawEvent e{host::EventKind::Move};
  e.x = static_cast<int16_t>(x);
  e.y = static_cast<int16_t>(y);
  host::push_event(e);
}

// One opening by Alternate+F (the first entry highlighted), `moves` pointer
// moves inside the box, alternating between the first entry's two halves
// (same) or between the first and the second entry (shift), then Esc.
void run_menu(benchmark::State &state, int moves, bool shift) {
  Bench &b = bench();
  OBJECT *tree = wmenu_tree(b.wm);
  GRECT title;
  mt_objc_offset(tree, b.menu->title(0), &title.g_x, &title.g_y, aes_global);
  const int x = title.g_x + 10;
  const int y0 = title.g_y + wmenu_height(b.wm) + gl_hchar / 2;
  for (auto _ : state) {
    for (int i = 0; i < moves; ++i) {
      push_move(x + (shift ? 0 : (i & 1) * 20), y0 + (shift ? (i & 1) * gl_hchar : 0));
      push_key(kPlainX);
    }
    push_key(kEsc);
    short t = -1, e = -1;
    if (wmenu_key(b.wm, K_ALT, static_cast<short>(kAltF), &t, &e) != 0)
      state.SkipWithError("the menu did not close by Esc");
  }
  state.SetItemsProcessed(state.iterations() * (moves ? moves : 1));
}

void BM_OpenAndClose(benchmark::State &state) { run_menu(state, 0, false); }
void BM_MoveKeepsHighlight(benchmark::State &state) { run_menu(state, kPasses, false); }
void BM_MoveShiftsHighlight(benchmark::State &state) { run_menu(state, kPasses, true); }

BENCHMARK(BM_OpenAndClose);
BENCHMARK(BM_MoveKeepsHighlight);
BENCHMARK(BM_MoveShiftsHighlight);

}  // namespace

BENCHMARK_MAIN();
