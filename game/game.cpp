// The rules of the one game. This file owns all of its state: the random
// generator, the level and score, the player, the rubble of the board, the
// table of live pursuers in the order they were placed, the move list of the
// last turn, and `here`, the number of live pursuers on each cell.
//
// The table holds only live pursuers, their columns and rows as bytes in two
// arrays of their own, so that the pursuers' step is a plain pass over
// bytes that the compiler turns into vector code. A destroyed pursuer leaves
// the table, the others closing up in their order, so the order of the live
// ones, and with it the move list, is that of their placing. `placed`
// counts the records appended since the level began, destroyed ones among
// them, and bounds the appends of game_test_zyrok.
//
// `here` is kept in step with the table at all times, so that every question
// "does a live pursuer stand on this cell" is one load instead of a scan. The
// pursuers' step rebuilds it from zero as the per-cell counter of arrivals;
// since every live pursuer arrives somewhere, that counter is the new
// occupancy. A pursuer is only ever destroyed together with every other live
// one on its cell (they met, or the cell holds rubble, or it lies next to the
// player), so a destruction sets the cell's entry to 0.
//
// Invariants while a level is played (not dead, some pursuer alive): no two
// live pursuers share a cell, none stands on rubble or on the player, the
// player never stands on rubble, and `alive` is the number of records of the
// table. Rubble only grows within a level. A refused action changes nothing
// at all. The generator is a 64-bit linear congruential one; every draw is
// made in a fixed order, so one seed always gives one game. Everything is a
// fixed-size static: nothing is ever allocated.
#include "game/game.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// The animation reads the move list as plain records of four 16-bit fields.
static_assert(std::is_standard_layout_v<game_move_rec> && sizeof(game_move_rec) == 8);

namespace {

constexpr int CELLS = GAME_W * GAME_H;
constexpr int16_t LEVEL_MAX = INT16_MAX;

uint64_t rnd_state = 1;
int16_t level;
int64_t score;
int16_t px, py;
int16_t pfx, pfy;
uint8_t walked;
uint8_t dead;
uint8_t screwdriver;
uint8_t rubble[CELLS];
uint8_t zx[GAME_MAX_REVAZI], zy[GAME_MAX_REVAZI];  // the live pursuers' columns and rows
int16_t alive;   // records of the table
int16_t placed;  // records appended since the level began
game_move_rec moves[GAME_MAX_REVAZI];
int16_t n_moves;
// Live pursuers per cell, an exact count: there are at most 150.
uint8_t here[CELLS];
static_assert(GAME_MAX_REVAZI < 255);

// One draw: a number from 0 to 32767.
int rnd() {
  rnd_state = rnd_state * 1103515245u + 12345u;
  return static_cast<int>((rnd_state >> 16) & 0x7FFF);
}

// A random cell: the column is drawn first, then the row.
void rnd_cell(int16_t *x, int16_t *y) {
  *x = static_cast<int16_t>(rnd() % GAME_W);
  *y = static_cast<int16_t>(rnd() % GAME_H);
}

int cell_index(int x, int y) { return y * GAME_W + x; }

bool is_neighbour(int ax, int ay, int bx, int by) {
  int ddx = ax - bx, ddy = ay - by;
  return ddx >= -1 && ddx <= 1 && ddy >= -1 && ddy <= 1;
}

bool zyrok_at(int x, int y) { return here[cell_index(x, y)] != 0; }

void append_zyrok(int x, int y) {
  zx[alive] = static_cast<uint8_t>(x);
  zy[alive] = static_cast<uint8_t>(y);
  ++alive;
  ++placed;
  ++here[cell_index(x, y)];
}

// Keeps the records for which keep(i) holds, in their order; every other
// one is destroyed: it scores 10 and leaves its cell empty (the rules
// destroy every live pursuer of a cell together). keep may change the
// board; it sees each record once, in table order, before it is moved.
template <class Keep>
void close_up(Keep keep) {
  int k = 0;
  const int n = alive;
  for (int i = 0; i < n; ++i) {
    const uint8_t x = zx[i], y = zy[i];
    const bool kept = keep(x, y);
    here[cell_index(x, y)] = kept ? here[cell_index(x, y)] : 0;
    zx[k] = x;
    zy[k] = y;
    k += kept;
  }
  score += 10 * (n - k);
  alive = static_cast<int16_t>(k);
}

void clear_board() {
  std::memset(rubble, 0, sizeof rubble);
  std::memset(here, 0, sizeof here);
  alive = 0;
  placed = 0;
  dead = 0;
  screwdriver = 1;
}

void start_level() {
  int want = 5 * level;
  if (want > GAME_MAX_REVAZI - 5) want = GAME_MAX_REVAZI - 5;
  want += 5;
  clear_board();
  n_moves = 0;
  rnd_cell(&px, &py);
  pfx = px;
  pfy = py;
  walked = 0;
  while (alive < want) {
    int16_t x, y;
    do {
      rnd_cell(&x, &y);
    } while (rubble[cell_index(x, y)] || zyrok_at(x, y) || (x == px && y == py) ||
             is_neighbour(x, y, px, py));
    append_zyrok(x, y);
  }
}

// One coordinate a one cell towards b.
uint8_t toward(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (a < b) - (a > b)); }

