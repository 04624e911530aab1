// Where the pursuers stand, as the cell query, the step refusal and the
// level set-up see it, in the positions where that knowledge has to follow
// the table: pursuers destroyed by the screwdriver or by meetings, pursuers
// stacked on one cell by the position set-up, a position or a level set up
// over an older one, and random games in which the board must show exactly
// the pursuers that the move list says arrived and survived, the whole
// board at once as the cell query does.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "game/game.h"
#include "tests/game/positions.h"
#include "tests/game/snapshot.h"

namespace {

Cells times(int n, std::pair<int, int> cell) { return Cells(static_cast<size_t>(n), cell); }

struct Act {
  Action action;
  int dx, dy;
  int result;
};

struct CellsCase {
  const char *name;
  Position pos;
  std::vector<Act> acts;
  int64_t score;
  int revazi;
  int rubble;  // cells of rubble at the end
  std::vector<CellIs> cells;
};
void PrintTo(const CellsCase &c, std::ostream *os) { *os << c.name; }

// The player stands at (15, 10); a far pursuer at (0, 0) keeps the level
// going where that matters (it steps to (1, 1), then (2, 2)).
const CellsCase cells_cases[] = {
    {"the screwdriver empties the cell it cleared", {15, 10, {{16, 10}, {0, 0}}, {}},
     {{SCREWDRIVER, 0, 0, TURN_PLAY}, {STEP, 1, 0, TURN_PLAY}}, 10, 1, 0,
     {{16, 10, PIECE_PLAYER}, {15, 10, PIECE_EMPTY}, {2, 2, PIECE_ZYROK}}},
    {"the screwdriver takes a stacked pair at once", {15, 10, {{16, 10}, {16, 10}, {0, 0}}, {}},
     {{SCREWDRIVER, 0, 0, TURN_PLAY}, {STEP, 1, 0, TURN_PLAY}}, 20, 1, 0,
     {{16, 10, PIECE_PLAYER}, {2, 2, PIECE_ZYROK}}},
    {"a stacked pair is refused to the player, then meets", {15, 10, {{16, 11}, {16, 11}, {0, 0}}, {}},
     {{STEP, 1, 1, TURN_REFUSED}, {STEP, -1, 0, TURN_PLAY}}, 20, 1, 1,
     {{15, 10, PIECE_RUBBLE}, {14, 10, PIECE_PLAYER}, {16, 11, PIECE_EMPTY}, {1, 1, PIECE_ZYROK}}},
    {"the whole table meets on one cell", {15, 10, times(GAME_MAX_REVAZI, {0, 0}), {}},
     {{WAIT, 0, 0, TURN_CLEARED}}, 1500, 0, 1,
     {{1, 1, PIECE_RUBBLE}, {0, 0, PIECE_EMPTY}}},
    {"the screwdriver takes the whole table on one cell", {15, 10, times(GAME_MAX_REVAZI, {14, 9}), {}},
     {{SCREWDRIVER, 0, 0, TURN_CLEARED}}, 1500, 0, 0,
     {{14, 9, PIECE_EMPTY}}},
    {"a pursuer set on rubble steps off it", {15, 10, {{12, 10}, {0, 0}}, {{12, 10}}},
     {{WAIT, 0, 0, TURN_PLAY}, {STEP, 1, 1, TURN_PLAY}}, 0, 2, 1,
     {{12, 10, PIECE_RUBBLE}, {13, 10, PIECE_EMPTY}, {14, 11, PIECE_ZYROK}, {16, 11, PIECE_PLAYER},
      {2, 2, PIECE_ZYROK}}},
    {"a pursuer set on the player blocks the wait and catches", {15, 10, {{15, 10}}, {}},
     {{WAIT, 0, 0, TURN_REFUSED}, {STEP, 1, 0, TURN_CAUGHT}}, 0, 1, 0,
     {{16, 10, PIECE_CAUGHT}, {15, 10, PIECE_EMPTY}}},
    {"a meeting next to the player, then a step past its rubble", {15, 10, {{13, 9}, {13, 11}, {0, 0}}, {}},
     {{WAIT, 0, 0, TURN_PLAY}, {STEP, -1, 0, TURN_REFUSED}, {STEP, -1, -1, TURN_PLAY}}, 20, 1, 1,
     {{14, 10, PIECE_RUBBLE}, {14, 9, PIECE_PLAYER}, {13, 9, PIECE_EMPTY}, {2, 2, PIECE_ZYROK}}},
    {"the last of the table steps onto rubble among the destroyed",
     {15, 10, {{12, 9}, {12, 11}, {0, 10}}, {{1, 10}}},
     {{WAIT, 0, 0, TURN_CLEARED}}, 30, 0, 2,
     {{13, 10, PIECE_RUBBLE}, {1, 10, PIECE_RUBBLE}, {0, 10, PIECE_EMPTY}}},
};

class CellsFollow : public testing::TestWithParam<CellsCase> {};

TEST_P(CellsFollow, TheTable) {
  const CellsCase &c = GetParam();
  set_up(c.pos);
  for (size_t i = 0; i < c.acts.size(); ++i) {
    const Act &a = c.acts[i];
    int r = act(a.action, a.dx, a.dy);
    ASSERT_EQ(r, a.result) << "action " << i << "\n" << describe(take_snapshot());
  }
  Snapshot s = take_snapshot();
  EXPECT_EQ(s.score, c.score);
  EXPECT_EQ(s.revazi, c.revazi);
  EXPECT_EQ(s.count(PIECE_RUBBLE), c.rubble);
  for (const CellIs &e : c.cells)
    EXPECT_EQ(s.cell(e.x, e.y), e.code) << "cell (" << e.x << "," << e.y << ")";
  if (testing::Test::HasFailure()) ADD_FAILURE() << describe(s);
}

INSTANTIATE_TEST_SUITE_P(Positions, CellsFollow, testing::ValuesIn(cells_cases), CaseName());

// Cells showing a pursuer.
std::set<std::pair<int, int>> zyrok_cells(const Snapshot &s) {
  std::set<std::pair<int, int>> z;
  for (int y = 0; y < GAME_H; ++y)
    for (int x = 0; x < GAME_W; ++x)
      if (s.cell(x, y) == PIECE_ZYROK) z.insert({x, y});
  return z;
}

// A new position or a new level starts from an empty board, whatever the
// old one held: a full table in rows 2 to 7 (and one more pursuer that the
// table has no room for), played on or not.
TEST(CellsFollow, SetUpsForgetTheOldBoard) {
  Position crowded{15, 0, {}, {}};
  for (int i = 0; i < GAME_MAX_REVAZI; ++i) crowded.zyrok.push_back({2 + i % 28, 2 + i / 28});
  crowded.zyrok.push_back({29, 19});
  set_up(crowded);
  EXPECT_EQ(game_cell(29, 19), PIECE_EMPTY);
  game_test_board(20, 5);
  game_test_zyrok(0, 0);
  Snapshot s = take_snapshot();
  EXPECT_EQ(s.count(PIECE_EMPTY), GAME_W * GAME_H - 2);
  // (19, 5) and (18, 6) held pursuers of the old position.
  EXPECT_EQ(game_move(-1, 0), TURN_PLAY);
  EXPECT_EQ(game_move(-1, 1), TURN_PLAY);

  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    set_up(crowded);
    // Three of each full row meet in column 15, or the player steps next to
    // row 2.
    if (how == 1) {
      ASSERT_EQ(game_move(0, 0), TURN_PLAY);
    } else if (how == 2) {
      ASSERT_EQ(game_move(0, 1), TURN_CAUGHT);
    }
    s = take_snapshot();
    EXPECT_EQ(s.count(PIECE_RUBBLE), how == 1 ? 5 : 0);
    game_next_level();
    s = take_snapshot();
    EXPECT_EQ(s.revazi, 15);
    EXPECT_EQ(s.count(PIECE_ZYROK), 15);
    EXPECT_EQ(s.count(PIECE_RUBBLE), 0);
    set_up(crowded);
    game_new();
    s = take_snapshot();
    EXPECT_EQ(s.revazi, 10);
    EXPECT_EQ(s.count(PIECE_ZYROK), 10);
  }
}

