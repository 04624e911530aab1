// The inside of the hosted GEM machine: what its layers offer one another.
// The program never includes this; host modules and host tests do.
//
//   config   the GEMHOST_ variables, read once at boot
//   screen   the framebuffer (one byte a pixel, a pen index) and its backends
//   input    the bounded queue of raw input, the script player, the wait
//   clock    real or virtual milliseconds since boot
//   aes      takes raw input inside the program's waits and turns it into
//            events and messages (see aes_*.cpp)
#pragma once

#include <cstdint>
#include <string>

namespace host {

// ---------------------------------------------------------------- config

// Web: the page's canvas, in the browser build only (it has no Window).
enum class Display { Window, Headless, Web };

struct Config {
#ifdef __EMSCRIPTEN__
  Display display = Display::Web;
#else
  Display display = Display::Window;
#endif
  int width = 1024, height = 768, planes = 8;
  int pix_w = 278, pix_h = 278;       // micrometres
  uint16_t aes_version = 0x0410;
  bool single = false;                 // one application: the desktop menu is the program's
  bool agi = true;                     // mt_appl_find("?AGI") answers 0
  bool iconify = true;                 // mt_appl_getinfo(AES_WINDOW) bit 7
  std::string appdir;                  // ends with '/'
  std::string datadir;                 // an installed program's data, ends with '/'; else empty
  bool virtual_clock = false;
  int64_t start_time = 0;              // time(NULL) at boot under the virtual clock
  std::string script;                  // empty: none
  bool replay = false;                 // the script is a recording (GEMHOST_REPLAY)
  int scale = 0;                       // 0: the largest that fits
  // The window without GEMHOST_SCREEN: at boot, the screen (8 planes) and,
  // unless given, the scale are chosen to fill most of the display. The page
  // likewise chooses the screen for the browser window's room, but keeps
  // fitting its scale to the browser window itself.
  bool fit_display = false;
  std::string record;                  // GEMHOST_RECORD: the file the played input goes to
};

// Where an executable's files are when GEMHOST_APPDIR does not say. An
// executable installed as PREFIX/bin/NAME or PREFIX/games/NAME, with the folder PREFIX/share/NAME/
// beside it, is installed: its data folder is that one and its own folder
// the user's $XDG_CONFIG_HOME/NAME/ (an absolute XDG_CONFIG_HOME, else
// $HOME/.config, else the password file's home), so that it writes nothing
// in PREFIX; parse_config makes that folder when it is the one used. Any other executable (one run where it
// was built) has its own folder as appdir and no data folder. false, with
// *error, when an installed program finds no home folder; *out is filled
// either way (then with an empty appdir), so that a given GEMHOST_APPDIR
// still finds the data folder.
struct Places {
  bool installed = false;
  std::string appdir, datadir;  // each ends with '/'; datadir empty unless installed
  // Installed: the home folder the settings folder lies in, which is never
  // made; empty where XDG_CONFIG_HOME names the folder (made as needed).
  std::string home;
};
bool program_places(const std::string &executable, Places *out, std::string *error);

// Parses the GEMHOST_ variables from getenv. On a bad value: false, and
// *error names the variable and what is wrong.
bool parse_config(Config *out, std::string *error);

// Boots the machine once (later calls do nothing): config from the
// environment (a bad value: message on stderr, exit status 2), clock, screen
// backend, script. The AES's registration owns the machine's life:
// mt_appl_init calls boot() and mt_appl_exit calls shutdown(); programs call
// neither, tests may.
void boot();
// Boots with a given configuration; for tests. Replaces a running machine.
void boot_with(const Config &config);
// As boot_with, but a failure (no display, a bad script) is false
// with *error instead of the exit.
bool try_boot(const Config &config, std::string *error);
// Closes the screen and gives back the framebuffer; nothing when not booted.
void shutdown();
bool booted();
const Config &config();

// ---------------------------------------------------------------- screen

struct Framebuffer {
  int width = 0, height = 0, planes = 1;
  int pens = 2;               // 1 << planes
  uint8_t *pixels = nullptr;  // width x height pen indices, row-major, stride = width
};

Framebuffer &framebuffer();
// Marks a changed area (clipped to the screen); the window backend presents
// only changed areas.
void damage(int x, int y, int w, int h);
// The VDI handle of the screen workstation (what mt_graf_handle returns);
// v_opnvwk opens virtual workstations over it.
short vdi_screen_handle();
// The palette: 0x00RRGGBB of each pen, and the GEM 0..1000 form.
uint32_t pen_rgb(int pen);
void pen_rgb1000(int pen, short rgb[3]);

// A screen backend is a table of functions chosen at boot.
struct ScreenBackend {
  const char *name;
  bool (*open)(const Config &config, std::string *error);
  void (*present)();                    // shows the damaged areas
  // Moves pending device input into the input queue; waits at most
  // timeout_ms (0: do not wait, -1: until something arrives).
  void (*pump)(int timeout_ms);
  void (*close)();
  // Names the program on the screen (the window's title); nullptr where
  // there is nothing to name.
  void (*title)(const std::string &name);
};
const ScreenBackend &screen_headless();
const ScreenBackend &screen_window();  // not in the browser build
const ScreenBackend &screen_web();     // the browser build only
const ScreenBackend &screen();  // the one chosen at boot

// Writes the whole screen as an RGB PNG; false on failure.
bool screenshot(const std::string &path);

// The program's name on the screen: at boot its file's name with the first
// letter in capitals, until the program registers a name of its own.
std::string program_title();
void set_program_title(const std::string &name);

// ---------------------------------------------------------------- font

// The system font: 8 x 16 on screens of 400 lines or more, else 8 x 8.
int font_width();
int font_height();
// Rows of glyph c, one byte a row, bit 7 the leftmost pixel. Characters
// 0x01 (Shift mark), 0x07 (Alternate mark) and 0x08 (check mark) are the
// host's own glyphs.
const uint8_t *font_glyph(unsigned char c);

// ---------------------------------------------------------------- clock

// Milliseconds since boot: wall clock, or virtual time that moves only in
// advance_clock.
int64_t clock_ms();
void advance_clock(int64_t ms);  // virtual clock only; no effect on the real one
bool clock_is_virtual();

// ---------------------------------------------------------------- input

// Palette: a person asked for the host's colour palette (a host key), which
// opens below the right end of the top strip whatever the strip shows.
enum class EventKind : uint8_t { Key, Move, Button, Message, Drop, Term, Palette };

struct RawEvent {
  EventKind kind;
  int16_t x = 0, y = 0;       // Move, Button, Drop: screen point
  uint16_t key = 0;           // Key: scan code << 8 | character
  uint16_t kstate = 0;        // keyboard state at the event
  bool down = false;          // Button: pressed or released
  uint8_t clicks = 1;         // Button press: 2 for the second press of a double click
  int16_t pen = 0;            // Drop
  int16_t msg[8] = {};        // Message: an AES message from outside
};

// Bounded queue: moves coalesce with a move at the tail; when full, the
// newest event is dropped (false).
bool push_event(const RawEvent &event);
bool pop_event(RawEvent *event);
bool event_pending();

// Current state as the devices last reported it.
int16_t mouse_x();
int16_t mouse_y();
uint16_t mouse_buttons();   // bit 0 left
uint16_t keyboard_state();  // K_RSHIFT ... K_ALT

// The program waits. Presents the screen, then:
//  - deadline_ms >= 0 (a timer is part of the wait): returns when an event is
//    pending or the clock reaches the deadline; under the virtual clock the
//    clock jumps to the deadline when nothing is pending; no script command
//    is taken.
//  - deadline_ms < 0 (waits for input only): returns when an event is
//    pending; takes script commands while none is, and when the headless
//    script ends sends Term once (then, with nothing more, ends the process
//    with status 3 after 5 seconds).
// Returns true when an event is pending.
bool wait_input(int64_t deadline_ms);

// The keyboard tables (US layout), scan codes 0 to 127.
const char *key_table_unshift();
const char *key_table_shift();
const char *key_table_caps();

// Script player: loads and checks a whole script (false, *error "LINE: what").
// replay: the script is a recording from outside (GEMHOST_REPLAY), whose
// screenshots may only be plain file names, written in the current folder.
bool script_load(const std::string &path, std::string *error, bool replay = false);
// Runs the next command; false when the script has ended.
bool script_step();
// As script_step, but a `wait` lets its time pass only up to deadline_ms
// (at least 1 ms of it), keeping the rest for the next step: so that a
// timer of the AES's own (an arrow's repeat) comes due inside a script's wait.
bool script_step_until(int64_t deadline_ms);
bool script_active();

}  // namespace host
