// The rules of the one game. This file owns all of its state: the random
// generator, the level and score, the player, the rubble of the board, the
// table of pursuers in the order they were placed (destroyed ones keep their
// record with the live flag cleared), the move list of the last turn, and
// `here`, the number of live pursuers on each cell.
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
// player never stands on rubble, and `alive` is the number of records whose
// live flag is set. Rubble only grows within a level. A refused action
// changes nothing at all. The generator is a 64-bit linear congruential one;
// every draw is made in a fixed order, so one seed always gives one game.
// Everything is a fixed-size static: nothing is ever allocated.
#include "game/game.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

// The animation reads the move list as plain records of four 16-bit fields.
static_assert(std::is_standard_layout_v<game_move_rec> && sizeof(game_move_rec) == 8);

namespace {

struct zyrok_rec {
  int16_t x, y, live;
};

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
zyrok_rec zyrok[GAME_MAX_REVAZI];
int16_t n_revazi;
int16_t alive;
game_move_rec moves[GAME_MAX_REVAZI];
int16_t n_moves;
// Live pursuers per cell. The counter saturates at 255 like the arrival
// counter it doubles as; with at most 150 records it is also an exact count.
uint8_t here[CELLS];
static_assert(GAME_MAX_REVAZI < 255);

// One more pursuer on a cell, saturating; returns the count before it came.
unsigned arrive(int cell) {
  unsigned c = here[cell];
  here[cell] = static_cast<uint8_t>(c + (c != 255));
  return c;
}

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

// The pursuer goes, and its cell is left empty: the rules destroy every
// live pursuer of a cell together.
void destroy(zyrok_rec *z) {
  z->live = 0;
  --alive;
  score += 10;
  here[cell_index(z->x, z->y)] = 0;
}

void clear_board() {
  std::memset(rubble, 0, sizeof rubble);
  std::memset(here, 0, sizeof here);
  alive = 0;
  n_revazi = 0;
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
  while (n_revazi < want) {
    int16_t x, y;
    do {
      rnd_cell(&x, &y);
    } while (rubble[cell_index(x, y)] || zyrok_at(x, y) || (x == px && y == py) ||
             is_neighbour(x, y, px, py));
    zyrok[n_revazi++] = zyrok_rec{x, y, 1};
    arrive(cell_index(x, y));
  }
  alive = n_revazi;
}

// toward[29 + a - b]: the step, -1, 0 or +1, that takes coordinate a one
// cell towards coordinate b, for a and b on the board (0 to 29).
constexpr auto toward = [] {
  struct {
    int8_t v[2 * GAME_W - 1];
  } t{};
  for (int d = -(GAME_W - 1); d < GAME_W; ++d)
    t.v[d + GAME_W - 1] = static_cast<int8_t>((d < 0) - (d > 0));
  return t;
}();

// A move's from cell is copied from the record in one piece: both records
// begin with the column and the row as two 16-bit fields.
static_assert(offsetof(zyrok_rec, x) == 0 && offsetof(zyrok_rec, y) == 2);
static_assert(offsetof(game_move_rec, from_x) == 0 && offsetof(game_move_rec, from_y) == 2);

// Every live pursuer steps towards the player; then the player is caught, or
// the pursuers that met or stepped onto rubble are destroyed. The step notes
// whether any arrival found its cell already taken or under rubble; when
// none did, nothing can be destroyed and the second pass is left out.
int revazi_move() {
  std::memset(here, 0, sizeof here);
  const int tx = px, ty = py;
  const int8_t *step_x = toward.v + (GAME_W - 1) - tx;
  const int8_t *step_y = toward.v + (GAME_W - 1) - ty;
  int n = n_moves;
  unsigned crowded = 0;
  for (int i = 0, end = n_revazi; i < end; ++i) {
    zyrok_rec &z = zyrok[i];
    if (!z.live) continue;
    int x = z.x, y = z.y;
    int nx = x + step_x[x], ny = y + step_y[y];
    game_move_rec &m = moves[n++];
    std::memcpy(&m, &z, 2 * sizeof(int16_t));  // from_x, from_y
    m.to_x = z.x = static_cast<int16_t>(nx);
    m.to_y = z.y = static_cast<int16_t>(ny);
    int cell = cell_index(nx, ny);
    crowded |= arrive(cell) | rubble[cell];
  }
  n_moves = static_cast<int16_t>(n);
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
    int destroyed = 0;
    for (int i = 0; i < n_revazi; ++i) {
      zyrok_rec &z = zyrok[i];
      if (!z.live) continue;
      int cell = cell_index(z.x, z.y);
      unsigned h = here[cell];
      unsigned doomed = (h > 1) | rubble[cell];
      rubble[cell] = static_cast<uint8_t>(doomed);
      here[cell] = static_cast<uint8_t>(doomed ? 0 : h);
      z.live = static_cast<int16_t>(!doomed);
      destroyed += static_cast<int>(doomed);
    }
    alive = static_cast<int16_t>(alive - destroyed);
    score += 10 * destroyed;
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
  for (int i = 0; i < n_revazi; ++i)
    if (zyrok[i].live && is_neighbour(zyrok[i].x, zyrok[i].y, px, py)) destroy(&zyrok[i]);
  if (alive == 0) return TURN_CLEARED;
  return revazi_move();
}

int game_cell(int x, int y) {
  if (x == px && y == py) return dead ? PIECE_CAUGHT : PIECE_PLAYER;
  if (rubble[cell_index(x, y)]) return PIECE_RUBBLE;
  if (zyrok_at(x, y)) return PIECE_ZYROK;
  return PIECE_EMPTY;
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
  if (n_revazi >= GAME_MAX_REVAZI) return;
  zyrok[n_revazi++] = zyrok_rec{static_cast<int16_t>(x), static_cast<int16_t>(y), 1};
  ++alive;
  arrive(cell_index(x, y));
}

void game_test_rubble(int x, int y) { rubble[cell_index(x, y)] = 1; }