// Every live pursuer steps towards the player; then the player is caught, or
// the pursuers that met or stepped onto rubble are destroyed. The step is
// made of passes that, all but one, are plain loops over arrays that the
// compiler turns into vector code: the new cells on the byte arrays, the
// move records, the cell indices; then the arrivals, one count up per
// pursuer on a board that starts with 1 on every cell of rubble; and a pass
// over the board that notes whether any cell went above 1 (a meeting, or a
// pursuer on rubble) and takes the rubble out of the counts again. When no
// cell did, nothing can be destroyed and the destruction pass is left out.
int revazi_move() {
  // Counting starts from the rubble: a cell that ends above 1 received a
  // meeting or a pursuer on rubble.
  std::memcpy(here, rubble, sizeof here);
  const uint8_t tx = static_cast<uint8_t>(px), ty = static_cast<uint8_t>(py);
  const int n = alive;
  uint8_t fx[GAME_MAX_REVAZI], fy[GAME_MAX_REVAZI];
  std::memcpy(fx, zx, sizeof fx);
  std::memcpy(fy, zy, sizeof fy);
  for (int i = 0; i < GAME_MAX_REVAZI; ++i) {
    zx[i] = toward(fx[i], tx);
    zy[i] = toward(fy[i], ty);
  }
  game_move_rec *m = moves + n_moves;
  for (int i = 0; i < n; ++i) m[i] = game_move_rec{fx[i], fy[i], zx[i], zy[i]};
  n_moves = static_cast<int16_t>(n_moves + n);
  uint16_t cells[GAME_MAX_REVAZI];
  for (int i = 0; i < GAME_MAX_REVAZI; ++i) cells[i] = static_cast<uint16_t>(zy[i] * GAME_W + zx[i]);
#pragma GCC unroll 4
  for (int i = 0; i < n; ++i) ++here[cells[i]];
  uint8_t most = 0;
  for (int c = 0; c < CELLS; ++c) {
    const uint8_t h = here[c];
    most = std::max(most, h);
    here[c] = static_cast<uint8_t>(h - rubble[c]);
  }
  const bool crowded = most > 1;
  if (here[cell_index(tx, ty)] != 0) {
    dead = 1;
    return TURN_CAUGHT;
  }
  if (crowded) {
    // A meeting leaves rubble, and a pursuer on rubble is destroyed with
    // every other on its cell; the later ones of a meeting find the rubble
    // their first one left. No branch depends on the outcome, which is past
    // guessing; the destroyed are counted off and scored once the pass is
    // over, which no query can tell from one by one.
    close_up([](uint8_t x, uint8_t y) {
      const int cell = cell_index(x, y);
      const unsigned doomed = (here[cell] > 1) | rubble[cell];
      rubble[cell] = static_cast<uint8_t>(doomed);
      return !doomed;
    });
  }
  return alive == 0 ? TURN_CLEARED : TURN_PLAY;
}

