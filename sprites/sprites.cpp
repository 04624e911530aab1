// The piece images. Owns three built-in text patterns (Zyrok, player,
// rubble), their 1-bit rasters scaled for the normal and the double cell, and
// the big Zyrok image. Invariants: a raster either has data, w >= 1 and h >= 1,
// or it is empty (data null, w = h = 0); rows are wdwidth 16-bit words, the
// leftmost pixel in the most significant bit, the bits past w zero. Rasters
// are (re)built only by sprite_cell_size and sprite_big, each freeing the old
// one of its slot first; drawing never allocates and never touches a pixel
// itself: one clipped vrt_cpyfm per piece, or the piece's bits added to a
// raster of the caller's that one copy draws.
#include "sprites/sprites.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct sprite_pattern {
  short w, h;
  const char *const *rows;
};

struct sprite_raster {
  short w = 0, h = 0;
  unsigned short wdwidth = 0;
  uint16_t *data = nullptr;
};

const char *const zyrok_rows[] = {
    "..###..", ".#...#.", "#######", "##.#.##", "#######",
    "#.###.#", "#.###.#", "..###..", ".#####.", ".#####.",
};

const char *const human_rows[] = {
    "..#..", ".###.", ".###.", "..#..", ".###.", "#####", "#####",
    "#.#.#", ".###.", ".#.#.", ".#.#.", ".#.#.", ".#.#.",
};

const char *const scrap_rows[] = {
    ".....##.......", ".....####.....", "......####....", "......#..###..",
    "..##.#####.##.", "..#####.##.##.", "...####...###.", ".#.#.#.##.#..#",
    "..##.#####..##", "..#######.#..#", ".########.####", ".###..####.###",
    "...#.#...#.#..",
};

const sprite_pattern sprite[3] = {
    {7, 10, zyrok_rows},
    {5, 13, human_rows},
    {14, 13, scrap_rows},
};

short vh = 0;
short pix_w = 1, pix_h = 1;
short cells_w[2] = {0, 0}, cells_h[2] = {0, 0};
sprite_raster cells[2][3];
unsigned short zoomed = 0;
sprite_raster big;

void release(sprite_raster &r) {
  std::free(r.data);
  r.data = nullptr;
  r.w = 0;
  r.h = 0;
}

// Nearest-neighbour sampling of pattern p into a w x h raster.
void scale(const sprite_pattern &p, short w, short h, sprite_raster &r) {
  release(r);
  w = std::max<short>(w, 1);
  h = std::max<short>(h, 1);
  r.wdwidth = static_cast<unsigned short>((w + 15) / 16);
  auto *data = static_cast<uint16_t *>(
      std::calloc(static_cast<size_t>(r.wdwidth) * static_cast<size_t>(h), sizeof(uint16_t)));
  if (data == nullptr) return;
  r.data = data;
  r.w = w;
  r.h = h;
  for (int i = 0; i < h; i++) {
    const char *row = p.rows[i * p.h / h];
    for (int j = 0; j < w; j++) {
      if (row[j * p.w / w] == '#')
        data[i * r.wdwidth + j / 16] |= static_cast<uint16_t>(0x8000u >> (j % 16));
    }
  }
}

// The description of r for a raster copy.
MFDB described(const sprite_raster &r) {
  MFDB m{};
  m.fd_addr = r.data;
  m.fd_w = static_cast<short>(r.wdwidth * 16);
  m.fd_h = r.h;
  m.fd_wdwidth = static_cast<short>(r.wdwidth);
  m.fd_stand = 0;
  m.fd_nplanes = 1;
  return m;
}

// One copy of r (described by src) with its corner at (x, y), cut to clip.
void copy_cut(const sprite_raster &r, MFDB &src, int x, int y, const GRECT &clip, short mode,
              short colours[2]) {
  const int x1 = std::max<int>(x, clip.g_x), y1 = std::max<int>(y, clip.g_y);
  const int x2 = std::min(x + r.w, clip.g_x + clip.g_w), y2 = std::min(y + r.h, clip.g_y + clip.g_h);
  if (x2 <= x1 || y2 <= y1) return;
  const int sx = x1 - x, sy = y1 - y;
  short pxy[8] = {static_cast<short>(sx), static_cast<short>(sy), static_cast<short>(sx + x2 - x1 - 1),
                        static_cast<short>(sy + y2 - y1 - 1), static_cast<short>(x1), static_cast<short>(y1),
                        static_cast<short>(x2 - 1), static_cast<short>(y2 - 1)};
  MFDB screen{};
  vrt_cpyfm(vh, mode, pxy, &src, &screen, colours);
}

void blit(const sprite_raster &r, short x, short y, const GRECT *clip, short colour, short mode) {
  if (r.data == nullptr) return;
  short colours[2] = {colour, 0};
  MFDB src = described(r);
  copy_cut(r, src, x, y, *clip, mode, colours);
}

// Top-left corner of the raster centred in the cell at (x, y).
void centred(const sprite_raster &r, short &x, short &y) {
  x = static_cast<short>(x + (cells_w[zoomed] - r.w) / 2);
  y = static_cast<short>(y + (cells_h[zoomed] - r.h) / 2);
}

}  // namespace

