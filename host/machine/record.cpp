// The recorder (GEMHOST_RECORD): the input that a run plays, written as a
// script that plays the same run again on the headless machine.
//
// A recorded run keeps the virtual clock, so that the script's waits are all
// the time there is: the program's time() and clock() then read the same in
// the replay, and the game starts from the same seed. In the window the
// clock is paced: a timer wait also takes its time in real time (the person
// sees the animation), and time spent waiting for the person's input passes
// as virtual time, written as a `wait` before the input that ended it.
//
// Live input goes through the script player: each event of the window
// becomes a script line, queued here, and is played only where the player
// plays a script's command, by the player's own code. The run that is
// recorded is therefore the run that the file replays. A click is held back
// for the double-click time, so that a second press makes the two one
// `dclick`; the palette key has no script form and does nothing while
// recording; a request to end (the window closed, SIGINT, SIGTERM) waits
// behind the queued lines and ends the file, as the end of a headless script
// asks the program to end.
//
// Invariants: every line written parses as a script line; a `wait` line
// stands for virtual time that passed while the run waited for input and
// nothing else; the file is flushed after every line, so it stays a valid
// script whenever the run ends. A write that fails (a full disk) is said on
// standard error, once, with the last line the file holds; the run goes on.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>

#include "host/machine/lower.h"

