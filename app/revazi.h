// The application module revazi, inside: the state its sources share and the
// functions they call in one another. Nothing outside app/ includes this.
//
// Sources, each owning the state listed under its name below, gathered in
// one struct per source (start values in the struct; reset_state() brings
// all of them back, so that a process can run the program more than once):
//   shell.cpp      start-up, the event loop and shut-down
//   commands.cpp   commands, key bindings, the board click, status texts
//   settings.cpp   REVAZI.INF
//   window.cpp     the game window and the AES messages
//   geometry.cpp   where the board lies, scrolling and zoom
//   drawing.cpp    the board's drawing and the colours
//   animation.cpp  the turn animation and the cell refresh
//   textfmt.cpp    the bounded, checked formatting of the resource's templates
#pragma once

#include <cstdint>

#include "game/game.h"
#include "platform/gem.h"
#include "platform/objtree.h"
#include "platform/toolkit.h"

struct WMENU;

namespace revazi {

// ---------------------------------------------------------------- shell.cpp
short draw_info_image(PARMBLK *pb);
struct StdCol {
  bool colour;                // more than 4 pens: the grid in pen 8 and checkered
  short red;                  // pen nearest to dark red
};
struct Shell {
  short vh = -1;              // the program's VDI workstation
  short planes = 1;           // screen planes, 1 to 32
  StdCol std_col = {false, 1};
  GRECT desk = {0, 0, 0, 0};  // the desktop work area
  WMENU *wm = nullptr;
  WDIALOG *wd_info = nullptr;
  OBJECT *deskmenu = nullptr;
  OBJECT *info = nullptr;     // the about tree
  USERBLK info_image = {draw_info_image, 0};
};
extern Shell shell;
int run();                    // the whole program; main's exit code; starts with reset_state()
void reset_state();           // every source's state back to its start values
void mdial_messages(short msg[8]);
int info_exit(WDIALOG *dial, short exit_obj);
void apply_narrow_menu(OBJECT *tree);  // the narrow-screen shortening

// ---------------------------------------------------------------- commands.cpp
struct Session {
  int64_t best = 0;
  bool new_best = false;
  bool moved = false;
  bool quit = false;
  short grid = 0;
  char info_line[128] = "";
  // The window's title (0) and information line (1): two buffers each,
  // used in turn, and the one the window holds (-1: none handed yet).
  struct StatusText {
    char buf[2][128] = {};
    short cur = -1;
  } status[2];
};
extern Session session;
void forget_status_texts();   // a new window holds neither text
char *rs_str(int n);
void alert(int n);            // the alert of free string n, button 1
void show_state();
void set_info();
void do_menu(int item);
void new_game();
void start_game();            // a new seed from time() and clock(), then game_new()
void after_turn(int result);
void do_last_stand();
void grid_toggle();
void best_bookkeeping();
void do_key(short key, short kstate);       // the key bindings
void set_state(OBJECT *tree, int obj, unsigned short bit, bool on);  // an ob_state bit set or cleared
void do_board_click(short mx, short my);    // the board click

// ---------------------------------------------------------------- settings.cpp
void read_inf();              // at start-up; defaults stay when there is no file
void save_inf();              // atomically replaces REVAZI.INF; alerts once per run on failure

// ---------------------------------------------------------------- window.cpp
struct Window {
  short win = -1;             // negative: no window
  short win_kind = 0;
  short scrolling = 0;
  bool iconified = false;
  short reopen_x = -1, reopen_y = -1;
};
extern Window window;
int open_window();
void reopen_window();         // closed and opened again where it stood (a zoom change)
void do_message(short msg[8]);
void do_fulled();
void colour_drop(short x, short y, short c);

// ---------------------------------------------------------------- geometry.cpp
// The board's measures at zoom 1, in pixels; each grows with the zoom. The
// cells lie in a margin, and the frame's lines around them in the margin.
constexpr int CELL = 14;                              // a cell's side
constexpr int MARGIN = 6;                             // around the cells, each side
constexpr int FRAME = 1;                              // the frame's lines
constexpr int BOARD_W = GAME_W * CELL + 2 * MARGIN;   // cells and margins: 432
constexpr int BOARD_H = GAME_H * CELL + 2 * MARGIN;   // 292
struct Geometry {
  unsigned short zoom = 1;
  unsigned short cw = 0, ch = 0;
  GRECT wwork{}, work{};
  short gx = 0, gy = 0;
  short scroll_x = 0, scroll_y = 0;
  short slider_last[4] = {-1, -1, -1,
                          -1};  // slider values sent to the window; -1 until sent to this window
};
extern Geometry geometry;
void place_board();
void show_player();
void scroll_to(short x, short y);
void do_arrowed(short action);
void update_geometry();
void limit_size(GRECT *r);
void set_size(GRECT *r);
void forget_sliders();        // a new window has been sent no slider values
void do_slid(short message, short value);  // WM_HSLID or WM_VSLID: the slider at value (0 to 1000)
// The board cell at screen point x, y, where that lies in a cell and in the
// window's work area; false elsewhere.
bool cell_at(short x, short y, int *column, int *row);
void toggle_zoom();
void geometry_refresh();      // work area, board area, cell size, sprite zoom

// ---------------------------------------------------------------- drawing.cpp
struct Drawing {
  Drawing();                  // every user colour -1
  short col[4] = {1, 1, 1, 0};  // Zyrok, player, rubble, background
  short user_col[33][4];
  short grid_pat[16] = {};
  signed char shown[GAME_H][GAME_W] = {};
  GRECT cur_clip{};
  // Neighbour marks are copied from their images where make_images
  // made them; false: drawn as lines and fills each time.
  bool mark_images = true;
};
extern Drawing drawing;
void redraw(const GRECT *rect);
// One drawing pass over the game window, the one walk of its rectangle list:
// the screen locked and the pointer hidden for it, paint(r, context) runs for
// every rectangle of the list cut to area and to the desktop; afterwards the
// VDI clip is off, the pointer back and the lock released.
void window_pass(const GRECT &area, void (*paint)(const GRECT &r, void *context), void *context);
template <typename Paint>
void window_pass(const GRECT &area, Paint &&paint) {
  window_pass(
      area, [](const GRECT &r, void *p) { (*static_cast<decltype(&paint)>(p))(r); }, &paint);
}
void clip_to(const GRECT &r);  // the VDI clip and cur_clip
void draw_cell(short column, short row, short code);
void draw_piece(short code, short x, short y);
void pline(short n, short points[]);  // in the line colour, two pixels thick at zoom 2; points kept
// Draws into memory once, where the VDI can (a bitmap workstation): the
// neighbour marks of both zooms and the surround's pattern; after shell.vh
// is open.
void make_images();
bool mark_images_in_use();  // marks copied from their images at the present zoom
bool surround_image_made();  // make_images made the surround's pattern
void apply_colours();
void build_grid_pat();        // from zoom and std_col.colour
short grid_pen();             // the grid's colour
short display_code(short column, short row);

// ---------------------------------------------------------------- animation.cpp
void update_cells();
void animate_turn();
void do_screwdriver();

}  // namespace revazi
