// Chosen positions for the rules module: a player, pursuers and rubble set on
// a fresh board, the actions a test plays on them, the cells it expects, and
// test names taken from the cases' descriptions.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"
#include "tests/game/snapshot.h"

using Cells = std::vector<std::pair<int, int>>;

struct Position {
  int px, py;
  Cells zyrok;
  Cells rubble;
};

enum Action { WAIT, STEP, TELEPORT, SCREWDRIVER };

struct CellIs {
  int x, y, code;
};

inline void set_up(const Position &p) {
  game_seed(1);
  game_new();
  game_test_board(p.px, p.py);
  for (auto [x, y] : p.zyrok) game_test_zyrok(x, y);
  for (auto [x, y] : p.rubble) game_test_rubble(x, y);
}

inline int act(Action a, int dx = 0, int dy = 0) {
  switch (a) {
    case WAIT: return game_move(0, 0);
    case STEP: return game_move(dx, dy);
    case TELEPORT: return game_teleport();
    case SCREWDRIVER: return game_screwdriver();
  }
  return -1;
}

// Pursuers on the cells around (x, y), (x, y) included, in the snapshot.
inline int zyrok_around(const Snapshot &s, int x, int y) {
  int n = 0;
  for (int cy = y - 1; cy <= y + 1; ++cy)
    for (int cx = x - 1; cx <= x + 1; ++cx)
      n += cx >= 0 && cx < GAME_W && cy >= 0 && cy < GAME_H && s.cell(cx, cy) == PIECE_ZYROK;
  return n;
}

// The name of a parameterised case: its description with every character
// that is not a letter or a digit made '_'.
struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case> &i) const {
    std::string n;
    for (const char *p = i.param.name; *p; ++p)
      n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
  }
};
