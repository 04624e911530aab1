// The program's waits and the queues behind them. Raw input is taken from
// the host's queue only inside a wait (or inside one of the AES's own modal
// loops): each raw event updates the AES's view of the devices and then
// becomes what GEM makes of it: a key for the key queue; a press on a frame,
// on a window below the top one or on the strip goes to the window manager;
// any other press or release is a button transition for the program (all
// of them while the program holds mouse control); a Term is AP_TERM; a
// message from outside is queued as it is; a drop is the palette's message.
//
// An AC_CLOSE from outside for the program's own slot (word 3 -1; another
// slot's is passed on alone) stands for the system's own: as a real AES
// does before it sends one, the AES takes every window of the program away, so
// that what the program forgets on AC_CLOSE is gone indeed. That happens
// before the program can read the message, but never while the program
// holds the screen lock (an open menu draws on the screen): then at its
// next wait without the lock.
//
// The queues are fixed rings. When one is full the newest entry is dropped;
// a WM_REDRAW for a window that already has one queued widens that one to
// the union of the two on the screen.
//
// An arrow held on a frame repeats inside the waits: within a timed wait
// of the program, in a script's waits while a script holds it, and in real
// time in the window (see live()).
//
// A wait for a button state with bits set needs a transition into it; a
// wait for the release of the buttons in the mask is met at once when they
// are up. So a press is reported once, and a wait for a release that has
// already happened does not hang.
//
// Once a wait has handed the program AP_TERM, the AES knows it is ending
// (aes_ending): nobody is left to answer a question. A message taken by one
// of the toolkit's own loops and given back goes to the queue's front, in
// its place (aes_post_first).
#include <algorithm>
#include <cstring>

#include "host/aes/aes.h"
#include "host/machine/ring.h"

