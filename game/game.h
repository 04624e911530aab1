// The rules of one game of Revazi: the 30 x 20 board, the player, the
// pursuers (Zyrok), rubble, the random generator, level set-up, the
// resolution of each turn, score and level. Knows nothing of windows,
// drawing, menus or files. One game at a time, held in the module.
#pragma once

#include <cstdint>

enum { GAME_W = 30, GAME_H = 20, GAME_MAX_REVAZI = 150 };

// Piece codes of game_cell.
enum { PIECE_EMPTY = 0, PIECE_RUBBLE = 1, PIECE_ZYROK = 2, PIECE_PLAYER = 3, PIECE_CAUGHT = 4 };
// Turn results.
enum { TURN_REFUSED = 0, TURN_PLAY = 1, TURN_CAUGHT = 2, TURN_CLEARED = 3 };

// One pursuer step of the last turn.
struct game_move_rec {
  int16_t from_x, from_y, to_x, to_y;
};

// Seeds 0 and 1 give the same sequence. Does not start a game.
void game_seed(uint64_t seed);
void game_new();         // level 1, score 0, level set up
void game_next_level();  // level + 1 (at most 32767), score kept

// Player actions; each returns a turn result. dx, dy in -1..1; (0, 0) waits.
int game_move(int dx, int dy);
int game_teleport();
int game_screwdriver();

// Queries; none changes state. x 0..29, y 0..19 (not checked).
int game_cell(int x, int y);
// Every cell's game_cell at once: out[y][x].
void game_board(signed char out[GAME_H][GAME_W]);
int game_player_x();
int game_player_y();
int game_level();
int64_t game_score();
int game_revazi();             // pursuers left
int game_screwdriver_ready();  // 1 while available and the game is not over
int game_is_over();
// *out = the first move record of the last turn; returns their number.
int game_moves(const game_move_rec **out);
// Where the player stood before the last action; returns 1 after a step or a
// wait, 0 after a teleport, a screwdriver use or the start of a level.
int game_player_from(short *x, short *y);

// Position set-up, for tests: a cleared board with the player at (x, y), and
// pursuers and rubble put where asked.
void game_test_board(int x, int y);
void game_test_zyrok(int x, int y);
void game_test_rubble(int x, int y);
