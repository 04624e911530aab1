// The rules in chosen positions: collisions, rubble, catches, refusals, the
// screwdriver, teleport, level set-up and seeding; then random games checked
// against the invariants after every turn.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "game/game.h"
#include "tests/game/positions.h"
#include "tests/game/snapshot.h"

namespace {

// The eight cells around (x, y).
Cells ring(int x, int y) {
  Cells c;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) c.push_back({x + dx, y + dy});
  return c;
}

Cells with(Cells a, const Cells &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---------------------------------------------------------------- one turn

struct TurnCase {
  const char *name;
  Position pos;
  Action action;
  int dx, dy;
  int result;
  int64_t score;
  int revazi;
  int rubble;   // cells of rubble after the turn
  int n_moves;
  std::vector<CellIs> cells;
};
void PrintTo(const TurnCase &c, std::ostream *os) { *os << c.name; }

// The player stands at (15, 10) unless told; a far pursuer at (0, 0), which
// steps to (1, 1), keeps the level from being cleared where that matters.
const TurnCase turn_cases[] = {
    {"two meet on a free cell", {15, 10, {{12, 9}, {12, 11}, {0, 0}}, {}}, WAIT, 0, 0,
     TURN_PLAY, 20, 1, 1, 3, {{13, 10, PIECE_RUBBLE}, {12, 9, PIECE_EMPTY}, {12, 11, PIECE_EMPTY}, {1, 1, PIECE_ZYROK}}},
    {"two meet where the player drew them", {15, 10, {{13, 9}, {13, 11}, {0, 0}}, {}}, STEP, 1, 0,
     TURN_PLAY, 20, 1, 1, 3, {{14, 10, PIECE_RUBBLE}, {16, 10, PIECE_PLAYER}, {15, 10, PIECE_EMPTY}}},
    {"three meet on one cell", {15, 10, {{12, 9}, {12, 10}, {12, 11}, {0, 0}}, {}}, WAIT, 0, 0,
     TURN_PLAY, 30, 1, 1, 4, {{13, 10, PIECE_RUBBLE}, {1, 1, PIECE_ZYROK}}},
    {"three meet and none is left", {15, 10, {{12, 9}, {12, 10}, {12, 11}}, {}}, WAIT, 0, 0,
     TURN_CLEARED, 30, 0, 1, 3, {{13, 10, PIECE_RUBBLE}}},
    {"a step onto rubble", {15, 10, {{12, 10}, {0, 0}}, {{13, 10}}}, WAIT, 0, 0,
     TURN_PLAY, 10, 1, 1, 2, {{13, 10, PIECE_RUBBLE}, {12, 10, PIECE_EMPTY}, {1, 1, PIECE_ZYROK}}},
    {"the last one steps onto rubble", {15, 10, {{12, 10}}, {{13, 10}}}, WAIT, 0, 0,
     TURN_CLEARED, 10, 0, 1, 1, {{13, 10, PIECE_RUBBLE}}},
    {"a pair meets on rubble", {15, 10, {{12, 9}, {12, 11}, {0, 0}}, {{13, 10}}}, WAIT, 0, 0,
     TURN_PLAY, 20, 1, 1, 3, {{13, 10, PIECE_RUBBLE}}},
    {"a follower does not meet its leader", {15, 10, {{12, 10}, {13, 10}}, {}}, WAIT, 0, 0,
     TURN_PLAY, 0, 2, 0, 2, {{13, 10, PIECE_ZYROK}, {14, 10, PIECE_ZYROK}, {12, 10, PIECE_EMPTY}}},
    {"straight on the player's lines, else diagonal", {15, 10, {{15, 2}, {2, 10}, {20, 4}, {28, 10}, {15, 19}}, {}}, WAIT, 0, 0,
     TURN_PLAY, 0, 5, 0, 5,
     {{15, 3, PIECE_ZYROK}, {3, 10, PIECE_ZYROK}, {19, 5, PIECE_ZYROK}, {27, 10, PIECE_ZYROK}, {15, 18, PIECE_ZYROK}, {15, 2, PIECE_EMPTY}}},
    {"caught by one", {15, 10, {{14, 9}, {0, 0}}, {}}, WAIT, 0, 0,
     TURN_CAUGHT, 0, 2, 0, 2, {{15, 10, PIECE_CAUGHT}, {1, 1, PIECE_ZYROK}}},
    {"caught by two at once", {15, 10, {{14, 9}, {16, 11}}, {}}, WAIT, 0, 0,
     TURN_CAUGHT, 0, 2, 0, 2, {{15, 10, PIECE_CAUGHT}, {14, 9, PIECE_EMPTY}, {16, 11, PIECE_EMPTY}}},
    {"caught while a pair meets elsewhere", {15, 10, {{14, 9}, {5, 4}, {5, 6}}, {}}, WAIT, 0, 0,
     TURN_CAUGHT, 0, 3, 0, 3, {{15, 10, PIECE_CAUGHT}, {6, 5, PIECE_ZYROK}}},
    {"caught while one steps onto rubble", {15, 10, {{14, 9}, {2, 2}}, {{3, 3}}}, WAIT, 0, 0,
     TURN_CAUGHT, 0, 2, 1, 2, {{15, 10, PIECE_CAUGHT}, {3, 3, PIECE_RUBBLE}, {2, 2, PIECE_EMPTY}}},
    {"caught after stepping next to one", {15, 10, {{17, 10}, {0, 0}}, {}}, STEP, 1, 0,
     TURN_CAUGHT, 0, 2, 0, 2, {{16, 10, PIECE_CAUGHT}, {17, 10, PIECE_EMPTY}}},
    {"a step in the corner", {0, 0, {{2, 2}, {29, 19}}, {}}, STEP, 0, 1,
     TURN_PLAY, 0, 2, 0, 2, {{0, 1, PIECE_PLAYER}, {1, 1, PIECE_ZYROK}, {28, 18, PIECE_ZYROK}}},
    {"the screwdriver on all eight", {15, 10, with(ring(15, 10), {{0, 0}}), {}}, SCREWDRIVER, 0, 0,
     TURN_PLAY, 80, 1, 0, 1, {{14, 9, PIECE_EMPTY}, {16, 11, PIECE_EMPTY}, {1, 1, PIECE_ZYROK}, {15, 10, PIECE_PLAYER}}},
    {"the screwdriver takes the last ones", {15, 10, ring(15, 10), {}}, SCREWDRIVER, 0, 0,
     TURN_CLEARED, 80, 0, 0, 0, {{14, 9, PIECE_EMPTY}}},
    {"the screwdriver spares distance two", {15, 10, {{13, 10}, {14, 9}}, {}}, SCREWDRIVER, 0, 0,
     TURN_PLAY, 10, 1, 0, 1, {{14, 10, PIECE_ZYROK}, {14, 9, PIECE_EMPTY}, {13, 10, PIECE_EMPTY}}},
    {"the screwdriver with none around", {15, 10, {{13, 8}}, {}}, SCREWDRIVER, 0, 0,
     TURN_PLAY, 0, 1, 0, 1, {{14, 9, PIECE_ZYROK}}},
    {"the screwdriver, then a pair meets", {15, 10, {{14, 9}, {12, 9}, {12, 11}}, {}}, SCREWDRIVER, 0, 0,
     TURN_CLEARED, 30, 0, 1, 2, {{13, 10, PIECE_RUBBLE}, {14, 9, PIECE_EMPTY}}},
};

class Turn : public testing::TestWithParam<TurnCase> {};

TEST_P(Turn, Resolves) {
  const TurnCase &c = GetParam();
  set_up(c.pos);
  Snapshot before = take_snapshot();
  int r = act(c.action, c.dx, c.dy);
  Snapshot after = take_snapshot();
  EXPECT_EQ(r, c.result);
  EXPECT_EQ(after.score, c.score);
  EXPECT_EQ(after.revazi, c.revazi);
  EXPECT_EQ(after.count(PIECE_RUBBLE), c.rubble);
  EXPECT_EQ(after.over, r == TURN_CAUGHT ? 1 : 0);
  EXPECT_EQ(after.ready, c.action == SCREWDRIVER || r == TURN_CAUGHT ? 0 : 1);
  for (const CellIs &e : c.cells)
    EXPECT_EQ(after.cell(e.x, e.y), e.code) << "cell (" << e.x << "," << e.y << ")";
  // Every pursuer that stepped has one record, in table order, from where it
  // stood towards the player.
  ASSERT_EQ(static_cast<int>(after.moves.size()), c.n_moves);
  for (const game_move_rec &m : after.moves) {
    EXPECT_EQ(before.cell(m.from_x, m.from_y), PIECE_ZYROK);
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(m.to_x - m.from_x, sign(after.px - m.from_x));
    EXPECT_EQ(m.to_y - m.from_y, sign(after.py - m.from_y));
  }
  short fx, fy;
  EXPECT_EQ(game_player_from(&fx, &fy), c.action == WAIT || c.action == STEP ? 1 : 0);
  EXPECT_EQ(fx, c.pos.px);
  EXPECT_EQ(fy, c.pos.py);
  if (testing::Test::HasFailure()) ADD_FAILURE() << describe(before) << "\n" << describe(after);
}

INSTANTIATE_TEST_SUITE_P(Positions, Turn, testing::ValuesIn(turn_cases), CaseName());

TEST(Turn, MoveListIsInTableOrder) {
  set_up({15, 10, {{15, 2}, {2, 10}, {20, 4}}, {}});
  ASSERT_EQ(game_move(0, 0), TURN_PLAY);
  const game_move_rec *m = nullptr;
  ASSERT_EQ(game_moves(&m), 3);
  const int want[3][4] = {{15, 2, 15, 3}, {2, 10, 3, 10}, {20, 4, 19, 5}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m[i].from_x, want[i][0]);
    EXPECT_EQ(m[i].from_y, want[i][1]);
    EXPECT_EQ(m[i].to_x, want[i][2]);
    EXPECT_EQ(m[i].to_y, want[i][3]);
  }
  // Destroyed pursuers keep their entry; the next turn lists only the living.
  set_up({15, 10, {{12, 9}, {0, 0}, {12, 11}}, {}});
  ASSERT_EQ(game_move(0, 0), TURN_PLAY);
  EXPECT_EQ(game_moves(&m), 3);
  EXPECT_EQ(m[2].to_x, 13);
  EXPECT_EQ(m[2].to_y, 10);
  ASSERT_EQ(game_move(0, 0), TURN_PLAY);
  ASSERT_EQ(game_moves(&m), 1);
  EXPECT_EQ(m[0].from_x, 1);
  EXPECT_EQ(m[0].to_x, 2);
}

