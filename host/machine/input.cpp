// Raw input: the bounded event queue, the device state, the requests to end
// from outside, and the program's wait.
//
// The queue is a ring of kQueue events; a move coalesces with a move at the
// tail, and a full queue refuses the newest event. A request to end (closed
// window, SIGINT, SIGTERM, SIGHUP) is a pending Term flag delivered after the queued
// events, so it is never lost to a full queue. Signals only write a byte to a
// pipe and count; the count becomes Term events inside the waits.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "host/machine/lower.h"
#include "host/machine/ring.h"

namespace host {
namespace {

constexpr int kQueue = 64;
constexpr int64_t kGraceMs = 5000;

struct State {
  Ring<RawEvent, kQueue> queue;
  bool term = false;         // a Term event is pending
  bool script_term = false;  // the end of the headless script was sent
  int16_t mx = 0, my = 0;
  uint16_t buttons = 0, kstate = 0;
  int handled_requests = 0;
} s;

std::atomic<int> requests{0};
std::atomic<int> requests_at_boot{0};
int pipe_fds[2] = {-1, -1};
// Wake-up bytes written to the pipe and not yet read away: counted after
// each write, so that a read is tried only when there is something to read
// (an empty pipe's read is a failed call, and in the browser an exception
// as well, at every wait).
std::atomic<int> unread{0};

void on_signal(int) { request_term(); }

void on_alarm(int) {
  static const char text[] =
      "gemhost: the program did not end within 5 seconds of the second request to end; ending it\n";
  ssize_t n = write(2, text, sizeof text - 1);
  (void)n;
  _exit(1);
}

}  // namespace

void input_reset() {
  s.queue.clear();
  s.term = s.script_term = false;
  s.mx = s.my = 0;
  s.buttons = s.kstate = 0;
  s.handled_requests = requests.load();
  requests_at_boot.store(s.handled_requests);
}

bool push_event(const RawEvent &event) {
  if (event.kind == EventKind::Term) {
    s.term = true;
    return true;
  }
  if (event.kind == EventKind::Move) {
    s.mx = event.x;
    s.my = event.y;
    if (s.queue.count > 0) {
      RawEvent &tail = s.queue.back();
      if (tail.kind == EventKind::Move) {
        tail = event;
        return true;
      }
    }
  }
  if (s.queue.count == kQueue) return false;
  if (event.kind == EventKind::Button) {
    s.mx = event.x;
    s.my = event.y;
    s.buttons = static_cast<uint16_t>(event.down ? s.buttons | 1 : s.buttons & ~1);
  }
  return s.queue.push(event);
}

bool pop_event(RawEvent *event) {
  if (s.queue.pop(event)) return true;
  if (s.term) {
    s.term = false;
    *event = RawEvent{EventKind::Term};
    return true;
  }
  return false;
}

bool event_pending() { return s.queue.count > 0 || s.term; }

int16_t mouse_x() { return s.mx; }
int16_t mouse_y() { return s.my; }
uint16_t mouse_buttons() { return s.buttons; }
uint16_t keyboard_state() { return s.kstate; }
void set_keyboard_state(uint16_t kstate) { s.kstate = kstate; }

void request_term() {
  int n = requests.fetch_add(1) + 1 - requests_at_boot.load();
  if (n == 2) alarm(5);
  if (pipe_fds[1] >= 0) {
    char c = 1;
    if (write(pipe_fds[1], &c, 1) == 1) unread.fetch_add(1);
  }
}

int signal_fd() { return pipe_fds[0]; }

void clear_wakeups() {
  if (pipe_fds[0] >= 0 && unread.exchange(0) > 0) {
    char buf[64];
    while (read(pipe_fds[0], buf, sizeof buf) > 0) {
    }
  }
}

void drain_signals() {
  clear_wakeups();
  int n = requests.load();
  if (n != s.handled_requests) {
    s.handled_requests = n;
    if (recording_live()) record_term();
    else push_event(RawEvent{EventKind::Term});
  }
}

void install_signal_handlers() {
  if (pipe_fds[0] < 0) {
    if (pipe(pipe_fds) != 0) return;
    for (int fd : pipe_fds) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction sa{};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);  // the terminal went away: a shutdown as well
  sa.sa_handler = on_alarm;
  sigaction(SIGALRM, &sa, nullptr);
}

bool wait_input(int64_t deadline_ms) {
  const ScreenBackend &screen = host::screen();
  for (;;) {
    screen.present();
    screen.pump(0);
    drain_signals();
    if (event_pending()) return true;
    if (deadline_ms >= 0) {
      int64_t now = clock_ms();
      if (now >= deadline_ms) return false;
      if (clock_is_virtual()) {
        // Recorded in the window: the wait also takes its time for the person.
        if (recording_live())
          for (int64_t end = wall_ms() + deadline_ms - now, t = wall_ms(); t < end; t = wall_ms())
            screen.pump(static_cast<int>(end - t));
        advance_clock(deadline_ms - now);
        return false;
      }
      screen.pump(static_cast<int>(std::min<int64_t>(deadline_ms - now, INT_MAX)));
      continue;
    }
    if (script_step()) continue;
    if (!booted() || config().display != Display::Headless) {
      screen.pump(-1);
      continue;
    }
    // Headless: the script has ended.
    if (!s.script_term) {
      s.script_term = true;
      push_event(RawEvent{EventKind::Term});
      continue;
    }
    if (clock_is_virtual()) {
      advance_clock(kGraceMs);
    } else {
      int64_t end = wall_ms() + kGraceMs;
      for (int64_t now = wall_ms(); now < end && !event_pending(); now = wall_ms()) {
        screen.pump(static_cast<int>(end - now));
        drain_signals();
      }
      if (event_pending()) return true;
    }
    std::fprintf(stderr,
                 "gemhost: the script has ended and the program was sent AP_TERM, but it still "
                 "waits for input 5 seconds later; ending with status 3\n");
    std::exit(3);
  }
}

}  // namespace host
