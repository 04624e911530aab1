// REVAZI.INF, the settings file in the program's directory: the best score,
// the grid and zoom settings and the user's colours per screen depth. It is
// read once at start-up and rewritten whole whenever a stored value changes.
// A rewrite is the host system's file replacement: REVAZI.INF.tmp beside
// the file, synced and renamed over it, so the file is always either the old
// or the new one, also after a power loss; a REVAZI.INF.tmp that a rewrite
// cut short left behind is removed at start-up. A rewrite that fails (a
// read-only file, a write-protected folder, a full disk) leaves the file as
// it was and is reported once per run.
//
// Reading accepts any bytes. Lines arrive in pieces of at most 79
// characters, each piece taken as a line. A number is optional blanks, an
// optional sign and decimal digits, and ends at the first other character.
// Numbers too large for 64 bits saturate where the value itself is used
// (best, grid, zoom); where only its value modulo 65536 matters (the plane
// count and the colours of a "colours=" line), that residue is exact for
// numbers of any length.
#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/revazi.h"
#include "app/rsc.h"
#include "platform/hostsys.h"

namespace revazi {

namespace {

const char FILE_NAME[] = "REVAZI.INF";

// Room for gl_appdir and the file name.
constexpr size_t PATH_ROOM = 4096;

bool warned = false;

// gl_appdir followed by name and suffix; false when it does not fit.
bool make_path(char (&out)[PATH_ROOM], const char *suffix) {
  const int n = std::snprintf(out, sizeof out, "%s%s%s", gl_appdir, FILE_NAME, suffix);
  return n >= 0 && static_cast<size_t>(n) < sizeof out;
}

struct Number {
  bool found = false;   // at least one digit
  int64_t value = 0;    // saturated at the 64-bit limits
  uint16_t low = 0;     // the exact value modulo 65536
};

// Reads a number at *p and leaves *p after it.
Number read_number(const char **p) {
  const char *s = *p;
  while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s))) s++;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  Number n;
  uint64_t magnitude = 0;  // saturates at 2^63
  constexpr uint64_t LIMIT = uint64_t{1} << 63;
  uint16_t low = 0;
  while (*s >= '0' && *s <= '9') {
    const unsigned digit = static_cast<unsigned>(*s - '0');
    n.found = true;
    low = static_cast<uint16_t>(low * 10u + digit);
    magnitude = magnitude > (LIMIT - digit) / 10 ? LIMIT : magnitude * 10 + digit;
    s++;
  }
  *p = s;
  if (negative) {
    n.value = magnitude == LIMIT ? INT64_MIN : -static_cast<int64_t>(magnitude);
    n.low = static_cast<uint16_t>(0u - low);
  } else {
    n.value = magnitude == LIMIT ? INT64_MAX : static_cast<int64_t>(magnitude);
    n.low = low;
  }
  return n;
}

int64_t number_after(const char *text) { return read_number(&text).value; }

void read_colours(const char *text) {
  Number n[5];
  for (auto &x : n) {
    x = read_number(&text);
    if (!x.found) return;
  }
  if (n[0].low < 1 || n[0].low > 32) return;
  for (int i = 0; i < 4; i++) {
    const auto c = static_cast<int16_t>(n[i + 1].low);
    drawing.user_col[n[0].low][i] = c >= -1 && c <= 255 ? c : -1;
  }
}

bool begins(const char *line, const char *key) {
  return std::strncmp(line, key, std::strlen(key)) == 0;
}

void read_line(const char *line) {
  if (begins(line, "best="))
    session.best = number_after(line + 5);
  else if (begins(line, "grid="))
    session.grid = number_after(line + 5) != 0 ? 1 : 0;
  else if (begins(line, "zoom="))
    geometry.zoom = number_after(line + 5) == 2 ? 2 : 1;
  else if (begins(line, "colours="))
    read_colours(line + 8);
}

// The whole file into out; its length, or 0 when it does not fit.
size_t format_file(char *out, size_t room) {
  int n =
      std::snprintf(out, room,
                    "# REVAZI.INF - high score and settings of Revazi\r\nbest=%" PRId64
                    "\r\ngrid=%d\r\nzoom=%d\r\n",
                    session.best, static_cast<int>(session.grid), static_cast<int>(geometry.zoom));
  if (n < 0 || static_cast<size_t>(n) >= room) return 0;
  size_t len = static_cast<size_t>(n);
  for (int planes_n = 1; planes_n <= 32; planes_n++) {
    const short *u = drawing.user_col[planes_n];
    if (u[0] < 0 && u[1] < 0 && u[2] < 0 && u[3] < 0) continue;
    n = std::snprintf(out + len, room - len, "colours=%d %d %d %d %d\r\n", planes_n, u[0], u[1],
                      u[2], u[3]);
    if (n < 0 || static_cast<size_t>(n) >= room - len) return 0;
    len += static_cast<size_t>(n);
  }
  return len;
}

// Replaces the file with the new contents (through its temporary file).
bool write_file() {
  char path[PATH_ROOM];
  if (!make_path(path, "")) return false;
  char text[2048];
  const size_t len = format_file(text, sizeof text);
  if (len == 0) return false;
  return sys_replace_file(path, text, len) == 0;
}

}  // namespace

void read_inf() {
  warned = false;  // once per run
  char path[PATH_ROOM];
  if (!make_path(path, "")) return;
  sys_replace_cleanup(path);  // what a rewrite cut short left beside the file
  std::FILE *f = sys_open_regular(path);  // a FIFO there never holds the start up
  if (f == nullptr) return;
  char line[80];
  while (std::fgets(line, sizeof line, f) != nullptr) read_line(line);
  std::fclose(f);
  if (session.best < 0) session.best = 0;
  apply_colours();
}

void save_inf() {
  if (write_file() || warned) return;
  warned = true;
  alert(FS_NO_INF);
}

}  // namespace revazi