// ---------------------------------------------------------------- refusals

struct RefusalCase {
  const char *name;
  Position pos;
  Action action;
  int dx, dy;
};
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

const RefusalCase refusal_cases[] = {
    {"off the left edge", {0, 5, {{20, 15}}, {}}, STEP, -1, 0},
    {"off the top edge", {5, 0, {{20, 15}}, {}}, STEP, 0, -1},
    {"off the right edge", {29, 5, {{10, 15}}, {}}, STEP, 1, 0},
    {"off the bottom edge", {5, 19, {{20, 5}}, {}}, STEP, 0, 1},
    {"off the far corner", {29, 19, {{10, 5}}, {}}, STEP, 1, 1},
    {"off the near corner", {0, 0, {{10, 5}}, {}}, STEP, -1, -1},
    {"a huge step right", {0, 0, {{10, 5}}, {}}, STEP, INT_MAX, 0},
    {"a huge step up", {29, 19, {{10, 5}}, {}}, STEP, 0, INT_MIN},
    {"onto rubble", {10, 10, {{20, 15}}, {{11, 10}}}, STEP, 1, 0},
    {"onto a pursuer", {10, 10, {{11, 11}, {20, 15}}, {}}, STEP, 1, 1},
    {"a wait with none left", {10, 10, {}, {}}, WAIT, 0, 0},
    {"a step with none left", {10, 10, {}, {}}, STEP, 1, 0},
    {"a teleport with none left", {10, 10, {}, {}}, TELEPORT, 0, 0},
    {"the screwdriver with none left", {10, 10, {}, {}}, SCREWDRIVER, 0, 0},
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ChangesNothing) {
  const RefusalCase &c = GetParam();
  // An accepted wait first, so that the move list and the player's former
  // cell hold something a refusal could spoil; the position set-up keeps them.
  game_seed(7);
  game_new();
  ASSERT_EQ(game_move(0, 0), TURN_PLAY);
  game_test_board(c.pos.px, c.pos.py);
  for (auto [x, y] : c.pos.zyrok) game_test_zyrok(x, y);
  for (auto [x, y] : c.pos.rubble) game_test_rubble(x, y);
  Snapshot before = take_snapshot();
  ASSERT_EQ(before.moves.size(), 10u);
  ASSERT_EQ(before.walked, 1);
  EXPECT_EQ(act(c.action, c.dx, c.dy), TURN_REFUSED);
  EXPECT_EQ(take_snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Positions, Refusal, testing::ValuesIn(refusal_cases), CaseName());

// Every action, for states in which all are refused.
void expect_all_refused() {
  Snapshot before = take_snapshot();
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(game_move(dx, dy), TURN_REFUSED);
  EXPECT_EQ(game_teleport(), TURN_REFUSED);
  EXPECT_EQ(game_screwdriver(), TURN_REFUSED);
  EXPECT_EQ(take_snapshot(), before);
}

TEST(Lifecycle, CaughtEndsTheGame) {
  set_up({15, 10, {{14, 9}, {3, 3}}, {}});
  ASSERT_EQ(game_move(0, 0), TURN_CAUGHT);
  EXPECT_EQ(game_is_over(), 1);
  EXPECT_EQ(game_cell(15, 10), PIECE_CAUGHT);
  EXPECT_EQ(game_cell(4, 4), PIECE_ZYROK);
  EXPECT_EQ(game_screwdriver_ready(), 0);
  expect_all_refused();
  game_new();
  EXPECT_EQ(game_is_over(), 0);
  EXPECT_EQ(game_level(), 1);
  EXPECT_EQ(game_score(), 0);
  EXPECT_EQ(game_revazi(), 10);
  EXPECT_EQ(game_screwdriver_ready(), 1);
  EXPECT_EQ(game_cell(game_player_x(), game_player_y()), PIECE_PLAYER);
}

TEST(Lifecycle, ClearedWaitsForTheNextLevel) {
  set_up({15, 10, {{12, 9}, {12, 11}}, {}});
  game_next_level();  // level 2, then a position of its own
  game_test_board(15, 10);
  game_test_zyrok(12, 9);
  game_test_zyrok(12, 11);
  ASSERT_EQ(game_screwdriver(), TURN_CLEARED);  // no neighbour; the pair meets
  EXPECT_EQ(game_score(), 20);
  EXPECT_EQ(game_screwdriver_ready(), 0);
  expect_all_refused();
  game_next_level();
  EXPECT_EQ(game_level(), 3);
  EXPECT_EQ(game_score(), 20);
  EXPECT_EQ(game_revazi(), 20);
  EXPECT_EQ(game_screwdriver_ready(), 1);
  Snapshot s = take_snapshot();
  EXPECT_EQ(s.count(PIECE_RUBBLE), 0);
  EXPECT_EQ(s.count(PIECE_ZYROK), 20);
}

TEST(Screwdriver, OncePerLevel) {
  set_up({15, 10, {{14, 9}, {0, 0}, {29, 19}}, {}});
  EXPECT_EQ(game_screwdriver_ready(), 1);
  ASSERT_EQ(game_screwdriver(), TURN_PLAY);
  EXPECT_EQ(game_screwdriver_ready(), 0);
  Snapshot before = take_snapshot();
  EXPECT_EQ(game_screwdriver(), TURN_REFUSED);
  EXPECT_EQ(take_snapshot(), before);
  // Other actions go on as before.
  EXPECT_EQ(game_move(0, 0), TURN_PLAY);
  game_next_level();
  EXPECT_EQ(game_screwdriver_ready(), 1);
  EXPECT_EQ(game_score(), 10);
}

TEST(Level, WaitIsAcceptedAtTheStart) {
  for (uint64_t seed = 0; seed < 200; ++seed) {
    game_seed(seed);
    game_new();
    for (uint64_t l = 0; l < seed % 32; ++l) game_next_level();
    int x = game_player_x(), y = game_player_y();
    EXPECT_EQ(game_move(0, 0), TURN_PLAY) << seed;
    short fx, fy;
    EXPECT_EQ(game_player_from(&fx, &fy), 1);
    EXPECT_EQ(fx, x);
    EXPECT_EQ(fy, y);
    EXPECT_EQ(game_player_x(), x);
    EXPECT_EQ(game_player_y(), y);
  }
}

// ---------------------------------------------------------------- teleport

// Rubble everywhere except the player's cell, the pursuers' cells and the
// given free cells.
void rubble_except(const Position &p, const Cells &free) {
  std::set<std::pair<int, int>> keep(free.begin(), free.end());
  keep.insert({p.px, p.py});
  keep.insert(p.zyrok.begin(), p.zyrok.end());
  for (int y = 0; y < GAME_H; ++y)
    for (int x = 0; x < GAME_W; ++x)
      if (!keep.count({x, y})) game_test_rubble(x, y);
}

struct TeleportCase {
  const char *name;
  Position pos;
  std::pair<int, int> only_free;
  int result;
  int64_t score;
};

const TeleportCase teleport_cases[] = {
    {"next to a pursuer", {0, 0, {{11, 11}}, {}}, {10, 10}, TURN_CAUGHT, 0},
    {"and the pursuer steps onto rubble", {0, 0, {{20, 15}}, {}}, {10, 10}, TURN_CLEARED, 10},
};

TEST(Teleport, GoesToTheOnlyOtherFreeCell) {
  for (const TeleportCase &c : teleport_cases) {
    for (uint64_t seed = 0; seed < 16; ++seed) {
      SCOPED_TRACE(c.name);
      set_up(c.pos);
      game_seed(seed);
      rubble_except(c.pos, {c.only_free});
      EXPECT_EQ(game_teleport(), c.result);
      EXPECT_EQ(game_player_x(), c.only_free.first);
      EXPECT_EQ(game_player_y(), c.only_free.second);
      EXPECT_EQ(game_score(), c.score);
      short fx, fy;
      EXPECT_EQ(game_player_from(&fx, &fy), 0);
      EXPECT_EQ(fx, c.pos.px);
      EXPECT_EQ(fy, c.pos.py);
      const game_move_rec *m;
      EXPECT_EQ(game_moves(&m), 1);
    }
  }
}

TEST(Teleport, LandsOnAFreeOtherCell) {
  for (uint64_t seed = 0; seed < 300; ++seed) {
    game_seed(seed);
    game_new();
    for (uint64_t l = 0; l < seed % 30; ++l) game_next_level();
    Snapshot before = take_snapshot();
    int r = game_teleport();
    ASSERT_NE(r, TURN_REFUSED);
    int x = game_player_x(), y = game_player_y();
    EXPECT_FALSE(x == before.px && y == before.py) << seed;
    EXPECT_EQ(before.cell(x, y), PIECE_EMPTY) << seed;
  }
}

// ---------------------------------------------------------------- levels

struct LevelCase {
  int level, revazi;
};

const LevelCase level_cases[] = {{1, 10}, {2, 15}, {3, 20}, {27, 140}, {28, 145},
                                 {29, 150}, {30, 150}, {32, 150}, {100, 150}};

// The start of every level: the pursuers keep off the player's cell and its
// neighbours and off each other; the board holds no rubble.
void expect_fresh_level(const Snapshot &s, int revazi) {
  EXPECT_EQ(s.revazi, revazi);
  EXPECT_EQ(s.count(PIECE_ZYROK), revazi);  // none shares a cell or hides
  EXPECT_EQ(s.count(PIECE_RUBBLE), 0);
  EXPECT_EQ(s.count(PIECE_PLAYER), 1);
  EXPECT_EQ(s.cell(s.px, s.py), PIECE_PLAYER);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int x = s.px + dx, y = s.py + dy;
      if ((dx || dy) && x >= 0 && x < GAME_W && y >= 0 && y < GAME_H) {
        EXPECT_EQ(s.cell(x, y), PIECE_EMPTY);
      }
    }
  EXPECT_TRUE(s.moves.empty());
  EXPECT_EQ(s.walked, 0);
  EXPECT_EQ(s.from_x, s.px);
  EXPECT_EQ(s.from_y, s.py);
  EXPECT_EQ(s.ready, 1);
  EXPECT_EQ(s.over, 0);
}

