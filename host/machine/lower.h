// The lower half of the hosted machine as its own parts see one another:
// start and stop of each part, the damage list, the pen to pixel-value
// mapping, and the keyboard translation. Only host sources and host tests
// include this; the AES and the toolkit use host.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/machine/host.h"

struct stat;

namespace host {

// ---------------------------------------------------------------- clock

// Starts the clock at 0 ms; the virtual one begins at config.start_time seconds.
void clock_start(const Config &config);
// Milliseconds of the monotonic wall clock since an arbitrary origin.
int64_t wall_ms();
// time(NULL) at boot under the virtual clock, in seconds.
int64_t clock_start_time();

// ---------------------------------------------------------------- framebuffer

// Allocates the framebuffer, white (pen 0), and fills the palette. false when
// the size or the plane count is impossible.
bool framebuffer_open(int width, int height, int planes);
void framebuffer_close();

// Pixel values in hardware form: pen 0 is the value with all bits clear,
// pen 1 the value with all bits set, pens 2 .. pens-1 the values 1 .. pens-2.
// XOR on pixel values therefore turns white into black.
uint8_t pen_to_value(int pen);
int value_to_pen(uint8_t value);
// The pen whose pixel value is the complement of pen's.
uint8_t pen_inverse(int pen);

struct Rect {
  int x, y, w, h;
};
// The most areas the damage list holds: a caller with room for as many takes
// them all at once.
constexpr int kDamageRects = 1024;
// Takes the damaged areas gathered since the last call: at most max rects,
// disjoint or not; returns their number and removes them from the list
// (what is left waits for the next call: damage_pending() tells).
int take_damage(Rect *out, int max);
// Someone who looks at what take_damage hands over (a benchmark of the
// window's presents); nullptr: nobody. Called after the list is taken.
using DamageWatcher = void (*)(const Rect *rects, int n);
void watch_damage(DamageWatcher watcher);
bool damage_pending();

// ---------------------------------------------------------------- window

struct DisplayArea;
// Loads SDL and starts its video, for the window backend; the display the
// window opens on. false with *error (the message of no display) when SDL
// cannot be loaded or no display is reachable.
bool window_display(DisplayArea *out, std::string *error);
#ifdef __EMSCRIPTEN__
// The page's room for the canvas, in device pixels, as a display whose
// free area is all of it (web/screen_web.cpp).
void web_display(DisplayArea *out);
#endif

// ---------------------------------------------------------------- font

// Selects the built-in system font of the given cell height: 8, or 16 for
// any other value.
void font_select(int height);

// ---------------------------------------------------------------- vdi

// Resets every workstation: only the screen workstation is open.
void vdi_reset();
// Pointer hiding count of v_hide_c and v_show_c; the pointer shows at 0.
bool pointer_hidden();

// ---------------------------------------------------------------- input

void input_reset();
// Sets the keyboard state that keyboard_state() reports.
void set_keyboard_state(uint16_t kstate);
// Requests an end from outside (closed window, SIGINT, SIGTERM, SIGHUP): a Term
// event; on the second request the process ends 5 seconds later unless it
// has ended by itself. Async-signal-safe.
void request_term();
// The file descriptor that becomes readable when a signal arrived; the
// headless pump polls it, the window's waker thread too.
int signal_fd();
// Reads away what has made signal_fd() readable; safe on any thread, as the
// requests themselves are counted apart.
void clear_wakeups();
// Consumes signal wake-ups and turns pending signal requests into Term events.
void drain_signals();
void install_signal_handlers();

// ---------------------------------------------------------------- keyboard

// GEM key code (scan << 8 | character) of a key with the given GEM scan code
// under a keyboard state and Caps Lock, as TOS makes it: Control with a letter
// gives the control character, Alternate with a digit 1 to 8 scan 0x78 to 0x7F,
// Shift with F1 to F10 scan 0x54 to 0x5D.
uint16_t key_code(int scan, uint16_t kstate, bool caps);
// GEM scan code of an SDL scancode (an SDL_Scancode value); 0 when the key
// has none (the modifier keys among them).
int scan_of_sdl(int sdl_scancode);
// Scan code and keyboard state that type a character with the US tables;
// false when no key gives it.
bool scan_of_char(unsigned char c, int *scan, uint16_t *kstate);

// ---------------------------------------------------------------- script

void script_reset();

// ---------------------------------------------------------------- recorder

// Opens config.record (nothing when it is empty) and writes the settings
// that replay the run; false with *error when it cannot be written or the
// clock is not the virtual one.
bool record_start(const Config &config, std::string *error);
void record_stop();
bool recording();
// The window's input is recorded: it reaches the program only through the
// script player (push_live), and timer waits take their time in real time.
bool recording_live();
// A command begins to play: written after the waiting that came before it.
void record_played(const std::string &text);
// ms of virtual time passed while the run waited for live input.
void record_waited(int64_t ms);
// The next live script line ready to play (false: none; *ready_in the wall
// ms until a held one is, -1 when none is held); and one handed back.
bool record_next(std::string *line, int64_t *ready_in);
void record_unget(const std::string &line);
// A request to end while recording: it waits behind the live lines; then
// record_end() closes the file.
void record_term();
bool record_term_pending();
void record_end();
// The window's input: pushed, or a script line when recording_live().
void push_live(const RawEvent &event);
void set_live_keyboard_state(uint16_t kstate);
// The screenshot key: revazi-NNN.png in the current directory, now or,
// recording, as a script line.
void live_screenshot();

// A PNG of at most 1024 x 1024 pixels as RGBA bytes, row by row; false when
// it cannot be read.
bool read_png_rgba(const std::string &path, int *w, int *h, std::vector<uint8_t> *rgba);

// Opens path for reading without ever waiting on it: the descriptor of a
// regular file (its reads block as usual again), with its status in *st;
// -1 otherwise, *special true where something else is there (a FIFO, a
// device, a folder) and false where nothing can be opened (errno says why).
int open_regular(const char *path, struct stat *st, bool *special);

// The running program's file, its links followed.
std::string program_file();

}  // namespace host
