// The script player: a whole script is read and checked at load, then its
// commands are played one a step (one character a step for
// `type`) from the waits that take input. Each step pushes the raw events of
// its command; `wait` moves the virtual clock or sleeps (in parts when the
// AES has a timer of its own due before the wait ends), `screenshot` writes
// the screen. A load error names the line; a failed screenshot ends the
// process with status 2, naming the line.
//
// Only a regular file is a script, of at most kMaxScriptBytes and lines of
// at most kMaxLineChars characters: anything else is refused at load, with
// the limit named, before a byte of it is played.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "host/machine/lower.h"
#include "platform/gem.h"

namespace host {
namespace {

constexpr size_t kMaxScriptBytes = 16u << 20;
constexpr size_t kMaxLineChars = 4096;

enum class Op { Key, Type, Hold, Move, Press, Release, Click, DClick, Drag, Message, Drop, Wait, Shot };

struct Command {
  int line = 0;
  std::string text;            // the line without its comment, as it is recorded
  Op op = Op::Key;
  int a[8] = {};
  std::vector<uint16_t> keys;  // type: key code and keyboard state, pairs
  std::string file;
};

// The loaded script stays as its text: each command is parsed when it comes
// to be played (a script of 16 MiB of one-word lines would be hundreds of
// megabytes as records), after the whole text was checked at load.
struct State {
  std::string text;
  size_t at = 0;       // where the line after the current command starts
  int line = 0;        // the number of the line before `at`
  Command current;     // the command to play, while `have`
  bool have = false;
  bool replay = false;  // a recording from outside: screenshots by plain names only
  size_t typed = 0;  // characters of the current `type` already sent
  int64_t waited = 0;  // milliseconds of the current `wait` already passed
  bool loaded = false;
} s;

struct Arity {
  const char *name;
  Op op;
  int min, max;
};

constexpr Arity kCommands[] = {
    {"key", Op::Key, 1, 3},         {"hold", Op::Hold, 1, 1},      {"move", Op::Move, 2, 2},
    {"press", Op::Press, 0, 0},     {"release", Op::Release, 0, 0}, {"click", Op::Click, 2, 2},
    {"dclick", Op::DClick, 2, 2},   {"drag", Op::Drag, 4, 4},      {"message", Op::Message, 8, 8},
    {"drop", Op::Drop, 3, 3},       {"wait", Op::Wait, 1, 1}};

bool number(const std::string &t, long long *out) {
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  int base = 10;
  if (t.size() > i + 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) base = 16, i += 2;
  if (i == t.size() || t.size() - i > 12) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    int d = t[i] >= '0' && t[i] <= '9'   ? t[i] - '0'
            : t[i] >= 'a' && t[i] <= 'f' ? t[i] - 'a' + 10
            : t[i] >= 'A' && t[i] <= 'F' ? t[i] - 'A' + 10
                                         : 99;
    if (d >= base) return false;
    v = v * base + d;
  }
  *out = neg ? -v : v;
  return true;
}

// Text for a message: bytes that are no printable ASCII as \xNN.
std::string shown(const std::string &t) {
  std::string out;
  for (unsigned char ch : t) {
    if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    }
  }
  return out;
}

std::string strip_comment(const std::string &line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  return line;
}