namespace host {
namespace aes {
namespace {

constexpr int kMessages = 64;
constexpr int kKeys = 32;
constexpr int kTransitions = 16;

struct Key {
  uint16_t key, kstate;
};
struct Transition {
  int16_t x, y;
  uint16_t state, kstate;
  uint8_t clicks;
};

struct Msg {
  short w[8];
};

struct State {
  Ring<Msg, kMessages> messages;
  Ring<Key, kKeys> keys;
  Ring<Transition, kTransitions> presses;
  int16_t x = 0, y = 0;
  uint16_t buttons = 0;
  bool swallow_release = false;  // the window manager took the press
  bool ac_close = false;         // an AC_CLOSE came: the windows go at the next chance
  bool ending = false;           // the program has been handed AP_TERM
} s;

// A message from outside. AC_CLOSE is the system's: before the program reads
// it, the AES takes away every window of the program (see settle_ac_close).
void from_outside(const int16_t w[8]) {
  short m[8];
  std::copy(w, w + 8, m);
  if (m[0] == AC_CLOSE && m[3] == -1) s.ac_close = true;  // another slot's is not ours
  post(m);
}

void note(const RawEvent &e) {
  if (e.kind == EventKind::Move || e.kind == EventKind::Button || e.kind == EventKind::Drop) {
    s.x = e.x;
    s.y = e.y;
  }
  if (e.kind == EventKind::Button) s.buttons = e.down ? (s.buttons | 1) : (s.buttons & ~1u);
}

void term() {
  short m[8] = {AP_TERM, 0, 0, 0, 0, AP_TERM, 0, 0};
  post(m);
}

void add_transition(const RawEvent &e) {
  s.presses.push(Transition{e.x, e.y, s.buttons, e.kstate, e.clicks});
}

// One raw event inside a program's wait.
void take(const RawEvent &e) {
  note(e);
  bool manager = !aes_mouse_control() && !aes_screen_locked();
  switch (e.kind) {
    case EventKind::Key:
      keep_key(e);
      break;
    case EventKind::Move:
      if (manager && e.y < aes_strip_height() && menu_installed()) menu_hover(e.x, e.y);
      break;
    case EventKind::Button:
      if (e.down) {
        if (manager && wm_press(e)) {
          s.swallow_release = s.buttons & 1;
          break;
        }
        s.swallow_release = false;
        if (!aes_mouse_control() && window_at(e.x, e.y) <= 0) break;  // the desktop's
        add_transition(e);
      } else if (s.swallow_release) {
        s.swallow_release = false;
      } else {
        add_transition(e);
      }
      break;
    case EventKind::Message:
      from_outside(e.msg);
      settle_ac_close();
      break;
    case EventKind::Drop:
      deliver_drop(e.x, e.y, e.pen);
      break;
    case EventKind::Term:
      term();
      break;
    case EventKind::Palette:
      if (manager) open_palette();
      break;
  }
}

// Whether an arrow's repeat may end a wait for input by itself: only where
// a person's input follows in real time. Under the virtual clock, or once a
// headless script has ended, nothing would ever let the button go, and the
// repeat would run on alone instead of the program being asked to end.
bool live() { return config().display != Display::Headless && !clock_is_virtual(); }

bool in_rect(short x, short y, short w, short h) { return grect_contains(GRECT{x, y, w, h}, s.x, s.y); }

}  // namespace

void settle_ac_close() {
  if (!s.ac_close || aes_screen_locked()) return;
  s.ac_close = false;
  remove_all_windows();
}

void events_reset() {
  s.ac_close = false;
  s.ending = false;
  s.messages.clear();
  s.keys.clear();
  s.presses.clear();
  s.x = host::mouse_x();
  s.y = host::mouse_y();
  s.buttons = 0;
  s.swallow_release = false;
  wm_repeat_reset();
}

bool post(const short msg[8]) {
  if (msg[0] == WM_REDRAW) {
    for (int i = 0; i < s.messages.count; ++i) {
      Msg &m = s.messages.at(i);
      if (m.w[0] != WM_REDRAW || m.w[3] != msg[3]) continue;
      // Both on the screen first, so that their union cannot wrap.
      GRECT a{m.w[4], m.w[5], m.w[6], m.w[7]}, b{msg[4], msg[5], msg[6], msg[7]};
      intersect(screen_rect(), &a);
      intersect(screen_rect(), &b);
      GRECT u = unite(a, b);
      m.w[4] = u.g_x;
      m.w[5] = u.g_y;
      m.w[6] = u.g_w;
      m.w[7] = u.g_h;
      return true;
    }
  }
  Msg m;
  std::copy(msg, msg + 8, m.w);
  return s.messages.push(m);
}

void post_window(short type, short handle, short a, short b, short c, short d) {
  short m[8] = {type, apid(), 0, handle, a, b, c, d};
  post(m);
}

bool queued(short type, short handle) {
  for (int i = 0; i < s.messages.count; ++i) {
    const Msg &m = s.messages.at(i);
    if (m.w[0] == type && m.w[3] == handle) return true;
  }
  return false;
}

int16_t mouse_x() { return s.x; }
int16_t mouse_y() { return s.y; }
uint16_t buttons() { return s.buttons; }
uint16_t kstate() { return keyboard_state(); }

void keep_key(const RawEvent &e) { s.keys.push(Key{e.key, e.kstate}); }

bool next_raw(RawEvent *e) {
  for (;;) {
    if (!pop_event(e)) {
      wait_input(-1);
      continue;
    }
    note(*e);
    switch (e->kind) {
      case EventKind::Key:
      case EventKind::Move:
      case EventKind::Button:
        return true;
      case EventKind::Message:  // an AC_CLOSE's windows go once this loop has ended
        from_outside(e->msg);
        break;
      case EventKind::Drop:
        deliver_drop(e->x, e->y, e->pen);
        break;
      case EventKind::Term:
        term();
        return false;
      case EventKind::Palette:  // the palette is not opened from inside the AES's own loops
        break;
    }
  }
}

}  // namespace aes

bool aes_post(const short msg[8]) { return aes::post(msg); }

bool aes_ending() { return aes::s.ending; }

bool aes_post_first(const short msg[8]) {
  aes::Msg m;
  std::copy(msg, msg + 8, m.w);
  return aes::s.messages.push_front(m);
}

}  // namespace host

using namespace host;
using namespace host::aes;

