// A second, plainly written model of the rules, kept apart from the module
// (its own data structures, no shared code), and a replay of many thousands
// of turns in which the module and the model must agree after every call:
// the turn result, the player, score, level, pursuers, move list and every
// cell of the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "game/game.h"
#include "tests/game/snapshot.h"

namespace {

class Model {
 public:
  void seed(uint64_t s) { state_ = s <= 1 ? 1 : s; }

  void new_game() {
    level_ = 1;
    score_ = 0;
    set_up_level();
  }

  void next_level() {
    if (level_ < 32767) level_ += 1;
    set_up_level();
  }

  int move(int dx, int dy) {
    if (!playing()) return TURN_REFUSED;
    long long nx = static_cast<long long>(player_.first) + dx;
    long long ny = static_cast<long long>(player_.second) + dy;
    if (nx < 0 || nx > 29 || ny < 0 || ny > 19) return TURN_REFUSED;
    Cell target{static_cast<int>(nx), static_cast<int>(ny)};
    if (rubble_at(target) || pursuer_at(target)) return TURN_REFUSED;
    before_ = player_;
    walked_ = true;
    steps_.clear();
    player_ = target;
    return pursuers_answer();
  }

  int teleport() {
    if (!playing()) return TURN_REFUSED;
    steps_.clear();
    walked_ = false;
    before_ = player_;
    Cell c;
    for (;;) {
      c = random_cell();
      if (rubble_at(c) || pursuer_at(c) || c == player_) continue;
      break;
    }
    player_ = c;
    return pursuers_answer();
  }

  int screwdriver() {
    if (!playing() || !screwdriver_) return TURN_REFUSED;
    steps_.clear();
    before_ = player_;
    walked_ = false;
    screwdriver_ = false;
    for (Pursuer &p : pursuers_)
      if (p.live && next_to(p.at, player_)) kill(p);
    if (live_count() == 0) return TURN_CLEARED;
    return pursuers_answer();
  }

  Snapshot snapshot() const {
    Snapshot s;
    std::array<std::array<bool, 30>, 20> occupied{};
    for (const Pursuer &p : pursuers_)
      if (p.live) occupied[p.at.second][p.at.first] = true;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        int &c = s.cells[y * 30 + x];
        if (Cell{x, y} == player_)
          c = caught_ ? PIECE_CAUGHT : PIECE_PLAYER;
        else if (rubble_[y][x])
          c = PIECE_RUBBLE;
        else
          c = occupied[y][x] ? PIECE_ZYROK : PIECE_EMPTY;
      }
    s.px = player_.first;
    s.py = player_.second;
    s.level = level_;
    s.score = score_;
    s.revazi = live_count();
    s.ready = screwdriver_ready() ? 1 : 0;
    s.over = caught_ ? 1 : 0;
    s.moves = steps_;
    s.from_x = before_.first;
    s.from_y = before_.second;
    s.walked = walked_ ? 1 : 0;
    return s;
  }

  // A step that is allowed and after which no pursuer can reach the player:
  // none stands next to the target cell.
  bool safe_step(int dx, int dy) const {
    Cell t{player_.first + dx, player_.second + dy};
    if (t.first < 0 || t.first > 29 || t.second < 0 || t.second > 19 || rubble_at(t)) return false;
    return std::none_of(pursuers_.begin(), pursuers_.end(),
                        [&](const Pursuer &p) { return p.live && next_to(p.at, t); });
  }

  // Pursuers on the cells around the player.
  int around() const {
    return static_cast<int>(std::count_if(pursuers_.begin(), pursuers_.end(), [&](const Pursuer &p) {
      return p.live && next_to(p.at, player_);
    }));
  }

  bool playing() const { return !caught_ && live_count() > 0; }
  bool screwdriver_ready() const { return screwdriver_ && !caught_; }
  int level() const { return level_; }

 private:
  using Cell = std::pair<int, int>;  // column, row
  struct Pursuer {
    Cell at;
    bool live;
  };