TEST(Level, SizesAndSetUp) {
  for (const LevelCase &c : level_cases) {
    for (uint64_t seed : {0ull, 1ull, 2ull, 12345ull, ~0ull}) {
      SCOPED_TRACE(testing::Message() << "level " << c.level << " seed " << seed);
      game_seed(seed);
      game_new();
      for (int l = 1; l < c.level; ++l) game_next_level();
      Snapshot s = take_snapshot();
      EXPECT_EQ(s.level, c.level);
      EXPECT_EQ(s.score, 0);
      expect_fresh_level(s, c.revazi);
    }
  }
}

TEST(Level, StopsAtTheLargestLevel) {
  game_seed(3);
  game_new();
  for (int l = 1; l < INT16_MAX + 10; ++l) game_next_level();
  EXPECT_EQ(game_level(), INT16_MAX);
  expect_fresh_level(take_snapshot(), 150);
}

TEST(Level, TestBoardKeepsTheLevel) {
  game_seed(5);
  game_new();
  game_next_level();
  game_next_level();
  ASSERT_EQ(game_move(0, 0), TURN_PLAY);
  Snapshot played = take_snapshot();
  game_test_board(4, 7);
  Snapshot s = take_snapshot();
  EXPECT_EQ(s.level, 3);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.revazi, 0);
  EXPECT_EQ(s.count(PIECE_EMPTY), GAME_W * GAME_H - 1);
  EXPECT_EQ(s.cell(4, 7), PIECE_PLAYER);
  EXPECT_EQ(s.ready, 1);
  EXPECT_EQ(s.moves.size(), played.moves.size());
  EXPECT_EQ(s.walked, 1);
  EXPECT_EQ(s.from_x, played.from_x);
}

