// The AES of the hosted machine, inside: what it offers the toolkit beyond
// the public GEM bindings of platform/gem.h, and what its own sources
// (host/aes/aes_*.cpp) share. The program never includes this.
//
//   aes_appl.cpp    registration, the global array, locks, pointer, mkstate
//   aes_wind.cpp    the window table and stack, rectangle lists, exposure
//   aes_wcreate.cpp mt_wind_create_grect alone (the program wraps it)
//   aes_frame.cpp   frame layout, hit test, mt_wind_calc, frame drawing
//   aes_evnt.cpp    the message, key and button queues; the waits
//   aes_wm.cpp      the window manager: what the mouse does on a frame
//   aes_objc.cpp    object trees: draw, find, offset, change
//   aes_draw.cpp    drawing primitives on the AES's own workstation
//   aes_menu.cpp    the desktop menu bar of a single-tasking AES
//   aes_desk.cpp    the desktop background, the host's strip and palette
//   aes_form.cpp    mt_form_alert, mt_form_center
//
// The host's strip (multi-tasking AES, no program menu bar): its name at the
// left and a palette icon at the right end. A click on the icon opens a row
// of pen swatches below it; dragging a swatch onto one of the program's
// windows sends that window's owner message COLOUR_DROP (msg[3], msg[4] the drop
// point, msg[5] the pen). A click anywhere else closes the row.
#pragma once

#include <cstdint>
#include <string>

#include "host/machine/host.h"
#include "platform/gem.h"
#include "platform/grect.h"

