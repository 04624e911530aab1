// Everything the rules module shows through its queries, taken at once, so
// that a test can compare whole states: before and after a refused action, or
// the module against the reference model.
#pragma once

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"

struct Snapshot {
  std::array<int, GAME_W * GAME_H> cells{};
  int px = 0, py = 0, level = 0;
  int64_t score = 0;
  int revazi = 0, ready = 0, over = 0;
  std::vector<game_move_rec> moves;
  int from_x = 0, from_y = 0, walked = 0;

  bool operator==(const Snapshot &o) const {
    if (moves.size() != o.moves.size()) return false;
    for (size_t i = 0; i < moves.size(); ++i) {
      const game_move_rec &a = moves[i], &b = o.moves[i];
      if (a.from_x != b.from_x || a.from_y != b.from_y || a.to_x != b.to_x || a.to_y != b.to_y)
        return false;
    }
    return cells == o.cells && px == o.px && py == o.py && level == o.level && score == o.score &&
           revazi == o.revazi && ready == o.ready && over == o.over && from_x == o.from_x &&
           from_y == o.from_y && walked == o.walked;
  }

  int count(int code) const {
    int n = 0;
    for (int c : cells) n += c == code;
    return n;
  }
  int cell(int x, int y) const { return cells[y * GAME_W + x]; }
};

inline Snapshot take_snapshot() {
  Snapshot s;
  for (int y = 0; y < GAME_H; ++y)
    for (int x = 0; x < GAME_W; ++x) s.cells[y * GAME_W + x] = game_cell(x, y);
  s.px = game_player_x();
  s.py = game_player_y();
  s.level = game_level();
  s.score = game_score();
  s.revazi = game_revazi();
  s.ready = game_screwdriver_ready();
  s.over = game_is_over();
  const game_move_rec *m = nullptr;
  int n = game_moves(&m);
  s.moves.assign(m, m + n);
  short fx = -1, fy = -1;
  s.walked = game_player_from(&fx, &fy);
  s.from_x = fx;
  s.from_y = fy;
  return s;
}

// The scalar fields, the move list and the board as rows of characters
// (. empty, # rubble, Z pursuer, P player, X caught player, ? anything else),
// for failure messages.
inline std::string describe(const Snapshot &s) {
  std::ostringstream o;
  o << "level " << s.level << " score " << s.score << " revazi " << s.revazi << " player ("
    << s.px << "," << s.py << ") from (" << s.from_x << "," << s.from_y << ") walked "
    << s.walked << " ready " << s.ready << " over " << s.over << "\nmoves " << s.moves.size()
    << ":";
  for (const game_move_rec &m : s.moves)
    o << " (" << m.from_x << "," << m.from_y << ")->(" << m.to_x << "," << m.to_y << ")";
  o << "\n";
  for (int y = 0; y < GAME_H; ++y) {
    for (int x = 0; x < GAME_W; ++x) {
      int c = s.cell(x, y);
      o << (c >= 0 && c <= 4 ? ".#ZPX"[c] : '?');
    }
    o << "\n";
  }
  return o.str();
}

inline void PrintTo(const Snapshot &s, std::ostream *os) { *os << describe(s); }