void sprite_init(short handle, short pw, short ph) {
  vh = handle;
  pix_w = pw;
  pix_h = ph;
}

void sprite_cell_size(short cell_w, short cell_h) {
  if (cell_w == cells_w[0] && cell_h == cells_h[0] && cells[0][0].data != nullptr) return;
  const short u = std::max<short>(static_cast<short>(cell_w / 16), 1);
  for (int z = 0; z < 2; z++) {
    cells_w[z] = static_cast<short>(cell_w << z);
    cells_h[z] = static_cast<short>(cell_h << z);
    const long uz = static_cast<long>(u) << z;
    for (int k = 0; k < 3; k++) {
      const sprite_pattern &p = sprite[k];
      const long nw = p.w * uz;
      long nh = p.h * uz * pix_w / pix_h;
      nh = std::max<long>(nh, p.h);
      long h = std::min<long>(nh, cells_h[z]);
      long w = nw;
      if (nw > cells_w[z]) {
        h = h * cells_w[z] / nw;
        w = cells_w[z];
      }
      scale(p, static_cast<short>(std::max<long>(w, 1)), static_cast<short>(std::max<long>(h, 1)),
            cells[z][k]);
    }
  }
}

void sprite_zoom(short zoom) { zoomed = zoom > 1 ? 1 : 0; }

void sprite_draw(short index, short x, short y, const GRECT *clip, short colour) {
  const short xy[2] = {x, y};
  sprite_draw_cells(index, xy, 1, clip, colour);
}

void sprite_draw_cells(short index, const short *xy, int n, const GRECT *clip, short colour) {
  if (index < 0 || index > 2) return;
  const sprite_raster &r = cells[zoomed][index];
  if (r.data == nullptr) return;
  // What every copy shares is made once.
  MFDB src = described(r);
  short colours[2] = {colour, 0};
  short dx = 0, dy = 0;
  centred(r, dx, dy);
  for (int i = 0; i < n; i++) copy_cut(r, src, xy[2 * i] + dx, xy[2 * i + 1] + dy, *clip, MD_TRANS, colours);
}

void sprite_xor(short index, short x, short y, const GRECT *clip) {
  const sprite_raster &r = cells[zoomed][index];
  centred(r, x, y);
  blit(r, x, y, clip, 1, MD_XOR);
}

void sprite_stamp(short index, short x, short y, uint16_t *raster, short wdwidth, short h) {
  if (index < 0 || index > 2 || raster == nullptr || wdwidth < 1 || h < 1) return;
  const sprite_raster &r = cells[zoomed][index];
  if (r.data == nullptr) return;
  centred(r, x, y);
  // The piece's shape is read into locals first: the raster's words could
  // otherwise alias it, and every store would make the next row wait.
  const int words = r.wdwidth, i0 = std::max(0, -y), i1 = std::min<int>(r.h, h - y);
  const uint16_t *const data = r.data;
  for (int k = 0; k < words; k++) {
    // Word k of each row lands at pixel px: its bits span the raster's words
    // at and at + 1, shifted right by o.
    const int px = x + 16 * k, at = px >> 4, o = px & 15;
    const bool left = at >= 0 && at < wdwidth, right = at + 1 >= 0 && at + 1 < wdwidth;
    const uint16_t *bits = data + static_cast<std::ptrdiff_t>(i0) * words + k;
    uint16_t *row = raster + static_cast<std::ptrdiff_t>(y + i0) * wdwidth;
    if constexpr (std::endian::native == std::endian::little) {
      if (left && right) {
        // The two words as one little-endian value: word at in its low half.
        for (int i = i0; i < i1; i++, row += wdwidth, bits += words) {
          uint32_t pair;
          std::memcpy(&pair, row + at, sizeof pair);
          pair |= std::rotl(static_cast<uint32_t>(*bits) << (16 - o), 16);
          std::memcpy(row + at, &pair, sizeof pair);
        }
        continue;
      }
    }
    for (int i = i0; i < i1; i++, row += wdwidth, bits += words) {
      const uint32_t both = static_cast<uint32_t>(*bits) << (16 - o);
      if (left) row[at] = static_cast<uint16_t>(row[at] | both >> 16);
      if (right) row[at + 1] = static_cast<uint16_t>(row[at + 1] | (both & 0xFFFF));
    }
  }
}

void sprite_big(short index, short max_w, short max_h) {
  const sprite_pattern &p = sprite[index];
  short w = static_cast<short>(static_cast<long>(max_h) * p.w * pix_h / (static_cast<long>(p.h) * pix_w));
  short h = max_h;
  if (w > max_w) {
    h = static_cast<short>(static_cast<long>(max_w) * p.h * pix_w / (static_cast<long>(p.w) * pix_h));
    w = max_w;
  }
  scale(p, w, h, big);
}

void sprite_big_size(short *w, short *h) {
  *w = big.w;
  *h = big.h;
}

void sprite_draw_big(short x, short y, const GRECT *clip, short colour) {
  blit(big, x, y, clip, colour, MD_TRANS);
}

void sprite_exit() {
  for (int k = 0; k < 3; k++) {
    release(cells[0][k]);
    release(cells[1][k]);
  }
  release(big);
}