namespace host {
namespace {

constexpr int64_t kDoubleClickMs = 250;
constexpr size_t kLive = 256;  // live lines not yet played
constexpr int64_t kMaxWait = 3600000;  // the longest `wait` a script takes

struct State {
  std::FILE *file = nullptr;
  std::string path;
  long written = 0;            // whole lines in the file
  bool failed = false;         // a write failed: nothing more goes to the file
  bool live = false;           // the window: a person's input is recorded
  int64_t waited = 0;          // virtual ms of input waiting since the last line written
  std::deque<std::string> lines;
  // The tail of lines from held on is a click (its press, perhaps its
  // release) held back until hold_until (wall ms), for a second press.
  long held = -1;
  int16_t held_x = 0, held_y = 0;
  int64_t hold_until = 0;
  bool swallow_release = false;  // the release of a second press already went into a dclick
  bool term = false;           // a request to end waits behind the lines
  int16_t x = -1, y = -1;      // the pointer as the lines leave it
  uint16_t kstate = 0;         // the keyboard state as the lines leave it
  int shots = 0;
  bool told_palette = false;
} s;

// Says once that the file could not take what the run played; the run goes
// on as it was, unrecorded from here.
void failed(int error) {
  if (s.failed) return;
  s.failed = true;
  std::fprintf(stderr, "gemhost: GEMHOST_RECORD=%s: cannot write the recording (%s); it ends after line %ld\n",
               s.path.c_str(), std::strerror(error), s.written);
}

void write(const std::string &text) {
  if (!s.file || s.failed) return;
  errno = 0;
  if (std::fputs(text.c_str(), s.file) < 0 || std::fputc('\n', s.file) == EOF || std::fflush(s.file) != 0)
    failed(errno ? errno : EIO);
  else
    ++s.written;
}

// Closes the file, saying so when its last bytes did not reach it.
void close_file() {
  if (!s.file) return;
  errno = 0;
  if (std::fclose(s.file) != 0) failed(errno ? errno : EIO);
  s.file = nullptr;
}

// The waiting so far as `wait` lines, each within the hour a script's wait
// may last; consecutive waits replay as one.
void flush_wait() {
  for (; s.waited > 0; s.waited -= std::min<int64_t>(s.waited, kMaxWait))
    write("wait " + std::to_string(std::min<int64_t>(s.waited, kMaxWait)));
  s.waited = 0;
}

void release_hold() { s.held = -1; }

bool add(const std::string &line) {
  if (s.lines.size() >= kLive) return false;  // as a full input queue: the newest is dropped
  s.lines.push_back(line);
  return true;
}

void move_to(int16_t x, int16_t y) {
  if (x == s.x && y == s.y) return;
  // Moves coalesce with a move not yet played, as in the input queue.
  if (!s.lines.empty() && s.held < 0 && s.lines.back().rfind("move ", 0) == 0) s.lines.pop_back();
  s.x = x;
  s.y = y;
  add("move " + std::to_string(x) + " " + std::to_string(y));
}

void keyboard(uint16_t kstate) {
  if (kstate == s.kstate) return;
  release_hold();
  s.kstate = kstate;
  add("hold " + std::to_string(kstate));
}

char hex(unsigned v) { return "0123456789ABCDEF"[v & 15]; }

std::string hex2(unsigned v) { return std::string("0x") + hex(v >> 4) + hex(v); }

}  // namespace

bool record_start(const Config &config, std::string *error) {
  record_stop();
  if (config.record.empty()) return true;
  if (!config.virtual_clock) {
    *error = "GEMHOST_RECORD=" + config.record + ": a run is recorded under the virtual clock";
    return false;
  }
  s = State{};
  s.path = config.record;
  s.file = std::fopen(config.record.c_str(), "w");
  if (!s.file) {
    *error = "GEMHOST_RECORD=" + config.record + ": cannot write it (" + std::strerror(errno) + ")";
    return false;
  }
  s.live = config.display == Display::Window;
  s.x = mouse_x();
  s.y = mouse_y();
  s.kstate = keyboard_state();
  char aes[64];
  std::snprintf(aes, sizeof aes, "version=0x%04X%s,agi=%s,iconify=%d", config.aes_version,
                config.single ? ",single" : "", config.agi ? "yes" : "no", config.iconify ? 1 : 0);
  const std::string settings[] = {
      "GEMHOST_CLOCK=virtual",
      "GEMHOST_TIME=" + std::to_string(config.start_time),
      "GEMHOST_SCREEN=" + std::to_string(config.width) + "x" + std::to_string(config.height) + "x" +
          std::to_string(config.planes),
      "GEMHOST_PIXEL=" + std::to_string(config.pix_w) + "x" + std::to_string(config.pix_h),
      std::string("GEMHOST_AES=") + aes};
  write("# Input of a run, recorded by the hosted GEM machine (GEMHOST_RECORD). It plays");
  write("# the same run again headless, with the settings of the lines \"#= \" below, from");
  write("# the same program files (REVAZI.INF as it was at the start, or none):");
  write("#   GEMHOST_REPLAY=FILE GEMHOST_DISPLAY=headless ./revazi");
  for (const std::string &line : settings) write("#= " + line);
  return true;
}

void record_stop() {
  close_file();
  s = State{};
}

bool recording() { return s.file != nullptr; }
bool recording_live() { return s.file != nullptr && s.live; }

void record_played(const std::string &text) {
  flush_wait();
  write(text);
}

void record_waited(int64_t ms) {
  if (ms > 0) s.waited += ms;
}

void record_end() {
  flush_wait();
  write("# the run was asked to end here");
  close_file();
  s.live = false;
}

bool record_next(std::string *line, int64_t *ready_in) {
  *ready_in = -1;
  if (s.lines.empty()) return false;
  if (s.held == 0) {
    const int64_t left = s.hold_until - wall_ms();
    if (left > 0) {
      *ready_in = left;
      return false;
    }
    release_hold();
  }
  *line = s.lines.front();
  s.lines.pop_front();
  if (s.held > 0) --s.held;
  return true;
}

void record_unget(const std::string &line) {
  s.lines.push_front(line);
  if (s.held >= 0) ++s.held;
}

bool record_term_pending() { return s.term && s.lines.empty(); }

void record_term() { s.term = true; }

void push_live(const RawEvent &e) {
  if (!recording_live()) {
    push_event(e);
    return;
  }
  switch (e.kind) {
    case EventKind::Key:
      release_hold();
      keyboard(e.kstate);
      add("key " + hex2(e.key >> 8) + " " + hex2(e.key & 0xFF) + " " + std::to_string(e.kstate));
      break;
    case EventKind::Move:
      if (e.x != s.x || e.y != s.y) release_hold();
      move_to(e.x, e.y);
      break;
    case EventKind::Button:
      if (e.down && e.clicks >= 2 && s.held >= 0 && s.lines.size() - s.held == 2 &&
          e.x == s.held_x && e.y == s.held_y) {
        // The second press of a double click: the held click and this one are one dclick.
        s.lines.pop_back();
        s.lines.pop_back();
        add("dclick " + std::to_string(e.x) + " " + std::to_string(e.y));
        release_hold();
        s.swallow_release = true;
        break;
      }
      if (!e.down && s.swallow_release) {
        s.swallow_release = false;
        break;
      }
      if (e.x != s.x || e.y != s.y) release_hold();
      move_to(e.x, e.y);
      if (e.down) {
        release_hold();
        s.held = static_cast<long>(s.lines.size());
        s.held_x = e.x;
        s.held_y = e.y;
        if (!add("press")) release_hold();
      } else {
        add("release");
        if (s.held < 0 || s.lines.size() - s.held != 2) release_hold();
      }
      if (s.held >= 0) s.hold_until = wall_ms() + kDoubleClickMs;
      break;
    case EventKind::Palette:
      if (!s.told_palette)
        std::fprintf(stderr, "gemhost: the palette key does nothing while GEMHOST_RECORD records; "
                             "the strip's palette icon does\n");
      s.told_palette = true;
      break;
    default:
      release_hold();
      push_event(e);
      break;
  }
}

void set_live_keyboard_state(uint16_t kstate) {
  if (recording_live()) keyboard(kstate);
  else set_keyboard_state(kstate);
}

void live_screenshot() {
  char name[32];
  std::snprintf(name, sizeof name, "revazi-%03d.png", ++s.shots);
  if (recording_live()) {
    release_hold();
    add(std::string("screenshot ") + name);
    return;
  }
  screen().present();
  if (screenshot(name)) std::fprintf(stderr, "gemhost: the screen is in %s\n", name);
  else std::fprintf(stderr, "gemhost: cannot write the screenshot %s\n", name);
}

}  // namespace host