std::string trim(const std::string &t) {
  size_t a = t.find_first_not_of(" \t\r"), b = t.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

// Checks one line into *c; false with *why.
bool parse_line(const std::string &raw, Command *c, std::string *why) {
  std::string text = trim(strip_comment(raw));
  c->text = text;
  std::istringstream in(text);
  std::string name;
  in >> name;
  const Framebuffer &fb = framebuffer();
  auto point_ok = [&](long long x, long long y) {
    if (fb.width > 0 && (x < 0 || y < 0 || x >= fb.width || y >= fb.height)) {
      *why = "point (" + std::to_string(x) + ", " + std::to_string(y) + ") is off the " +
             std::to_string(fb.width) + " x " + std::to_string(fb.height) + " screen";
      return false;
    }
    return true;
  };
  if (name == "type") {
    std::string t = trim(text.substr(4));
    if (t.empty()) {
      *why = "type needs a text";
      return false;
    }
    c->op = Op::Type;
    for (unsigned char ch : t) {
      int scan;
      uint16_t ks;
      if (!scan_of_char(ch, &scan, &ks)) {
        *why = "no key types the character '" + shown(std::string(1, static_cast<char>(ch))) + "'";
        return false;
      }
      c->keys.push_back(key_code(scan, ks, false));
      c->keys.push_back(ks);
    }
    return true;
  }
  if (name == "screenshot") {
    c->op = Op::Shot;
    c->file = trim(text.substr(10));
    if (c->file.empty()) {
      *why = "screenshot needs a file name";
      return false;
    }
    if (s.replay && (c->file.find('/') != std::string::npos || c->file == "." || c->file == "..")) {
      *why = "a replay writes its screenshots in the current folder, and '" + shown(c->file) +
             "' is not a plain file name";
      return false;
    }
    return true;
  }
  const Arity *a = nullptr;
  for (const Arity &k : kCommands)
    if (name == k.name) a = &k;
  if (!a) {
    *why = "unknown command '" + shown(name) + "'";
    return false;
  }
  c->op = a->op;
  std::vector<long long> v;
  std::string word;
  while (in >> word) {
    long long n;
    if (!number(word, &n)) {
      *why = shown(word);
      *why += "' is not a number";
      why->insert(0, 1, '\'');
      return false;
    }
    v.push_back(n);
  }
  if (static_cast<int>(v.size()) < a->min || static_cast<int>(v.size()) > a->max) {
    *why = name + " takes " + std::to_string(a->min) +
           (a->max != a->min ? " to " + std::to_string(a->max) : std::string()) + " numbers";
    return false;
  }
  auto range = [&](size_t i, long long lo, long long hi, const char *what) {
    if (v[i] < lo || v[i] > hi) {
      *why = std::string(what) + " " + std::to_string(v[i]) + " is not within " + std::to_string(lo) +
             " to " + std::to_string(hi);
      return false;
    }
    return true;
  };
  for (size_t i = 0; i < v.size(); ++i) c->a[i] = static_cast<int>(std::max(-100000LL, std::min(v[i], 100000LL)));
  switch (a->op) {
    case Op::Key: {
      if (!range(0, 1, 127, "scan code")) return false;
      if (v.size() > 1 && !range(1, 0, 255, "character")) return false;
      if (v.size() > 2 && !range(2, 0, 255, "keyboard state")) return false;
      c->a[1] = v.size() > 1 ? c->a[1] : -1;
      c->a[2] = v.size() > 2 ? c->a[2] : -1;
      return true;
    }
    case Op::Hold: return range(0, 0, 255, "keyboard state");
    case Op::Move: case Op::Click: case Op::DClick: return point_ok(v[0], v[1]);
    case Op::Drag: return point_ok(v[0], v[1]) && point_ok(v[2], v[3]);
    case Op::Message:
      for (size_t i = 0; i < 8; ++i)
        if (!range(i, -32768, 65535, "message word")) return false;
      return true;
    case Op::Drop:
      return point_ok(v[0], v[1]) && range(2, 0, (fb.pens > 0 ? fb.pens : 256) - 1, "pen");
    case Op::Wait: return range(0, 0, 3600000, "wait");
    default: return true;
  }
}

// The next line of text from *at on, without its '\n'; false at the end.
bool take_line(const std::string &text, size_t *at, int *number, std::string *line) {
  if (*at >= text.size()) return false;
  size_t end = text.find('\n', *at);
  if (end == std::string::npos) end = text.size();
  ++*number;
  line->assign(text, *at, end - *at);
  *at = end + 1;
  return true;
}

// The next command of the loaded script into s.current, once; false when
// the script has ended.
bool next_command() {
  if (s.have) return true;
  if (!s.loaded) return false;
  std::string line, why;
  while (take_line(s.text, &s.at, &s.line, &line)) {
    if (trim(strip_comment(line)).empty()) continue;
    s.current = Command{};
    s.current.line = s.line;
    s.have = parse_line(line, &s.current, &why);  // it parsed at load, on the same screen
    if (s.have) return true;
  }
  return false;
}

RawEvent event(EventKind kind) {
  RawEvent e{kind};
  e.x = mouse_x();
  e.y = mouse_y();
  e.kstate = keyboard_state();
  return e;
}

void move(int x, int y) {
  RawEvent e = event(EventKind::Move);
  e.x = static_cast<int16_t>(x);
  e.y = static_cast<int16_t>(y);
  push_event(e);
}

void button(bool down, uint8_t clicks = 1) {
  RawEvent e = event(EventKind::Button);
  e.down = down;
  e.clicks = clicks;
  push_event(e);
}

// Sleeps ms, or less when a request to end comes meanwhile (the rest of the
// wait is kept); the milliseconds slept.
int64_t sleep_real(int64_t ms) {
  const int64_t start = wall_ms(), end = start + ms;
  for (int64_t now = start; now < end; now = wall_ms()) {
    screen().pump(static_cast<int>(end - now));
    if (event_pending()) return std::min(ms, wall_ms() - start);
  }
  return ms;
}

// Lets ms of the current `wait` pass; true when the whole wait has.
bool pass(const Command &c, int64_t ms) {
  if (clock_is_virtual()) advance_clock(ms);
  else ms = sleep_real(ms);
  s.waited += ms;
  if (s.waited < c.a[0]) return false;
  s.waited = 0;
  return true;
}

}  // namespace