  int draw() {
    state_ = state_ * 1103515245ull + 12345ull;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

  Cell random_cell() {
    int x = draw() % 30;
    int y = draw() % 20;
    return {x, y};
  }

  static bool next_to(Cell a, Cell b) {
    return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1;
  }

  bool rubble_at(Cell c) const { return rubble_[c.second][c.first]; }

  bool pursuer_at(Cell c) const {
    return std::any_of(pursuers_.begin(), pursuers_.end(),
                       [&](const Pursuer &p) { return p.live && p.at == c; });
  }

  int live_count() const {
    return static_cast<int>(std::count_if(pursuers_.begin(), pursuers_.end(),
                                          [](const Pursuer &p) { return p.live; }));
  }

  void kill(Pursuer &p) {
    p.live = false;
    score_ += 10;
  }

  void set_up_level() {
    int wanted = std::min(5 * level_, 145) + 5;
    for (auto &row : rubble_) row.fill(false);
    pursuers_.clear();
    caught_ = false;
    screwdriver_ = true;
    steps_.clear();
    player_ = random_cell();
    before_ = player_;
    walked_ = false;
    while (static_cast<int>(pursuers_.size()) < wanted) {
      Cell c;
      for (;;) {
        c = random_cell();
        if (rubble_at(c)) continue;
        if (pursuer_at(c)) continue;
        if (c == player_) continue;
        if (next_to(c, player_)) continue;
        break;
      }
      pursuers_.push_back({c, true});
    }
  }

  static int towards(int from, int to) { return from < to ? from + 1 : from > to ? from - 1 : from; }

  int pursuers_answer() {
    std::map<Cell, int> arrived;
    for (Pursuer &p : pursuers_) {
      if (!p.live) continue;
      Cell from = p.at;
      p.at = {towards(from.first, player_.first), towards(from.second, player_.second)};
      steps_.push_back({static_cast<int16_t>(from.first), static_cast<int16_t>(from.second),
                        static_cast<int16_t>(p.at.first), static_cast<int16_t>(p.at.second)});
      int &n = arrived[p.at];
      n = std::min(n + 1, 255);
    }
    if (arrived[player_] > 0) {
      caught_ = true;
      return TURN_CAUGHT;
    }
    for (Pursuer &p : pursuers_) {
      if (!p.live) continue;
      if (arrived[p.at] >= 2) {
        rubble_[p.at.second][p.at.first] = true;
        kill(p);
      } else if (rubble_at(p.at)) {
        kill(p);
      }
    }
    return live_count() == 0 ? TURN_CLEARED : TURN_PLAY;
  }

  uint64_t state_ = 1;
  int level_ = 0;
  int64_t score_ = 0;
  Cell player_{0, 0}, before_{0, 0};
  bool walked_ = false, caught_ = false, screwdriver_ = false;
  std::vector<Pursuer> pursuers_;
  std::array<std::array<bool, 30>, 20> rubble_{};
  std::vector<game_move_rec> steps_;
};

enum Kind { MOVE, TELEPORT, SCREWDRIVER, NUM_KINDS };

struct Action {
  Kind kind;
  int dx = 0, dy = 0;
};

int apply(Model &m, const Action &a) {
  switch (a.kind) {
    case MOVE: return m.move(a.dx, a.dy);
    case TELEPORT: return m.teleport();
    default: return m.screwdriver();
  }
}

int apply_module(const Action &a) {
  switch (a.kind) {
    case MOVE: return game_move(a.dx, a.dy);
    case TELEPORT: return game_teleport();
    default: return game_screwdriver();
  }
}

class Replay {
 public:
  explicit Replay(uint64_t rng_seed) : rng_(rng_seed) {}

  // Both sides seeded, a new game, then `skip` further levels.
  void start(uint64_t seed, int skip) {
    game_seed(seed);
    model_.seed(seed);
    game_new();
    model_.new_game();
    agree("new game");
    for (int i = 0; i < skip; ++i) next_level();
  }