TEST(Level, FullPursuerTable) {
  set_up({0, 0, {}, {}});
  for (int i = 0; i < GAME_MAX_REVAZI; ++i) game_test_zyrok(2 + i % 28, 2 + i / 28);
  EXPECT_EQ(game_revazi(), 150);
  Snapshot full = take_snapshot();
  game_test_zyrok(0, 19);  // one more than the table holds
  EXPECT_EQ(take_snapshot(), full);
  EXPECT_EQ(game_cell(0, 19), PIECE_EMPTY);
  // All 150 step and are listed.
  ASSERT_NE(game_move(0, 0), TURN_REFUSED);
  const game_move_rec *m;
  EXPECT_EQ(game_moves(&m), 150);
  // A level of 150 lists every one of them too.
  game_seed(9);
  game_new();
  for (int l = 1; l < 29; ++l) game_next_level();
  ASSERT_EQ(game_revazi(), 150);
  ASSERT_NE(game_move(0, 0), TURN_REFUSED);
  EXPECT_EQ(game_moves(&m), 150);
}

// Destroyed pursuers keep their place in the count of the table: with 150
// placed, a pair that met and a pursuer taken by the screwdriver make no
// room for another; the survivors keep their order in the move list.
TEST(Level, DestroyedPursuersStillFillTheTable) {
  set_up({0, 0, {}, {}});
  game_test_zyrok(5, 0);  // meets the next one on (4, 0)
  game_test_zyrok(5, 1);
  game_test_zyrok(1, 1);    // next to the player: the screwdriver's
  for (int i = 3; i < GAME_MAX_REVAZI; ++i) game_test_zyrok(3 + i % 27, 12 + (i / 27));
  ASSERT_EQ(game_revazi(), GAME_MAX_REVAZI);
  ASSERT_EQ(game_screwdriver(), TURN_PLAY);
  EXPECT_EQ(game_revazi(), GAME_MAX_REVAZI - 3);
  EXPECT_EQ(game_cell(4, 0), PIECE_RUBBLE);
  const game_move_rec *m;
  ASSERT_EQ(game_moves(&m), GAME_MAX_REVAZI - 1);
  EXPECT_EQ(m[0].from_y, 0);
  EXPECT_EQ(m[1].from_y, 1);
  EXPECT_EQ(m[2].from_x, 3 + 3 % 27);
  Snapshot after = take_snapshot();
  game_test_zyrok(29, 0);
  EXPECT_EQ(take_snapshot(), after);
  EXPECT_EQ(game_cell(29, 0), PIECE_EMPTY);
  // The list of the next turn has only the survivors, in their order.
  ASSERT_NE(game_move(0, 0), TURN_REFUSED);
  ASSERT_EQ(game_moves(&m), GAME_MAX_REVAZI - 3);
  EXPECT_EQ(m[0].from_x, 3 + 3 % 27 - 1);  // one step nearer since
  EXPECT_EQ(m[0].from_y, 12 + 3 / 27 - 1);
}

