// The application module revazi, inside: the state its sources share and the
// functions they call in one another. Nothing outside app/ includes this.
//
// Sources, each owning the state listed under its name below:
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

#include "platform/gem.h"
#include "platform/toolkit.h"

struct WMENU;

namespace revazi {

// ---------------------------------------------------------------- shell.cpp
extern short vh;              // the program's VDI workstation
extern short planes;          // screen planes, 1 to 32
struct StdCol {
  bool colour;                // more than 4 pens
  short red;                  // pen nearest to dark red
};
extern StdCol std_col;
extern bool col_grid;         // grid colour 8
extern short grid_colour;     // 1 on a colour display: the checkered grid pattern
extern GRECT desk;            // the desktop work area
extern WMENU *wm;
extern WDIALOG *wd_info;
extern OBJECT *deskmenu;
extern OBJECT *info;          // the about tree
extern USERBLK info_image;
int run();                    // the whole program; main's exit code
void mdial_messages(short msg[8]);
short info_exit(WDIALOG *dial, short exit_obj);
short draw_info_image(PARMBLK *pb);
void apply_narrow_menu(OBJECT *tree);  // the narrow-screen shortening
int tree_size(const OBJECT *tree);     // objects up to the one marked last

// ---------------------------------------------------------------- commands.cpp
extern int64_t best;
extern bool new_best;
extern bool moved;
extern bool quit;
extern short grid;
extern char info_line[128];
extern char text_buf[4][128];
extern short text_cur[2];
const char *rs_str(int n);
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
void do_board_click(short mx, short my);    // the board click

// ---------------------------------------------------------------- settings.cpp
void read_inf();              // at start-up; defaults stay when there is no file
void save_inf();              // atomically replaces REVAZI.INF; alerts once per run on failure

// ---------------------------------------------------------------- window.cpp
extern short win;             // negative: no window
extern short win_kind;
extern short scrolling;
extern bool iconified;
extern short reopen_x, reopen_y;
int open_window();
void do_message(short msg[8]);
void do_fulled();
void colour_drop(short x, short y, short c);

// ---------------------------------------------------------------- geometry.cpp
extern unsigned short zoom;
extern unsigned short cw, ch;
extern GRECT wwork, work;
extern short gx, gy;
extern short scroll_x, scroll_y;
extern short slider_last[4];   // slider values sent to the window; -1 until sent to this window
void place_board();
void show_player();
void scroll_to(short x, short y);
void do_arrowed(short action);
void update_geometry();
void limit_size(GRECT *r);
void set_size(GRECT *r);
void toggle_zoom();
void geometry_refresh();      // work area, board area, cell size, sprite zoom

// ---------------------------------------------------------------- drawing.cpp
extern short col[4];          // Zyrok, player, rubble, background
extern short user_col[33][4];
extern short grid_pat[16];
extern signed char shown[20][30];
extern GRECT cur_clip;
void redraw(const GRECT *rect);
void draw_cell(short column, short row, short code);
void draw_piece(short code, short x, short y);
void pline(short n, short points[]);
void apply_colours();
void build_grid_pat();        // from zoom and grid_colour
short grid_pen();             // the grid's colour
short display_code(short column, short row);

// ---------------------------------------------------------------- animation.cpp
void update_cells();
void animate_turn();
void do_screwdriver();

}  // namespace revazi