  void next_level() {
    game_next_level();
    model_.next_level();
    agree("next level");
  }

  // One action of either a careful or a careless player; returns its result.
  int turn() {
    Action a = choose();
    int want = apply(model_, a);
    int got = apply_module(a);
    EXPECT_EQ(got, want) << "action " << a.kind << " (" << a.dx << "," << a.dy << ")";
    agree("turn");
    ++turns_;
    ++results_[want];
    ++kinds_[a.kind];
    levels_seen_[std::min(model_.level(), 40)] = true;
    return want;
  }

  void agree(const char *what) {
    Snapshot want = model_.snapshot();
    Snapshot got = take_snapshot();
    if (!(got == want)) {
      ADD_FAILURE() << what << " after " << turns_ << " turns\nmodel:\n"
                    << describe(want) << "module:\n"
                    << describe(got);
      diverged_ = true;
    }
  }

  std::mt19937_64 &rng() { return rng_; }
  int turns() const { return turns_; }
  int results(int r) const { return results_[r]; }
  int kinds(int k) const { return kinds_[k]; }
  bool level_seen(int l) const { return levels_seen_[l]; }
  bool diverged() const { return diverged_; }

 private:
  Action choose() {
    unsigned pick = rng_() % 100;
    if (pick < 3) return {MOVE, pick == 0 ? INT_MAX : INT_MIN, static_cast<int>(rng_() % 3) - 1};
    if (pick < 8) return {TELEPORT};
    if (pick < 11) return {SCREWDRIVER};
    if (pick < 25) return {MOVE, static_cast<int>(rng_() % 3) - 1, static_cast<int>(rng_() % 3) - 1};
    // A careful player: a safe step if there is one, else the screwdriver
    // while pursuers are close, else a teleport.
    Action safe[9];
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (model_.safe_step(dx, dy)) safe[n++] = {MOVE, dx, dy};
    if (n > 0) return safe[rng_() % n];
    if (model_.around() > 0 && model_.screwdriver_ready()) return {SCREWDRIVER};
    return {TELEPORT};
  }

  Model model_;
  std::mt19937_64 rng_;
  int turns_ = 0;
  int results_[4] = {};
  int kinds_[NUM_KINDS] = {};
  bool levels_seen_[41] = {};
  bool diverged_ = false;
};

TEST(Replay, ModuleAgreesWithTheModelTurnByTurn) {
  Replay r(0x5eed);
  const uint64_t fixed[] = {0, 1, ~0ull, 2, 0x8000000000000000ull};
  int game = 0;
  while (r.turns() < 25000 && !r.diverged()) {
    uint64_t seed = game < 5 ? fixed[game] : r.rng()();
    // Every level from 1 to 32 is a starting level; the first ones more often.
    int skip = static_cast<int>(r.rng()() % 32);
    r.start(seed, game % 2 ? skip : skip / 8);
    ++game;
    for (int t = 0; t < 2000 && !r.diverged(); ++t) {
      int result = r.turn();
      unsigned odd = r.rng()() % 1000;
      if (odd < 5) r.next_level();  // a level abandoned halfway
      if (odd == 5) break;          // a game abandoned halfway
      if (result == TURN_CAUGHT) {
        r.turn();  // refused: the game is over
        break;
      }
      if (result == TURN_CLEARED) {
        r.turn();  // refused until the next level
        if (r.rng()() % 4 == 0) break;
        r.next_level();
      }
    }
  }
  EXPECT_FALSE(r.diverged());
  EXPECT_GE(r.turns(), 25000);
  for (int res = TURN_REFUSED; res <= TURN_CLEARED; ++res) EXPECT_GT(r.results(res), 50) << res;
  for (int k = 0; k < NUM_KINDS; ++k) EXPECT_GT(r.kinds(k), 50) << k;
  for (int l = 1; l <= 32; ++l) EXPECT_TRUE(r.level_seen(l)) << "level " << l;
}

}  // namespace
