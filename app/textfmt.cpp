// The template formatter. It owns nothing beyond one call: an output cursor
// that never passes the last byte of the caller's buffer, which is always
// terminated. A conversion is first read completely; only when it is an
// integer conversion whose length fits the next argument is it rendered (by
// the same rules as printf), otherwise its characters are copied unchanged.
#include "app/textfmt.h"

#include <cstring>

namespace revazi {
namespace {

// Where the characters go: at most cap of them, the rest counted as lost.
struct Out {
  char *buf;
  size_t cap;  // room for characters, the terminator excluded
  size_t len = 0;

  void put(char c) {
    if (len < cap) buf[len++] = c;
  }
  void put(const char *s, size_t n) {
    for (size_t i = 0; i < n && len < cap; ++i) buf[len++] = s[i];
  }
  void fill(char c, uint64_t n) {
    while (n > 0 && len < cap) {
      buf[len++] = c;
      --n;
    }
  }
};

// One conversion as written in the template.
struct Spec {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  uint64_t width = 0;
  bool has_prec = false;
  uint64_t prec = 0;
  int longs = 0;   // count of 'l'; 'L' counts as two
  bool other_length = false;  // h, j, z, t, q and the like
  char type = 0;   // 0 when the template ended inside the conversion
};

// Reads a run of decimal digits; a value beyond any buffer saturates.
uint64_t read_number(const char *&p) {
  uint64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v < (uint64_t(1) << 40)) v = v * 10 + uint64_t(*p - '0');
    ++p;
  }
  return v;
}

// Reads the conversion after '%'; p ends after its last character.
Spec read_spec(const char *&p) {
  Spec s;
  for (;; ++p) {
    if (*p == '-') s.left = true;
    else if (*p == '+') s.plus = true;
    else if (*p == ' ') s.space = true;
    else if (*p == '0') s.zero = true;
    else if (*p == '#') s.alt = true;
    else break;
  }
  s.width = read_number(p);
  if (*p == '.') {
    ++p;
    s.has_prec = true;
    s.prec = read_number(p);
  }
  for (;; ++p) {
    if (*p == 'l') ++s.longs;
    else if (*p == 'L') s.longs += 2;
    else if (*p == 'h' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'q') s.other_length = true;
    else break;
  }
  if (*p != '\0') s.type = *p++;
  return s;
}

// Whether s is a conversion that takes an argument of kind k.
bool fits(const Spec &s, FmtArg::Kind k) {
  if (s.type != 'd' && s.type != 'i') return false;
  if (s.alt || s.other_length) return false;
  return k == FmtArg::Int ? s.longs == 0 : (s.longs == 1 || s.longs == 2);
}

// Renders v as printf renders a d conversion with the flags of s.
void render(Out &out, const Spec &s, int64_t v) {
  uint64_t mag = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  char digits[24];
  size_t nd = 0;
  while (mag > 0) {
    digits[nd++] = char('0' + mag % 10);
    mag /= 10;
  }
  if (nd == 0 && !(s.has_prec && s.prec == 0)) digits[nd++] = '0';
  char sign = v < 0 ? '-' : s.plus ? '+' : s.space ? ' ' : 0;
  uint64_t zeros = s.has_prec && s.prec > nd ? s.prec - nd : 0;
  uint64_t body = (sign ? 1 : 0) + zeros + nd;
  uint64_t pad = s.width > body ? s.width - body : 0;
  bool zero_pad = s.zero && !s.left && !s.has_prec;
  if (!s.left && !zero_pad) out.fill(' ', pad);
  if (sign) out.put(sign);
  if (zero_pad) out.fill('0', pad);
  out.fill('0', zeros);
  while (nd > 0) out.put(digits[--nd]);
  if (s.left) out.fill(' ', pad);
}

}  // namespace

size_t fmt_template(char *buf, size_t size, const char *tmpl, const FmtArg *args, int nargs) {
  if (size == 0) return 0;
  Out out{buf, size - 1};
  int next = 0;
  const char *p = tmpl ? tmpl : "";
  while (*p) {
    if (*p != '%') {
      out.put(*p++);
      continue;
    }
    const char *start = p++;
    if (*p == '%') {
      out.put('%');
      ++p;
      continue;
    }
    Spec s = read_spec(p);
    if (args && next < nargs && fits(s, args[next].kind)) {
      render(out, s, args[next].value);
      ++next;
    } else {
      out.put(start, size_t(p - start));
    }
  }
  buf[out.len] = '\0';
  return out.len;
}

}  // namespace revazi
