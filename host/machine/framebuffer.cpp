// The screen's framebuffer, its palette and its damage list.
//
// The framebuffer holds one byte a pixel: the pen index that shows there.
// Pens map to pixel values in hardware form (pen 0 all bits clear, pen 1 all
// bits set, pens 2 .. pens-1 the values 1 .. pens-2), so that the writing
// modes that work on pixel values (XOR, the logic operations of raster
// copies) behave as on a GEM screen. The damage list holds at most
// kDamageRects rectangles inside the screen, kept apart until they are
// taken, so that what is presented grows with what was drawn: an area
// inside one already listed adds nothing, one that overlaps another so much
// that their union is no larger than both becomes that union, any other is
// listed on its own; only when the list is full does a new area merge into
// the rectangle it enlarges least. take_damage hands the list over in
// batches as large as its caller's room.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/machine/lower.h"

namespace host {
namespace {

constexpr int kDamage = kDamageRects;

struct State {
  Framebuffer fb;
  std::vector<uint8_t> pixels;
  short rgb[256][3] = {};
  uint8_t to_value[256] = {};
  uint8_t to_pen[256] = {};
  uint8_t inverse[256] = {};
  Rect damage[kDamage] = {};
  int ndamage = 0;
  int last = 0;  // the entry that took the last area: drawing goes on nearby
} s;

// Pens 0 to 15: the classic GEM colours, 0 to 1000 a channel.
constexpr short kClassic[16][3] = {
    {1000, 1000, 1000}, {0, 0, 0},       {1000, 0, 0},   {0, 1000, 0},
    {0, 0, 1000},       {0, 1000, 1000}, {1000, 1000, 0}, {1000, 0, 1000},
    {752, 752, 752},    {501, 501, 501}, {501, 0, 0},    {0, 501, 0},
    {0, 0, 501},        {0, 501, 501},   {501, 501, 0},  {501, 0, 501}};

void fill_palette() {
  for (int p = 0; p < 256; ++p) {
    short *c = s.rgb[p];
    if (p < 16) {
      std::copy(kClassic[p], kClassic[p] + 3, c);
    } else if (p < 232) {  // a 6 x 6 x 6 colour cube
      int q = p - 16;
      c[0] = static_cast<short>(q / 36 * 200);
      c[1] = static_cast<short>(q / 6 % 6 * 200);
      c[2] = static_cast<short>(q % 6 * 200);
    } else {  // 24 greys
      c[0] = c[1] = c[2] = static_cast<short>((p - 231) * 1000 / 25);
    }
  }
}

long long area(const Rect &r) { return static_cast<long long>(r.w) * r.h; }

Rect unite(const Rect &a, const Rect &b) {
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool contains(const Rect &outer, const Rect &r) {
  return r.x >= outer.x && r.y >= outer.y && r.x + r.w <= outer.x + outer.w &&
         r.y + r.h <= outer.y + outer.h;
}

}  // namespace

bool framebuffer_open(int width, int height, int planes) {
  if (width < 1 || height < 1 || width > 8192 || height > 8192 ||
      (planes != 1 && planes != 2 && planes != 4 && planes != 8))
    return false;
  s.pixels.assign(static_cast<size_t>(width) * height, 0);
  s.fb.width = width;
  s.fb.height = height;
  s.fb.planes = planes;
  s.fb.pens = 1 << planes;
  s.fb.pixels = s.pixels.data();
  fill_palette();
  int mask = s.fb.pens - 1;
  for (int p = 0; p < 256; ++p) {
    int pen = p & mask;
    s.to_value[p] = static_cast<uint8_t>(pen == 0 ? 0 : pen == 1 ? mask : pen - 1);
  }
  for (int p = 0; p < s.fb.pens; ++p) s.to_pen[s.to_value[p]] = static_cast<uint8_t>(p);
  for (int v = s.fb.pens; v < 256; ++v) s.to_pen[v] = s.to_pen[v & mask];
  for (int p = 0; p < 256; ++p)
    s.inverse[p] = s.to_pen[static_cast<uint8_t>(~s.to_value[p]) & mask];
  s.ndamage = 0;
  damage(0, 0, width, height);
  return true;
}

void framebuffer_close() {
  s.pixels.clear();
  s.pixels.shrink_to_fit();
  s.fb = Framebuffer{};
  s.ndamage = 0;
}

Framebuffer &framebuffer() { return s.fb; }

uint8_t pen_to_value(int pen) { return s.to_value[pen & 0xFF]; }
int value_to_pen(uint8_t value) { return s.to_pen[value]; }
uint8_t pen_inverse(int pen) { return s.inverse[pen & 0xFF]; }

void pen_rgb1000(int pen, short rgb[3]) {
  const short *c = s.rgb[pen & 0xFF];
  std::copy(c, c + 3, rgb);
}

uint32_t pen_rgb(int pen) {
  const short *c = s.rgb[pen & 0xFF];
  uint32_t v = 0;
  for (int i = 0; i < 3; ++i) v = v << 8 | static_cast<uint32_t>((c[i] * 255 + 500) / 1000);
  return v;
}

void damage(int x, int y, int w, int h) {
  long long x0 = std::max(x, 0), y0 = std::max(y, 0);
  long long x1 = std::min<long long>(static_cast<long long>(x) + w, s.fb.width);
  long long y1 = std::min<long long>(static_cast<long long>(y) + h, s.fb.height);
  if (x1 <= x0 || y1 <= y0) return;
  Rect r{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
         static_cast<int>(y1 - y0)};
  if (s.last < s.ndamage && contains(s.damage[s.last], r)) return;
  for (int i = 0; i < s.ndamage; ++i) {
    if (contains(s.damage[i], r)) {
      s.last = i;
      return;
    }
    // Overlapping areas that cover most of their union become one.
    Rect u = unite(s.damage[i], r);
    if (area(u) <= area(s.damage[i]) + area(r)) {
      s.damage[i] = u;
      s.last = i;
      return;
    }
  }
  if (s.ndamage < kDamage) {
    s.last = s.ndamage;
    s.damage[s.ndamage++] = r;
    return;
  }
  int best = 0;
  long long grow = -1;
  for (int i = 0; i < s.ndamage; ++i) {
    long long g = area(unite(s.damage[i], r)) - area(s.damage[i]);
    if (grow < 0 || g < grow) grow = g, best = i;
  }
  s.damage[best] = unite(s.damage[best], r);
}

namespace {
DamageWatcher damage_watcher = nullptr;
}  // namespace

void watch_damage(DamageWatcher watcher) { damage_watcher = watcher; }

int take_damage(Rect *out, int max) {
  const int n = std::max(0, std::min(max, s.ndamage));
  // The last n go, so that what stays keeps its place.
  std::copy(s.damage + s.ndamage - n, s.damage + s.ndamage, out);
  s.ndamage -= n;
  s.last = 0;
  if (damage_watcher && n > 0) damage_watcher(out, n);
  return n;
}

bool damage_pending() { return s.ndamage > 0; }

}  // namespace host