void script_reset() { s = State{}; }

bool script_load(const std::string &path, std::string *error, bool replay) {
  script_reset();
  s.replay = replay;
  // Read only when it is a regular file: a FIFO, a device or a folder never
  // holds the boot up.
  struct stat st{};
  bool special = false;
  const int fd = open_regular(path.c_str(), &st, &special);
  if (fd < 0) {
    *error = special ? "the script " + path + " is not a regular file" : "cannot read the script " + path;
    return false;
  }
  const std::string too_large = "the script " + path + " is larger than the limit of " +
                                std::to_string(kMaxScriptBytes) + " bytes";
  if (st.st_size > static_cast<off_t>(kMaxScriptBytes)) {
    close(fd);
    *error = too_large;
    return false;
  }
  // Read in full, one byte past the limit at most, in case it grows meanwhile.
  std::string text;
  bool failed = false;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxScriptBytes) break;
  }
  close(fd);
  if (failed) {
    *error = "cannot read the script " + path;
    return false;
  }
  if (text.size() > kMaxScriptBytes) {
    *error = too_large;
    return false;
  }
  int number = 0;
  std::string line;
  for (size_t at = 0; take_line(text, &at, &number, &line);) {
    if (line.size() > kMaxLineChars) {
      *error = std::to_string(number) + ": the line is longer than the limit of " +
               std::to_string(kMaxLineChars) + " characters";
      return false;
    }
    if (trim(strip_comment(line)).empty()) continue;
    Command c;
    std::string why;
    if (!parse_line(line, &c, &why)) {
      *error = std::to_string(number) + ": " + why;
      return false;
    }
  }
  s.text = std::move(text);
  s.loaded = true;
  return true;
}

bool script_active() { return next_command() || recording_live(); }