// Random games of a player who mostly steps where no pursuer can reach him:
// after every turn that goes on, the board shows a pursuer exactly on the
// cells where a pursuer of the move list arrived and no rubble lies, one
// for each pursuer left, and a step onto such a cell is refused and changes
// nothing.
// The whole board at once says what the cell query says of every cell.
void expect_board_is_the_cells() {
  signed char board[GAME_H][GAME_W];
  game_board(board);
  for (int y = 0; y < GAME_H; ++y)
    for (int x = 0; x < GAME_W; ++x) ASSERT_EQ(board[y][x], game_cell(x, y)) << x << "," << y;
}

TEST(CellsFollow, TheMoveListInRandomGames) {
  std::mt19937_64 rng(77);
  int turns = 0, with_meetings = 0, refusals = 0;
  for (int g = 0; g < 600; ++g) {
    game_seed(rng());
    game_new();
    for (int l = static_cast<int>(rng() % 32); l > 0; --l) game_next_level();
    for (int t = 0; t < 300; ++t) {
      Snapshot b = take_snapshot();
      std::vector<std::pair<int, int>> safe;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int x = b.px + dx, y = b.py + dy;
          if (x >= 0 && x < GAME_W && y >= 0 && y < GAME_H && b.cell(x, y) != PIECE_RUBBLE &&
              zyrok_around(b, x, y) == 0)
            safe.push_back({dx, dy});
        }
      int pick = static_cast<int>(rng() % 10);
      int r;
      if (pick < 8 && !safe.empty()) {
        auto [dx, dy] = safe[rng() % safe.size()];
        r = game_move(dx, dy);
      } else if (pick == 8 || safe.empty()) {
        r = b.ready && zyrok_around(b, b.px, b.py) > 0 ? game_screwdriver() : game_teleport();
      } else {
        r = game_move(static_cast<int>(rng() % 3) - 1, static_cast<int>(rng() % 3) - 1);
      }
      if (r == TURN_REFUSED) continue;
      ASSERT_NO_FATAL_FAILURE(expect_board_is_the_cells());
      if (r == TURN_CAUGHT) break;
      Snapshot a = take_snapshot();
      std::set<std::pair<int, int>> arrived;
      for (const game_move_rec &m : a.moves)
        if (a.cell(m.to_x, m.to_y) != PIECE_RUBBLE) arrived.insert({m.to_x, m.to_y});
      ASSERT_EQ(zyrok_cells(a), arrived) << describe(b) << describe(a);
      ASSERT_EQ(a.revazi, static_cast<int>(arrived.size())) << describe(b) << describe(a);
      with_meetings += a.count(PIECE_RUBBLE) > b.count(PIECE_RUBBLE);
      ++turns;
      if (r == TURN_CLEARED) {
        game_next_level();
        continue;
      }
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int x = a.px + dx, y = a.py + dy;
          if (x >= 0 && x < GAME_W && y >= 0 && y < GAME_H && a.cell(x, y) == PIECE_ZYROK) {
            ASSERT_EQ(game_move(dx, dy), TURN_REFUSED) << x << "," << y;
            ASSERT_EQ(take_snapshot(), a);
            ++refusals;
          }
        }
    }
  }
  EXPECT_GT(turns, 5000);
  EXPECT_GT(with_meetings, 1000);
  EXPECT_GT(refusals, 1000);
}

}  // namespace