bool playing() { return !dead && alive > 0; }

}  // namespace

void game_seed(uint64_t seed) { rnd_state = seed > 1 ? seed : 1; }

void game_new() {
  level = 1;
  score = 0;
  start_level();
}

// The level stops at the largest 16-bit value instead of wrapping to a
// negative one, which would set up a level without pursuers.
void game_next_level() {
  if (level < LEVEL_MAX) ++level;
  start_level();
}

int game_move(int dx, int dy) {
  if (!playing()) return TURN_REFUSED;
  // Wide enough that no dx, dy can overflow.
  int64_t tx = int64_t{px} + dx, ty = int64_t{py} + dy;
  if (tx < 0 || tx >= GAME_W || ty < 0 || ty >= GAME_H) return TURN_REFUSED;
  int x = static_cast<int>(tx), y = static_cast<int>(ty);
  if (rubble[cell_index(x, y)] || zyrok_at(x, y)) return TURN_REFUSED;
  pfx = px;
  pfy = py;
  n_moves = 0;
  walked = 1;
  px = static_cast<int16_t>(x);
  py = static_cast<int16_t>(y);
  return revazi_move();
}

int game_teleport() {
  if (!playing()) return TURN_REFUSED;
  n_moves = 0;
  walked = 0;
  pfx = px;
  pfy = py;
  int16_t x, y;
  do {
    rnd_cell(&x, &y);
  } while (rubble[cell_index(x, y)] || zyrok_at(x, y) || (x == px && y == py));
  px = x;
  py = y;
  return revazi_move();
}

int game_screwdriver() {
  if (!playing() || !screwdriver) return TURN_REFUSED;
  n_moves = 0;
  pfx = px;
  pfy = py;
  walked = 0;
  screwdriver = 0;
  close_up([](uint8_t x, uint8_t y) { return !is_neighbour(x, y, px, py); });
  if (alive == 0) return TURN_CLEARED;
  return revazi_move();
}

int game_cell(int x, int y) {
  if (x == px && y == py) return dead ? PIECE_CAUGHT : PIECE_PLAYER;
  if (rubble[cell_index(x, y)]) return PIECE_RUBBLE;
  if (zyrok_at(x, y)) return PIECE_ZYROK;
  return PIECE_EMPTY;
}

void game_board(signed char out[GAME_H][GAME_W]) {
  // One pass over the cells in index order (row by row, as out lies), with
  // selects instead of branches, so that it runs many cells a step.
  signed char *__restrict cell = out[0];
  const uint8_t *__restrict heaps = rubble, *__restrict counts = here;
  for (int i = 0; i < CELLS; ++i) {
    const signed char zyrok = counts[i] != 0 ? PIECE_ZYROK : PIECE_EMPTY;
    cell[i] = heaps[i] != 0 ? static_cast<signed char>(PIECE_RUBBLE) : zyrok;
  }
  out[py][px] = static_cast<signed char>(dead ? PIECE_CAUGHT : PIECE_PLAYER);
}

int game_player_x() { return px; }
int game_player_y() { return py; }
int game_level() { return level; }
int64_t game_score() { return score; }
int game_revazi() { return alive; }
int game_screwdriver_ready() { return screwdriver && !dead ? 1 : 0; }
int game_is_over() { return dead ? 1 : 0; }

int game_moves(const game_move_rec **out) {
  *out = moves;
  return n_moves;
}

int game_player_from(short *x, short *y) {
  *x = pfx;
  *y = pfy;
  return walked ? 1 : 0;
}

void game_test_board(int x, int y) {
  if (level == 0) level = 1;
  score = 0;
  clear_board();
  px = static_cast<int16_t>(x);
  py = static_cast<int16_t>(y);
}

void game_test_zyrok(int x, int y) {
  if (placed >= GAME_MAX_REVAZI) return;
  append_zyrok(x, y);
}

void game_test_rubble(int x, int y) { rubble[cell_index(x, y)] = 1; }