extern "C" {

short mt_evnt_multi(short type, short clicks, short which_button, short which_state,
                    short enter_exit1, short in1x, short in1y, short in1w, short in1h,
                    short enter_exit2, short in2x, short in2y, short in2w, short in2h,
                    short msg[8], unsigned long interval, short *out_x, short *out_y,
                    short *button_state, short *key_state, short *key, short *return_count,
                    short *) {
  int64_t deadline = -1;
  if (type & MU_TIMER) deadline = clock_ms() + static_cast<int64_t>(interval);
  bool waited = false;
  short ev = 0, rx = 0, ry = 0, rclicks = 0, rkey = 0, rks = 0;
  bool have_pos = false, have_ks = false;
  for (;;) {
    settle_ac_close();
    if ((type & MU_MESAG) && msg && s.messages.count > 0) {
      Msg m;
      s.messages.pop(&m);
      std::copy(m.w, m.w + 8, msg);
      ev |= MU_MESAG;
      if (m.w[0] == AP_TERM) s.ending = true;
    }
    if ((type & MU_KEYBD) && s.keys.count > 0) {
      Key k;
      s.keys.pop(&k);
      rkey = static_cast<short>(k.key);
      rks = static_cast<short>(k.kstate);
      have_ks = true;
      ev |= MU_KEYBD;
    }
    if (type & MU_BUTTON) {
      uint16_t mask = static_cast<uint16_t>(which_button);
      uint16_t want = static_cast<uint16_t>(which_state) & mask;
      Transition t;
      while (s.presses.pop(&t)) {
        if ((t.state & mask) != want) continue;  // a past change this wait does not ask for
        ev |= MU_BUTTON;
        rx = t.x;
        ry = t.y;
        rks = static_cast<short>(t.kstate);
        have_pos = have_ks = true;
        rclicks = clicks > 1 ? t.clicks : 1;
        break;
      }
      if (!(ev & MU_BUTTON) && want == 0 && (s.buttons & mask) == 0) {
        ev |= MU_BUTTON;
        rclicks = 1;
      }
    }
    if ((type & MU_M1) && in_rect(in1x, in1y, in1w, in1h) == (enter_exit1 == 0)) ev |= MU_M1;
    if ((type & MU_M2) && in_rect(in2x, in2y, in2w, in2h) == (enter_exit2 == 0)) ev |= MU_M2;
    if ((type & MU_TIMER) && waited && clock_ms() >= deadline) ev |= MU_TIMER;
    if (ev) break;
    RawEvent e;
    if (pop_event(&e)) {
      take(e);
      continue;
    }
    wm_repeat_tick();
    if (s.messages.count > 0 && (type & MU_MESAG)) continue;
    int64_t until = deadline;
    int64_t repeat = wm_repeat_deadline();
    if (repeat >= 0) {
      if (until >= 0) {
        until = std::min(until, repeat);  // a timed wait: the repeat may come first
      } else if (script_active()) {
        // The script holds the button: its waits pass up to the repeat.
        screen().present();
        script_step_until(repeat);
        waited = true;
        continue;
      } else if (live()) {
        until = repeat;
      }
    }
    wait_input(until);
    waited = true;
  }
  if (out_x) *out_x = have_pos ? rx : s.x;
  if (out_y) *out_y = have_pos ? ry : s.y;
  if (button_state) *button_state = static_cast<short>(s.buttons);
  if (key_state) *key_state = have_ks ? rks : static_cast<short>(keyboard_state());
  if (key) *key = rkey;
  if (return_count) *return_count = rclicks;
  return ev;
}

short mt_appl_write(short ap_id, short length, const void *ap_pbuff, short *) {
  // One application runs: only the program's own queue can be written.
  if (ap_id != apid() || apid() < 0 || !ap_pbuff || length <= 0 || length % 16) return 0;
  const int n = length / 16;
  if (s.messages.count + n > kMessages) return 0;  // all or nothing
  short m[8];
  for (int i = 0; i < n; ++i) {
    std::memcpy(m, static_cast<const char *>(ap_pbuff) + 16 * i, sizeof m);
    post(m);
  }
  return 1;
}

short mt_evnt_button(short clicks, short which_button, short which_state, short *mx,
                     short *my, short *button_state, short *key_state, short *global) {
  short msg[8], key, count = 0;
  mt_evnt_multi(MU_BUTTON, clicks, which_button, which_state, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                msg, 0, mx, my, button_state, key_state, &key, &count, global);
  return count;
}

short mt_evnt_timer(unsigned long interval, short *global) {
  short msg[8], x, y, b, k, key, n;
  mt_evnt_multi(MU_TIMER, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg, interval, &x, &y, &b, &k,
                &key, &n, global);
  return 1;
}

}  // extern "C"