// ---------------------------------------------------------------- seeds

TEST(Seed, SameSeedSameGame) {
  auto game_of = [](uint64_t seed, int levels) {
    game_seed(seed);
    game_new();
    for (int l = 1; l < levels; ++l) game_next_level();
    return take_snapshot();
  };
  EXPECT_EQ(game_of(0, 1), game_of(1, 1));
  EXPECT_EQ(game_of(0, 30), game_of(1, 30));
  EXPECT_EQ(game_of(2, 1), game_of(2, 1));
  EXPECT_EQ(game_of(~0ull, 5), game_of(~0ull, 5));
  EXPECT_FALSE(game_of(1, 1) == game_of(2, 1));
  EXPECT_FALSE(game_of(2, 1) == game_of(3, 1));
}

TEST(Seed, SeedingDoesNotStartAGame) {
  game_seed(4);
  game_new();
  ASSERT_EQ(game_move(0, 0), TURN_PLAY);
  Snapshot s = take_snapshot();
  game_seed(99);
  EXPECT_EQ(take_snapshot(), s);
}

TEST(Seed, FirstCellOfSeedOne) {
  // The generator from state 1 yields the classic sequence 16838, 5758, ...:
  // the player starts at column 16838 % 30 = 8, row 5758 % 20 = 18.
  for (uint64_t seed : {0ull, 1ull}) {
    game_seed(seed);
    game_new();
    EXPECT_EQ(game_player_x(), 8);
    EXPECT_EQ(game_player_y(), 18);
  }
}

