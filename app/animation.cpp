// The turn animation and the cell refresh. Owns the mover table of one turn
// and the per-cell marks of one animation (cells to repaint, cells left,
// arrivals and the last arriving sprite). Moving pieces are drawn in XOR, so
// drawing an image a second time at the same place erases it and nothing
// under them is saved. Invariants: between animate_turn and the following
// update_cells `shown` holds what the screen shows, or -1 where a cell must
// be repainted; at every other time it equals the cells' display codes. Each
// drawing pass holds the screen lock and hides the pointer only for itself,
// and walks the window's rectangle list cut to the desktop and the board area.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "app/revazi.h"
#include "game/game.h"
#include "platform/hostsys.h"
#include "sprites/sprites.h"

namespace revazi {

namespace {

constexpr int CELLS = GAME_W * GAME_H;
constexpr int MAX_MOVERS = 160;

struct Mover {
  short from_x, from_y, to_x, to_y, sprite;
};

Mover mover[MAX_MOVERS];
uint8_t prep[CELLS];
uint8_t start[CELLS];
uint8_t ends[CELLS];
uint8_t ender[CELLS];
signed char want[CELLS];  // display codes of one refresh

int at(int column, int row) { return row * GAME_W + column; }
signed char &shown_at(int index) { return drawing.shown[index / GAME_W][index % GAME_W]; }

bool black_on_white(short role) { return drawing.col[role] == 1 && drawing.col[3] == 0; }

// The cell's screen rectangle meets cur_clip by at least one pixel each way.
bool cell_in_clip(int column, int row) {
  const short x = static_cast<short>(geometry.gx + column * geometry.cw),
              y = static_cast<short>(geometry.gy + row * geometry.ch);
  return x < drawing.cur_clip.g_x + drawing.cur_clip.g_w &&
         x + geometry.cw > drawing.cur_clip.g_x &&
         y < drawing.cur_clip.g_y + drawing.cur_clip.g_h && y + geometry.ch > drawing.cur_clip.g_y;
}

// One drawing pass: `paint` runs once for every visible piece of the board
// area, with the VDI clip and cur_clip set to it.
template <typename Paint>
void pass(bool cell_attributes, Paint paint) {
  window_pass(geometry.work, [&](const GRECT &r) {
    if (cell_attributes) {
      vswr_mode(shell.vh, MD_REPLACE);
      vsf_perimeter(shell.vh, 0);
      vsl_type(shell.vh, SOLID);
    }
    clip_to(r);
    paint();
  });
}

// Repaints every cell marked in prep with the code that `shown` holds.
void draw_shown() {
  pass(true, [] {
    for (int r = 0; r < GAME_H; r++)
      for (int c = 0; c < GAME_W; c++)
        if (prep[at(c, r)] && cell_in_clip(c, r))
          draw_cell(static_cast<short>(c), static_cast<short>(r), drawing.shown[r][c]);
  });
}

// Moves the XOR images of movers first .. first + count - 1 from progress
// old to progress now (0 the from cell, 256 the to cell); old < 0 only draws.
void anim_frame(short first, short count, short old, short now) {
  pass(false, [=] {
    for (int i = first; i < first + count; i++) {
      const Mover &m = mover[i];
      const int dx = (m.to_x - m.from_x) * geometry.cw, dy = (m.to_y - m.from_y) * geometry.ch;
      const short bx = static_cast<short>(geometry.gx + m.from_x * geometry.cw);
      const short by = static_cast<short>(geometry.gy + m.from_y * geometry.ch);
      const short nx = static_cast<short>(dx * now / 256), ny = static_cast<short>(dy * now / 256);
      if (old >= 0) {
        const short ox = static_cast<short>(dx * old / 256),
                    oy = static_cast<short>(dy * old / 256);
        if (ox == nx && oy == ny) continue;
        sprite_xor(m.sprite, static_cast<short>(bx + ox), static_cast<short>(by + oy),
                   &drawing.cur_clip);
      }
      sprite_xor(m.sprite, static_cast<short>(bx + nx), static_cast<short>(by + ny),
                 &drawing.cur_clip);
    }
  });
}

// What the screen shows where pieces left or arrived once the movement ends.
void settle(int movers) {
  std::memset(start, 0, sizeof start);
  std::memset(ends, 0, sizeof ends);
  for (int i = 0; i < movers; i++) {
    const Mover &m = mover[i];
    start[at(m.from_x, m.from_y)] = 1;
    const int to = at(m.to_x, m.to_y);
    if (ends[to] != 255) ends[to]++;
    ender[to] = static_cast<uint8_t>(m.sprite);
  }
  for (int i = 0; i < CELLS; i++) {
    if (!start[i] && ends[i] == 0) continue;
    signed char &s = shown_at(i);
    if (session.grid || (!start[i] && s != 0) || ends[i] >= 2)
      s = -1;
    else if (ends[i] == 0)
      s = 0;
    else if (ender[i] == SPRITE_ZYROK)
      s = black_on_white(0) ? PIECE_ZYROK : -1;
    else
      s = black_on_white(1) ? PIECE_PLAYER : -1;
  }
}

// Whether every cell already shows its display code after the turn: the
// view was scrolled and redrawn before the animation. Before a turn that
// moved anything this never holds, since every pursuer's step brings it one
// cell closer to the player, so its cells cannot all be taken again.
bool shows_the_turn() {
  for (int r = 0; r < GAME_H; r++)
    for (int c = 0; c < GAME_W; c++)
      if (drawing.shown[r][c] != display_code(static_cast<short>(c), static_cast<short>(r)))
        return false;
  return true;
}

}  // namespace

void update_cells() {
  int differ = 0;
  for (int r = 0; r < GAME_H; r++)
    for (int c = 0; c < GAME_W; c++) {
      want[at(c, r)] =
          static_cast<signed char>(display_code(static_cast<short>(c), static_cast<short>(r)));
      if (want[at(c, r)] != drawing.shown[r][c]) differ++;
    }
  if (differ != 0 && window.win >= 0 && !window.iconified) {
    pass(true, [] {
      for (int r = 0; r < GAME_H; r++)
        for (int c = 0; c < GAME_W; c++)
          if (want[at(c, r)] != drawing.shown[r][c] && cell_in_clip(c, r))
            draw_cell(static_cast<short>(c), static_cast<short>(r), want[at(c, r)]);
    });
  }
  for (int i = 0; i < CELLS; i++) shown_at(i) = want[i];
}

void animate_turn() {
  if (window.win < 0 || window.iconified) return;
  const game_move_rec *steps = nullptr;
  const int n = game_moves(&steps);
  short from_x = 0, from_y = 0;
  const bool walked = game_player_from(&from_x, &from_y) != 0;
  const short px = static_cast<short>(game_player_x()), py = static_cast<short>(game_player_y());
  const bool player_moves = walked && (from_x != px || from_y != py);

  const int k = std::clamp(n, 0, MAX_MOVERS - 1);
  for (int i = 0; i < k; i++)
    mover[i] = {steps[i].from_x, steps[i].from_y, steps[i].to_x, steps[i].to_y, SPRITE_ZYROK};
  int m = k;
  if (player_moves) mover[m++] = {from_x, from_y, px, py, SPRITE_PLAYER};
  if (m == 0) return;

  std::memset(prep, 0, sizeof prep);
  const bool redrawn = shows_the_turn();
  if (redrawn) {
    // The pieces show where they arrive: every cell that a piece leaves or
    // reaches is painted empty and all the images start in their from cells.
    for (int i = 0; i < m; i++)
      for (const int cell :
           {at(mover[i].from_x, mover[i].from_y), at(mover[i].to_x, mover[i].to_y)}) {
        shown_at(cell) = 0;
        prep[cell] = 1;
      }
    draw_shown();
    anim_frame(0, static_cast<short>(m), -1, 0);
  }
  if (!redrawn && k >= 1 && !black_on_white(0)) {
    for (int i = 0; i < k; i++) {
      const int from = at(mover[i].from_x, mover[i].from_y);
      shown_at(from) = 0;
      prep[from] = 1;
    }
    draw_shown();
    anim_frame(0, static_cast<short>(k), -1, 0);
    std::memset(prep, 0, sizeof prep);
  }
  if (!redrawn && player_moves) {
    for (int i = 0; i < CELLS; i++)
      if (shown_at(i) >= 16) {
        shown_at(i) = 0;
        prep[i] = 1;
      }
    drawing.shown[from_y][from_x] = 0;
    prep[at(from_x, from_y)] = 1;
    draw_shown();
    anim_frame(static_cast<short>(m - 1), 1, -1, 0);
  }

  constexpr clock_t slide = CLOCK_TICKS_PER_SECOND / 5;  // the pieces slide for 200 ms
  const clock_t t0 = clock();
  short prev = 0;
  for (;;) {
    const clock_t d = clock() - t0;
    const short p = static_cast<short>(d >= slide ? 256 : d * 256 / slide);
    if (p != prev) {
      anim_frame(0, static_cast<short>(m), prev, p);
      prev = p;
    }
    if (p > 255) break;
    mt_evnt_timer(10, aes_global);
  }
  settle(m);
}

void do_screwdriver() {
  if (!game_screwdriver_ready() || game_is_over()) return;
  if (window.win >= 0 && !window.iconified) {
    const short x0 = static_cast<short>(geometry.gx + (game_player_x() - 1) * geometry.cw);
    const short y0 = static_cast<short>(geometry.gy + (game_player_y() - 1) * geometry.ch);
    const short x1 = std::max(x0, geometry.gx), y1 = std::max(y0, geometry.gy);
    const short x2 =
        static_cast<short>(std::min(x0 + 3 * geometry.cw, geometry.gx + GAME_W * geometry.cw));
    const short y2 =
        static_cast<short>(std::min(y0 + 3 * geometry.ch, geometry.gy + GAME_H * geometry.ch));
    const GRECT block{x1, y1, static_cast<short>(x2 - x1), static_cast<short>(y2 - y1)};
    if (block.g_w >= 1 && block.g_h >= 1) {
      for (int flash = 0; flash < 2; flash++) {
        if (flash == 1) mt_evnt_timer(150, aes_global);
        window_pass(block, [](const GRECT &b) {
          vswr_mode(shell.vh, MD_XOR);
          vsf_interior(shell.vh, FIS_SOLID);
          vsf_style(shell.vh, 0);
          vsf_color(shell.vh, 1);
          short pxy[4] = {b.g_x, b.g_y, static_cast<short>(b.g_x + b.g_w - 1),
                          static_cast<short>(b.g_y + b.g_h - 1)};
          vs_clip(shell.vh, 1, pxy);
          vr_recfl(shell.vh, pxy);
          vswr_mode(shell.vh, MD_REPLACE);
        });
      }
    }
  }
  after_turn(game_screwdriver());
}

}  // namespace revazi
