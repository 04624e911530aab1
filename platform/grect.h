// The one test of a point against a rectangle, for the program and the
// machine alike: no GEM binding offers it.
#pragma once

#include "gem.h"

// Whether the point x, y lies in r (its right and bottom edges excluded; an
// empty r holds no point).
inline bool grect_contains(const GRECT &r, int x, int y) {
  return x >= r.g_x && y >= r.g_y && x < r.g_x + r.g_w && y < r.g_y + r.g_h;
}