namespace {

// Runs one step of c; true when c is done.
bool run(const Command &c) {
  bool done = true;
  switch (c.op) {
    case Op::Key: {
      uint16_t ks = c.a[2] >= 0 ? static_cast<uint16_t>(c.a[2]) : keyboard_state();
      uint16_t code = key_code(c.a[0], ks, false);
      if (c.a[1] >= 0) code = static_cast<uint16_t>(c.a[0] << 8 | c.a[1]);
      RawEvent e = event(EventKind::Key);
      e.key = code;
      e.kstate = ks;
      push_event(e);
      break;
    }
    case Op::Type: {
      RawEvent e = event(EventKind::Key);
      e.key = c.keys[2 * s.typed];
      e.kstate = c.keys[2 * s.typed + 1];
      push_event(e);
      done = ++s.typed * 2 >= c.keys.size();
      break;
    }
    case Op::Hold: set_keyboard_state(static_cast<uint16_t>(c.a[0])); break;
    case Op::Move: move(c.a[0], c.a[1]); break;
    case Op::Press: button(true); break;
    case Op::Release: button(false); break;
    case Op::Click:
      move(c.a[0], c.a[1]);
      button(true);
      button(false);
      break;
    case Op::DClick:
      move(c.a[0], c.a[1]);
      button(true);
      button(false);
      button(true, 2);
      button(false);
      break;
    case Op::Drag:
      move(c.a[0], c.a[1]);
      button(true);
      move(c.a[2], c.a[3]);
      button(false);
      break;
    case Op::Message: {
      RawEvent e = event(EventKind::Message);
      for (int i = 0; i < 8; ++i) e.msg[i] = static_cast<int16_t>(c.a[i]);
      push_event(e);
      break;
    }
    case Op::Drop: {
      RawEvent e = event(EventKind::Drop);
      e.x = static_cast<int16_t>(c.a[0]);
      e.y = static_cast<int16_t>(c.a[1]);
      e.pen = static_cast<int16_t>(c.a[2]);
      push_event(e);
      break;
    }
    case Op::Wait:
      pass(c, c.a[0] - s.waited);
      break;
    case Op::Shot:
      screen().present();
      if (!screenshot(c.file)) {
        std::fprintf(stderr, "gemhost: GEMHOST_SCRIPT line %d: cannot write the screenshot %s\n", c.line,
                     c.file.c_str());
        std::exit(2);
      }
      break;
  }
  return done;
}

// The command to play next of the loaded script, started: recorded when it
// begins; null when the loaded script has ended.
const Command *loaded_next() {
  if (!next_command()) return nullptr;
  const Command &c = s.current;
  if (recording() && s.typed == 0 && s.waited == 0) record_played(c.text);
  return &c;
}

// A step of live input while the window's run is recorded: the next live
// line that is ready plays, through the same code as a script's. With none,
// the real time until one is ready passes as virtual time, at most until
// deadline_ms (-1: no limit; at least 1 ms of it, as a script's `wait`); the
// line that ended the wait plays at once, in the same step.
bool live_step(int64_t deadline_ms) {
  if (record_term_pending()) {
    record_end();
    push_event(RawEvent{EventKind::Term});
    return true;
  }
  std::string line;
  int64_t ready_in = -1;
  if (!record_next(&line, &ready_in)) {
    const int64_t limit = deadline_ms >= 0 ? std::max<int64_t>(1, deadline_ms - clock_ms()) : -1;
    const int64_t start = wall_ms();
    bool got = false;
    for (;;) {
      const int64_t spent = wall_ms() - start;
      if (limit >= 0 && spent >= limit) break;
      int64_t timeout = limit >= 0 ? limit - spent : -1;
      if (ready_in >= 0 && (timeout < 0 || ready_in < timeout)) timeout = ready_in;
      screen().pump(static_cast<int>(std::min<int64_t>(timeout, 1 << 30)));
      if (record_term_pending()) break;
      if ((got = record_next(&line, &ready_in))) break;
    }
    int64_t spent = wall_ms() - start;
    if (limit >= 0) spent = std::min(spent, limit);
    advance_clock(spent);
    record_waited(spent);
    // The whole time passed: the line plays at the next step, after what
    // the machine does when that time is due.
    if (!got || (limit >= 0 && spent >= limit)) {
      if (got) record_unget(line);
      return true;
    }
  }
  Command c;
  std::string why;
  if (!parse_line(line, &c, &why)) return true;  // every live line is made to parse
  record_played(c.text);
  run(c);
  return true;
}

// One step of the loaded script's command c; on to the next when c is done.
void play_loaded(const Command &c) {
  if (run(c)) {
    s.have = false;
    s.typed = 0;
  }
}

}  // namespace

bool script_step() {
  if (const Command *c = loaded_next()) {
    play_loaded(*c);
    return true;
  }
  if (recording_live()) return live_step(-1);
  return false;
}

bool script_step_until(int64_t deadline_ms) {
  const Command *c = loaded_next();
  if (!c) return recording_live() ? live_step(deadline_ms) : false;
  if (c->op != Op::Wait) {
    play_loaded(*c);
    return true;
  }
  int64_t left = c->a[0] - s.waited;
  if (pass(*c, std::min(left, std::max<int64_t>(1, deadline_ms - clock_ms())))) s.have = false;
  return true;
}

}  // namespace host