// ---------------------------------------------------------------- random games

// A player who looks ahead one turn: a step to a free cell with no pursuer
// next to it, else the screwdriver while pursuers are close, else a teleport.
// *pick is 0 for a teleport, 1 for the screwdriver, 2 for a step.
void careful_choice(const Snapshot &s, std::mt19937_64 &rng, int *pick, int *dx, int *dy) {
  std::vector<std::pair<int, int>> safe;
  for (int sy = -1; sy <= 1; ++sy)
    for (int sx = -1; sx <= 1; ++sx) {
      int x = s.px + sx, y = s.py + sy;
      if (x < 0 || x >= GAME_W || y < 0 || y >= GAME_H) continue;
      int c = s.cell(x, y);
      if ((c == PIECE_EMPTY || c == PIECE_PLAYER) && zyrok_around(s, x, y) == 0)
        safe.push_back({sx, sy});
    }
  if (!safe.empty()) {
    auto [sx, sy] = safe[rng() % safe.size()];
    *pick = 2;
    *dx = sx;
    *dy = sy;
  } else {
    *pick = s.ready && zyrok_around(s, s.px, s.py) > 0 ? 1 : 0;
  }
}

// Random play from many seeds; after every turn the invariants of a level
// that goes on, and the bookkeeping of the turn, must hold.
TEST(Property, RandomGamesKeepTheInvariants) {
  std::mt19937_64 rng(20260101);
  int seen[4] = {};
  for (int g = 0; g < 400; ++g) {
    uint64_t seed = rng();
    game_seed(g == 0 ? 0 : g == 1 ? ~0ull : seed);
    game_new();
    int skip = static_cast<int>(rng() % 32) / (g % 2 ? 1 : 8);
    for (int l = 0; l < skip; ++l) game_next_level();
    for (int turn = 0; turn < 400; ++turn) {
      Snapshot b = take_snapshot();
      int pick = static_cast<int>(rng() % 20);
      int dx = static_cast<int>(rng() % 3) - 1, dy = static_cast<int>(rng() % 3) - 1;
      if (pick >= 6) careful_choice(b, rng, &pick, &dx, &dy);
      int r = pick == 0 ? game_teleport() : pick == 1 ? game_screwdriver() : game_move(dx, dy);
      Snapshot a = take_snapshot();
      ASSERT_TRUE(r >= TURN_REFUSED && r <= TURN_CLEARED);
      ++seen[r];
      SCOPED_TRACE(testing::Message() << "game " << g << " turn " << turn << " action " << pick
                                      << " (" << dx << "," << dy << ")\n"
                                      << describe(b) << describe(a));
      if (r == TURN_REFUSED) {
        ASSERT_EQ(a, b);
        if (b.over || b.revazi == 0) break;
        continue;
      }
      ASSERT_EQ(b.over, 0);
      ASSERT_GT(b.revazi, 0);
      // The player's new cell was free; a step goes one cell, a teleport away.
      ASSERT_NE(b.cell(a.px, a.py), PIECE_RUBBLE);
      ASSERT_NE(b.cell(a.px, a.py), PIECE_ZYROK);
      ASSERT_EQ(a.from_x, b.px);
      ASSERT_EQ(a.from_y, b.py);
      if (pick == 0) {
        ASSERT_EQ(a.walked, 0);
        ASSERT_FALSE(a.px == b.px && a.py == b.py);
      } else if (pick == 1) {
        ASSERT_EQ(a.walked, 0);
        ASSERT_EQ(a.px, b.px);
        ASSERT_EQ(a.py, b.py);
        ASSERT_EQ(a.ready, 0);
      } else {
        ASSERT_EQ(a.walked, 1);
        ASSERT_EQ(a.px, b.px + dx);
        ASSERT_EQ(a.py, b.py + dy);
      }
      // Each pursuer stepped one cell towards the player's new cell, from a
      // cell where a pursuer stood.
      // The screwdriver first takes the pursuers around the player.
      int killed_first = 0;
      if (pick == 1)
        for (int y = b.py - 1; y <= b.py + 1; ++y)
          for (int x = b.px - 1; x <= b.px + 1; ++x)
            if (x >= 0 && x < GAME_W && y >= 0 && y < GAME_H && b.cell(x, y) == PIECE_ZYROK)
              ++killed_first;
      ASSERT_EQ(static_cast<int>(a.moves.size()), b.revazi - killed_first);
      for (const game_move_rec &m : a.moves) {
        ASSERT_EQ(b.cell(m.from_x, m.from_y), PIECE_ZYROK);
        ASSERT_EQ(m.to_x - m.from_x, (a.px > m.from_x) - (a.px < m.from_x));
        ASSERT_EQ(m.to_y - m.from_y, (a.py > m.from_y) - (a.py < m.from_y));
      }
      // Rubble only grows.
      for (int i = 0; i < GAME_W * GAME_H; ++i)
        if (b.cells[i] == PIECE_RUBBLE) {
          ASSERT_EQ(a.cells[i], PIECE_RUBBLE) << i;
        }
      if (r == TURN_CAUGHT) {
        ASSERT_EQ(a.over, 1);
        ASSERT_EQ(a.cell(a.px, a.py), PIECE_CAUGHT);
        ASSERT_EQ(a.score, b.score + 10 * killed_first);
        ASSERT_EQ(a.revazi, b.revazi - killed_first);
        ASSERT_EQ(a.count(PIECE_RUBBLE), b.count(PIECE_RUBBLE));
        continue;
      }
      // Play goes on or the level is cleared: every pursuer destroyed scored
      // 10; no two live ones share a cell, stand on rubble or on the player.
      ASSERT_EQ(a.over, 0);
      ASSERT_EQ(a.cell(a.px, a.py), PIECE_PLAYER);
      ASSERT_EQ(a.score - b.score, 10 * (b.revazi - a.revazi));
      ASSERT_EQ(a.count(PIECE_ZYROK), a.revazi);
      ASSERT_EQ(r == TURN_CLEARED, a.revazi == 0);
      int new_rubble = a.count(PIECE_RUBBLE) - b.count(PIECE_RUBBLE);
      ASSERT_GE(new_rubble, 0);
      ASSERT_LE(2 * new_rubble, b.revazi - a.revazi - killed_first);
      if (r == TURN_CLEARED) {
        game_next_level();
        Snapshot n = take_snapshot();
        ASSERT_EQ(n.score, a.score);
        ASSERT_EQ(n.level, a.level + 1);
        expect_fresh_level(n, n.level >= 29 ? 150 : 5 * n.level + 5);
      }
    }
  }
  EXPECT_GT(seen[TURN_REFUSED], 0);
  EXPECT_GT(seen[TURN_PLAY], 0);
  EXPECT_GT(seen[TURN_CAUGHT], 0);
  EXPECT_GT(seen[TURN_CLEARED], 0);
}

}  // namespace