namespace host {

// ---------------------------------------------------------------- for the toolkit

// The AES's file search (shel_find), which mt_rsrc_load uses: a name with a
// folder is taken as it is; a bare name is looked for in the program's
// folder (config().appdir), then in an installed program's data folder
// (config().datadir), never in the working folder. The path found, or empty
// when the file is in neither (or the machine is not booted).
std::string shel_find(const std::string &name);

// The AES's own VDI workstation (not the one mt_graf_handle reports).
short aes_vdi();
// The screen is repainted inside area as if it had just been uncovered:
// the AES draws the frames and the desktop there, and every window whose
// work area meets it receives WM_REDRAW for the part that meets it.
void aes_redraw_area(const GRECT &area);
// The top window's handle; 0 when no window is open.
short aes_top_window();
// Queues an AES message for the program; false when the queue is full.
bool aes_post(const short msg[8]);
// The program has been handed AP_TERM, the request to end: no person is
// left to answer a question.
bool aes_ending();
// Gives back a message taken from the queue, ahead of every message queued
// after it, so that the program reads it in its place; false when full.
bool aes_post_first(const short msg[8]);
// The desktop's work area: the screen below the menu strip.
GRECT aes_desk();
// Height of the menu strip at the top of the screen.
int aes_strip_height();
// The program holds the screen lock (BEG_UPDATE) / mouse control (BEG_MCTRL).
bool aes_screen_locked();
bool aes_mouse_control();

// An alert text "[icon][line|line][button|button]" split into its fields,
// every part cut to its length. A field runs to its ']' or to the end of the
// text; a field that does not begin with '[' (after blanks) is missing and
// has no parts, and so are the fields after it. Each alert decides itself
// what a missing or empty field means (aes_form.cpp, the toolkit).
constexpr int kAlertLines = 5, kAlertLineLen = 40, kAlertButtons = 3, kAlertButtonLen = 20;
struct AlertText {
  char icon[4] = {};  // the icon field's first part, cut to 3 characters
  char lines[kAlertLines][kAlertLineLen + 1] = {};
  int nlines = 0;     // parts of the second field, at most kAlertLines
  char buttons[kAlertButtons][kAlertButtonLen + 1] = {};
  int nbuttons = 0;   // parts of the third field, at most kAlertButtons
  bool closed = false;  // all three fields there, each closed by its ']'
};
// text may be null: no fields.
AlertText alert_text(const char *text);
// A text without the fields, as lines: split at '|', at most kAlertLines,
// each cut to kAlertLineLen; the number of lines (at least 1).
int alert_plain_lines(const char *text, char (*lines)[kAlertLineLen + 1]);

namespace aes {

// ---------------------------------------------------------------- between the AES's sources

constexpr int kMaxWindows = 32;  // handles 1 .. kMaxWindows - 1; 0 is the desktop
constexpr int kIconW = 72, kIconH = 72;  // an iconified window on the desktop

// aes_appl.cpp
short apid();
GRECT screen_rect();
int gadget();  // side of a gadget box: font height + 3
void reset_locks();

// aes_draw.cpp: every call draws on aes_vdi() through the clip set last.
void draw_open(short physical);
void draw_close();
void clip(const GRECT &r);
void fill(const GRECT &r, int colour, int interior, int style, int mode);
void fill_white(const GRECT &r);
// Frame of |thickness| lines, inward when positive, outward when negative.
void frame(const GRECT &r, int colour, int thickness);
void hline(int x0, int x1, int y, int colour);
void vline(int x, int y0, int y1, int colour);
void triangle(const short pxy[6], int colour);
// The outline of r in XOR, for rubber boxes: drawn twice it is gone.
void xor_box(const GRECT &r);
// Text with its top-left corner at (x, y); at most n characters (-1: all).
void text(int x, int y, const char *s, int n, int colour, int mode);
int text_width(const char *s);
void invert(const GRECT &r);
// Raw copies of screen areas into and out of a buffer of w * h bytes; an
// area without width or height copies nothing (its buffer may be null).
void save_pixels(const GRECT &r, uint8_t *buffer);
void restore_pixels(const GRECT &r, const uint8_t *buffer);

// Rectangle helpers.
bool intersect(const GRECT &a, GRECT *b);  // b = a and b; false when empty
GRECT unite(const GRECT &a, const GRECT &b);
// A rectangle from outside brought into the range the AES computes in:
// coordinates within +-kLimit, sizes min_size to kLimit, so that no sum of
// them with a frame's few gadgets wraps in 16 bits. A window's size is never
// negative; mt_wind_calc keeps GEM's arithmetic for a window smaller than
// its gadgets (min_size -kLimit), so that its two directions stay inverse.
constexpr int kLimit = 16000;
GRECT sane(const GRECT &r, int min_size = 0);
// Pieces of r that lie outside cut, into out (at most 4); their number.
int subtract(const GRECT &r, const GRECT &cut, GRECT *out);

// aes_frame.cpp
enum Part {
  P_NONE, P_WORK, P_BORDER, P_CLOSER, P_MOVER, P_FULLER, P_ICONIFIER, P_INFO,
  P_UP, P_DOWN, P_VPAGEUP, P_VPAGEDN, P_VSLIDER,
  P_LEFT, P_RIGHT, P_HPAGELF, P_HPAGERT, P_HSLIDER, P_SIZER
};
struct Layout {
  short kind;
  GRECT outer, work;
  GRECT title, closer, mover, fuller, iconifier, info;
  GRECT up, down, vtrack, vslider, left, right, htrack, hslider, sizer;
};
// What a window shows, as the frame code needs it.
struct View {
  short handle;
  short kind;       // the kind in effect (an iconified window shows NAME | MOVER)
  GRECT curr;
  const char *name, *info;
  short hslide, vslide, hslsize, vslsize;
  bool top, iconified;
};
Layout layout(const View &v);
Part hit(const Layout &l, int x, int y);
// Work area of an outer rectangle, and back.
GRECT work_of(short kind, const GRECT &outer);
GRECT outer_of(short kind, const GRECT &work);
// Draws the frame of v inside clip (already clipped to what is visible).
void draw_frame(const View &v, const GRECT &clip);

// aes_wind.cpp
void windows_reset();
// Creates a window with the given full size; its handle, or -1 when the
// table is full. Both creation bindings call this.
short create_window(short kind, const GRECT &full);
bool view_of(short handle, View *v);
// Window under a screen point: its handle, 0 for the desktop, -1 off screen.
short window_at(int x, int y);
// The visible pieces of area in window handle (0: the desktop), as the
// window stack leaves them; at most max; their number.
int visible(short handle, const GRECT &area, GRECT *out, int max);
// Repaints area as uncovered: the frames and the desktop there, and
// WM_REDRAW to each window (other than skip) whose work area meets it.
void expose(const GRECT &area, short skip = 0);
void redraw_frame(short handle);
// The system takes every window away at once, as a real AES does before it
// sends AC_CLOSE: closed and deleted, what they covered repainted.
void remove_all_windows();
// The icon slot on the desktop a window would iconify into.
GRECT icon_slot(short handle);
GRECT uniconify_rect(short handle);

// aes_evnt.cpp
void events_reset();
bool post(const short msg[8]);
void post_window(short type, short handle, short a, short b, short c, short d);
// The processed state of the devices, as the waits have taken the raw input.
int16_t mouse_x();
int16_t mouse_y();
uint16_t buttons();
uint16_t kstate();
// For the AES's own modal loops (drags, menus, alerts): the next key or
// mouse event, blocking, with the device state updated. Messages and drops
// go where they always go; a Term is queued as AP_TERM and answered false.
bool next_raw(RawEvent *e);
// A key that a modal loop does not use goes on to the program.
void keep_key(const RawEvent &e);
// Whether a message of this type for this window waits in the queue.
bool queued(short type, short handle);
// Removes the program's windows if an AC_CLOSE from outside has come and
// the program does not hold the screen lock (then it happens at its next wait).
void settle_ac_close();

// aes_wm.cpp: a press that the window manager takes (on a frame, a window
// below the top, the strip); true when it took it.
bool wm_press(const RawEvent &e);
// Arrow and page repeats while the button stays down on one.
void wm_repeat_reset();
int64_t wm_repeat_deadline();  // -1: none
void wm_repeat_tick();

// aes_objc.cpp
GRECT object_rect(OBJECT *tree, short object);  // absolute, without margins
GRECT object_area(OBJECT *tree, short object);  // with its frame, outline and shadow

// aes_menu.cpp
void menu_reset();
bool menu_installed();
void draw_menu_strip(const GRECT &clip);
// A press or a move on the strip while the program's bar is installed.
bool menu_press(int x, int y);
bool menu_hover(int x, int y);

// aes_desk.cpp
void draw_desktop(const GRECT &clip);
void draw_strip(const GRECT &clip);  // the program's bar or the host's strip
bool strip_press(int x, int y);
// Opens the palette row until a swatch is dragged somewhere or a press
// elsewhere closes it.
void open_palette();
void deliver_drop(int x, int y, int pen);

}  // namespace aes
}  // namespace host
