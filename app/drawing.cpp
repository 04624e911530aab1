// The board's drawing. Owns the four drawing colours and the user's colour
// rows per screen depth, the grid's fill pattern and the raster of the cells'
// background and grid made from it, the neighbour marks' images, the record
// of what every cell shows (`shown`) and the clip rectangle of the drawing in
// progress.
// Invariants: after every redraw `shown` holds each cell's display code; a
// mark's image holds exactly the pixels its lines and fills set, so a mark
// copied from it looks as one drawn on the screen; a
// cell's own rectangle holds only its top and left grid lines, so painting
// one cell never touches its neighbours; draw_cell and draw_piece run inside
// a drawing pass whose caller holds the screen lock, has hidden the pointer
// and has set the replace mode, the perimeter off and solid lines.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/gemx.h"
#include "app/revazi.h"
#include "game/game.h"
#include "sprites/sprites.h"
#include "wmenu/wmenu.h"

namespace revazi {

Drawing drawing;

Drawing::Drawing() {
  for (auto &row : user_col)
    for (short &c : row) c = -1;
}

namespace {

// The sprite of each plain piece and its colour's place in drawing.col, by
// display code.
constexpr short kSpriteOf[PIECE_PLAYER + 1] = {-1, SPRITE_RUBBLE, SPRITE_ZYROK, SPRITE_PLAYER};
constexpr int kColourOf[PIECE_PLAYER + 1] = {-1, 2, 0, 1};

// Where the cross and a mark's lines are drawn: the cell's corner, and its
// size at zoom 1.
struct CellBox {
  short x0, y0, w, h;
};

// The display codes of one redraw: the game does not change while it draws,
// so they are asked of it once and become `shown` afterwards.
signed char codes[GAME_H][GAME_W];

// The cells' background and grid as a one-plane raster (a set bit shows the
// grid's pen, a clear one the background): the grid pattern is aligned to
// the screen, so the raster is made for the pattern, the zoom and the
// board's position modulo 16, and made again when one of them changes.
constexpr int kGridW = GAME_W * CELL * 2, kGridH = GAME_H * CELL * 2;
constexpr int kGridWords = (kGridW + 15) / 16;
struct GridKey {
  short pat[16];
  int zoom, phase_x, phase_y;
  bool operator==(const GridKey &) const = default;
};
struct GridRaster {
  uint16_t bits[kGridH][kGridWords];
  GridKey made{{}, 0, -1, -1};  // what bits is made for
} grid;
// One row of cells' part of the grid raster with the row's pursuers added,
// when they are drawn in the grid's own pen.
uint16_t row_bits[kGridH / GAME_H][kGridWords];

// A filled rectangle given by its inclusive corners, on workstation vh.
void fill(short vh, int x1, int y1, int x2, int y2) {
  short pxy[4] = {static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x2),
                        static_cast<short>(y2)};
  vr_recfl(vh, pxy);
}
void fill(int x1, int y1, int x2, int y2) { fill(shell.vh, x1, y1, x2, y2); }

void solid(short vh, short colour) {
  vsf_interior(vh, FIS_SOLID);
  vsf_style(vh, 0);
  vsf_color(vh, colour);
}
void solid(short colour) { solid(shell.vh, colour); }

// A point given in sixteenths of the cell c, at zoom z.
void sixteenths(const CellBox &c, int z, short p, short q, short *out) {
  out[0] = static_cast<short>(c.x0 + z * ((c.w - 1) * p / 16));
  out[1] = static_cast<short>(c.y0 + z * ((c.h - 1) * q / 16));
}

void lines(short vh, int z, short n, short points[]);

// The cross over a caught player in cell c.
void cross(const CellBox &c) {
  const short a = static_cast<short>((c.w - 1) / 8), e = static_cast<short>((c.w - 1) * 14 / 16);
  const short b = static_cast<short>((c.h - 1) / 8), f = static_cast<short>((c.h - 1) * 14 / 16);
  const short z = static_cast<short>(geometry.zoom);
  short ad[4] = {static_cast<short>(c.x0 + z * a), static_cast<short>(c.y0 + z * b),
                 static_cast<short>(c.x0 + z * e), static_cast<short>(c.y0 + z * f)};
  short cb[4] = {static_cast<short>(c.x0 + z * e), static_cast<short>(c.y0 + z * b),
                 static_cast<short>(c.x0 + z * a), static_cast<short>(c.y0 + z * f)};
  vsl_color(shell.vh, drawing.col[0]);
  vsl_width(shell.vh, 1);
  pline(2, ad);
  pline(2, cb);
}

// The arrow in an empty cell next to the player, pointing away from it: in
// colour on workstation vh at zoom z, in the cell c.
void neighbour_mark(short vh, const CellBox &c, int z, short code, short colour) {
  const short dx = static_cast<short>((code - 16) % 3 - 1);
  const short dy = static_cast<short>((code - 16) / 3 - 1);
  solid(vh, colour);
  vsl_color(vh, colour);
  vsl_width(vh, 1);
  const short tx = static_cast<short>(5 * (dx + 1) + 3), ty = static_cast<short>(5 * (dy + 1) + 3);
  const bool axis = dx == 0 || dy == 0;
  const short back = axis ? 4 : 3, half = axis ? 3 : 2;
  const short mx = static_cast<short>(tx - back * dx), my = static_cast<short>(ty - back * dy);
  const short hx = static_cast<short>(-half * dy), hy = static_cast<short>(half * dx);
  short shaft[4];
  sixteenths(c, z, static_cast<short>(8 - 4 * dx), static_cast<short>(8 - 4 * dy), shaft);
  sixteenths(c, z, mx, my, shaft + 2);
  if (axis && z >= 2) {
    // A level or upright shaft, drawn thick, is a box two pixels across: one
    // fill in the same colour instead of the line's four passes.
    fill(vh, std::min(shaft[0], shaft[2]), std::min(shaft[1], shaft[3]), std::max(shaft[0], shaft[2]) + 1,
         std::max(shaft[1], shaft[3]) + 1);
  } else {
    lines(vh, z, 2, shaft);
  }
  short head[8];
  sixteenths(c, z, tx, ty, head);
  sixteenths(c, z, static_cast<short>(mx + hx), static_cast<short>(my + hy), head + 2);
  sixteenths(c, z, static_cast<short>(mx - hx), static_cast<short>(my - hy), head + 4);
  head[6] = head[0];
  head[7] = head[1];
  v_fillarea(vh, 3, head);
  lines(vh, z, 4, head);
}

// The marks' images of one zoom (1 and 2): mark 16 + k in cell k of a row
// of nine (cell 4, the player's own, stays empty), and the box of each
// one's set bits within its cell (x1 < x0 when it has none); made: whether
// make_images made them.
constexpr int kMarkCell = CELL * 2, kMarkWords = (9 * kMarkCell + 15) / 16;
struct MarkBox {
  short x0, y0, x1, y1;
};
struct MarkImages {
  uint16_t bits[kMarkCell][kMarkWords];
  MarkBox box[9];
  bool made = false;
} marks[2];

// The surround's pattern as the VDI draws it (FIS_PATTERN 4), read back
// from memory: row y & 15 of the screen, bit 15 - (x & 15) for column x;
// made: whether make_images made it, which lets a side of the frame and
// its grey be one fill.
struct SurroundImage {
  uint16_t bits[16];
  bool made = false;
} surround;

// The one-plane raster of h rows of wdwidth words at bits, as the VDI takes it.
MFDB raster(uint16_t *bits, int wdwidth, int h) {
  MFDB m{};
  m.fd_addr = bits;
  m.fd_w = static_cast<short>(wdwidth * 16);
  m.fd_h = static_cast<short>(h);
  m.fd_wdwidth = static_cast<short>(wdwidth);
  m.fd_nplanes = 1;
  return m;
}

// Mark code drawn from its image at (x, y), cut to the VDI's clip.
void copy_mark(int zi, short code, short x, short y) {
  const int k = code - 16, cw = CELL << zi;
  const MarkBox &b = marks[zi].box[k];
  if (b.x1 < b.x0) return;
  MFDB src = raster(marks[zi].bits[0], kMarkWords, cw);
  MFDB screen{};
  short pxy[8] = {static_cast<short>(k * cw + b.x0), b.y0, static_cast<short>(k * cw + b.x1), b.y1,
                        static_cast<short>(x + b.x0),      static_cast<short>(y + b.y0),
                        static_cast<short>(x + b.x1),      static_cast<short>(y + b.y1)};
  short colours[2] = {drawing.col[0], 0};
  vrt_cpyfm(shell.vh, MD_TRANS, pxy, &src, &screen, colours);
}

// The part of b outside the box x0, y0 to x1, y1 (inclusive), as up to four
// fills: the rows above and below the box across b, and the pieces left and
// right of it.
void fill_around(const GRECT &b, int x0, int y0, int x1, int y1) {
  const int bx1 = b.g_x + b.g_w - 1, by1 = b.g_y + b.g_h - 1;
  if (y0 > b.g_y) fill(b.g_x, b.g_y, bx1, std::min(by1, y0 - 1));
  if (y1 < by1) fill(b.g_x, std::max<int>(b.g_y, y1 + 1), bx1, by1);
  const int top = std::max<int>(b.g_y, y0), low = std::min(by1, y1);
  if (top > low) return;
  if (x0 > b.g_x) fill(b.g_x, top, std::min(bx1, x0 - 1), low);
  if (x1 < bx1) fill(std::max<int>(b.g_x, x1 + 1), top, bx1, low);
}

// Makes the grid raster for the board where it stands, unless it is made
// already.
void make_grid_bits() {
  GridKey key{{}, geometry.zoom, geometry.gx & 15, geometry.gy & 15};
  std::memcpy(key.pat, drawing.grid_pat, sizeof key.pat);
  if (key == grid.made) return;
  grid.made = key;
  const int z = geometry.zoom, w = GAME_W * geometry.cw, h = GAME_H * geometry.ch;
  uint16_t upright[kGridWords] = {}, across[kGridWords] = {};
  for (int x = 0; x < w; x++) {
    const uint16_t bit = static_cast<uint16_t>(0x8000u >> (x & 15));
    across[x >> 4] |= bit;
    if (x >= geometry.cw && x % geometry.cw < z) upright[x >> 4] |= bit;
  }
  // Raster column 0 is the screen's column gx: the pattern row turned so
  // that its bit for that column comes first.
  const int k = key.phase_x;
  for (int y = 0; y < h; y++) {
    const auto bits = static_cast<uint16_t>(drawing.grid_pat[(geometry.gy + y) & 15]);
    const auto row = static_cast<uint16_t>(k ? bits << k | bits >> (16 - k) : bits);
    const uint16_t *lines = y >= geometry.ch && y % geometry.ch < z ? across : upright;
    for (int i = 0; i < kGridWords; i++) grid.bits[y][i] = row & lines[i];
  }
}

// Which display codes go into the cells' raster (see paint_cells): with the
// grid on, the pieces and marks whose colour is the one its set bits take
// (a mark only where its image is made). A caught player stays out, as its
// cross is drawn over it.
struct InRaster {
  bool code[25] = {};
  bool any = false;
};

InRaster in_raster() {
  InRaster in;
  if (!session.grid) return in;
  const short pen = grid_pen();
  for (int k = PIECE_RUBBLE; k <= PIECE_PLAYER; k++) in.code[k] = drawing.col[kColourOf[k]] == pen;
  const bool marks = drawing.col[0] == pen && mark_images_in_use();
  for (int k = 16; k <= 24; k++) in.code[k] = marks && k != 20;
  for (const bool b : in.code) in.any = in.any || b;
  return in;
}

// ORs the n (1 to 32) pixels of the one-plane row src from pixel sx on into
// the row dst from pixel dx on; reads only the words the pixels lie in.
void or_bits(const uint16_t *src, int sx, uint16_t *dst, int dx, int n) {
  uint64_t v = 0;
  const int words = ((sx & 15) + n + 15) >> 4;
  for (int k = 0; k < words; k++) v |= uint64_t{src[(sx >> 4) + k]} << (48 - 16 * k);
  v = (v << (sx & 15)) & (~uint64_t{0} << (64 - n));
  const int o = dx & 15;
  const uint64_t s = v >> o;
  uint16_t *d = dst + (dx >> 4);
  for (int k = 0; k * 16 < o + n; k++) d[k] = static_cast<uint16_t>(d[k] | s >> (48 - 16 * k));
}

// The image of mark code added to the cells' raster rows (wdwidth words
// each), in the cell whose left edge is raster column x.
void stamp_mark(short code, int x, uint16_t *rows, int wdwidth) {
  const int zi = geometry.zoom - 1, k = code - 16, cw = CELL << zi;
  const MarkBox &b = marks[zi].box[k];
  for (int y = b.y0; y <= b.y1; y++)
    or_bits(marks[zi].bits[y], k * cw + b.x0, rows + static_cast<std::ptrdiff_t>(y) * wdwidth, x + b.x0,
            b.x1 - b.x0 + 1);
}

// The background of cells c0 to c1 of row r, and their grid lines: a cell
// shows its top and left line, but the board's own top and left edge none.
// The pieces and marks of the row that in names come with them, in the same
// copy. With the grid on, make_grid_bits has run for the board where it
// stands.
void paint_cells(int c0, int c1, int r, const InRaster &in) {
  const int x = geometry.gx + c0 * geometry.cw, y = geometry.gy + r * geometry.ch;
  if (!session.grid) {
    solid(drawing.col[3]);
    fill(x, y, geometry.gx + (c1 + 1) * geometry.cw - 1, y + geometry.ch - 1);
    return;
  }
  const int h = geometry.ch;
  MFDB src = raster(grid.bits[0], kGridWords, kGridH);
  int sy = r * h;
  if (in.any && std::any_of(codes[r] + c0, codes[r] + c1 + 1, [&in](signed char k) { return in.code[k]; })) {
    std::memcpy(row_bits, grid.bits[r * h], sizeof row_bits[0] * static_cast<size_t>(h));
    for (int c = c0; c <= c1; c++) {
      const signed char k = codes[r][c];
      if (!in.code[k]) continue;
      const auto cx = static_cast<short>(c * geometry.cw);
      if (k >= 16) stamp_mark(k, cx, row_bits[0], kGridWords);
      else
        sprite_stamp(kSpriteOf[k], cx, 0, row_bits[0], kGridWords, static_cast<short>(h));
    }
    src.fd_addr = row_bits;
    src.fd_h = static_cast<short>(h);
    sy = 0;
  }
  MFDB screen{};
  const int w = (c1 - c0 + 1) * geometry.cw;
  short pxy[8] = {static_cast<short>(c0 * geometry.cw), static_cast<short>(sy),
                        static_cast<short>((c1 + 1) * geometry.cw - 1),
                        static_cast<short>(sy + h - 1),
                        static_cast<short>(x),
                        static_cast<short>(y),
                        static_cast<short>(x + w - 1),
                        static_cast<short>(y + h - 1)};
  short colours[2] = {grid_pen(), drawing.col[3]};
  vrt_cpyfm(shell.vh, MD_REPLACE, pxy, &src, &screen, colours);
}

// A side of the board within b, columns x0 to x1 over the frame's rows,
// whose grey and frame go in one fill: the surround's pattern with the
// frame's columns (f0 to f1) set, when the side is one period of the
// pattern wide at most (so no two of its columns share a bit of it).
// False when there is no such side or no pattern to make it from.
bool side_strip(int x0, int x1, int f0, int f1, int top, int low) {
  if (!surround.made || x0 > x1 || top > low || x1 - x0 >= 16) return false;
  unsigned frame = 0;
  for (int x = std::max(f0, x0); x <= std::min(f1, x1); x++) frame |= 0x8000u >> (x & 15);
  short pattern[16];
  for (int i = 0; i < 16; i++) pattern[i] = static_cast<short>(static_cast<unsigned short>(surround.bits[i]) | frame);
  vsf_interior(shell.vh, FIS_USER);
  vsf_color(shell.vh, 1);
  vsf_udpat(shell.vh, pattern, 1);
  fill(x0, top, x1, low);
  return true;
}

// The board with its frame, background, grid and pieces inside b. Every
// pixel is painted once before the pieces: the grey surround only outside
// the frame, the frame (zoom pixels wide, just outside the cells, the rings
// of its lines making one band) as four solid boxes, or at a side narrow
// enough as one fill with the grey beside it, then the cells a row at a
// time, each row's background and grid (and its pieces and marks that take
// the grid's pen) followed by its other pieces while its pixels are still in
// the processor's cache.
void draw_board(const GRECT &b) {
  const int gx = geometry.gx, gy = geometry.gy, z = FRAME * geometry.zoom;
  const int right = gx + GAME_W * geometry.cw, bottom = gy + GAME_H * geometry.ch;
  const int bx1 = b.g_x + b.g_w - 1, by1 = b.g_y + b.g_h - 1;
  const int top = std::max<int>(b.g_y, gy - z), low = std::min(by1, bottom + z - 1);
  const bool left_side = side_strip(b.g_x, std::min(bx1, gx - 1), gx - z, gx - 1, top, low);
  const bool right_side = side_strip(std::max<int>(b.g_x, right), bx1, right, right + z - 1, top, low);
  if (left_side || right_side) vsf_udpat(shell.vh, drawing.grid_pat, 1);
  vsf_interior(shell.vh, FIS_PATTERN);
  vsf_style(shell.vh, 4);
  vsf_color(shell.vh, 1);
  fill_around(b, left_side ? b.g_x : gx - z, gy - z, right_side ? bx1 : right + z - 1, bottom + z - 1);

  solid(1);
  fill(gx - z, gy - z, right + z - 1, gy - 1);
  fill(gx - z, bottom, right + z - 1, bottom + z - 1);
  if (!left_side) fill(gx - z, gy, gx - 1, bottom - 1);
  if (!right_side) fill(right, gy, right + z - 1, bottom - 1);

  const int c0 = std::max(0, (b.g_x - gx) / geometry.cw);
  const int c1 = std::min(GAME_W - 1, (b.g_x + b.g_w - 1 - gx) / geometry.cw);
  const int r0 = std::max(0, (b.g_y - gy) / geometry.ch);
  const int r1 = std::min(GAME_H - 1, (b.g_y + b.g_h - 1 - gy) / geometry.ch);
  if (b.g_x + b.g_w <= gx || b.g_y + b.g_h <= gy || c0 > c1 || r0 > r1) return;
  const InRaster in = in_raster();
  if (session.grid) make_grid_bits();
  for (int r = r0; r <= r1; r++) {
    paint_cells(c0, c1, r, in);
    // The row's plain pieces go a kind at a time, the corners of a kind's
    // cells in one list: no two pieces overlap, so the order is free.
    struct Corners {
      short xy[2 * GAME_W];
      int n = 0;
    } plain[PIECE_PLAYER + 1];
    const auto y = static_cast<short>(gy + r * geometry.ch);
    // The row's cells that hold something, one bit each, found with no
    // branch on the cells (the pieces lie at random, so such a branch is
    // hard to predict), then visited in order.
    static_assert(GAME_W <= 32, "a row's cells are the bits of one word");
    uint32_t held = 0;
    for (int c = c0; c <= c1; c++) held |= uint32_t{codes[r][c] != 0} << c;
    for (; held != 0; held &= held - 1) {
      const int c = std::countr_zero(held);
      const signed char k = codes[r][c];
      if (in.code[k]) continue;
      const auto x = static_cast<short>(gx + c * geometry.cw);
      if (k > PIECE_PLAYER) {
        draw_piece(k, x, y);
        continue;
      }
      Corners &at = plain[k];
      at.xy[2 * at.n] = x;
      at.xy[2 * at.n + 1] = y;
      at.n++;
    }
    for (int k = PIECE_RUBBLE; k <= PIECE_PLAYER; k++)
      if (plain[k].n > 0)
        sprite_draw_cells(kSpriteOf[k], plain[k].xy, plain[k].n, &drawing.cur_clip, drawing.col[kColourOf[k]]);
  }
}

// The iconified window: colour 0 and the big image centred in the work area.
void draw_icon(const GRECT &b) {
  solid(0);
  fill(b.g_x, b.g_y, b.g_x + b.g_w - 1, b.g_y + b.g_h - 1);
  short w, h;
  sprite_big_size(&w, &h);
  sprite_draw_big(static_cast<short>(geometry.wwork.g_x + (geometry.wwork.g_w - w) / 2),
                  static_cast<short>(geometry.wwork.g_y + (geometry.wwork.g_h - h) / 2),
                  &drawing.cur_clip, 1);
}

}  // namespace

namespace {

// The display code of a cell holding piece, at dx, dy from the player.
short code_of(int piece, bool over, int dx, int dy) {
  if (piece != PIECE_EMPTY || over) return static_cast<short>(piece);
  if (std::abs(dx) > 1 || std::abs(dy) > 1) return 0;
  return static_cast<short>(20 + dx + 3 * dy);
}

}  // namespace

short display_code(short column, short row) {
  return code_of(game_cell(column, row), game_is_over(), column - game_player_x(),
                 row - game_player_y());
}

void redraw(const GRECT *rect) {
  const bool over = game_is_over() != 0;
  const int px = game_player_x(), py = game_player_y();
  // A cell shows its piece, or when empty and next to the player its mark.
  game_board(codes);
  for (int r = std::max(0, py - 1); r <= std::min(GAME_H - 1, py + 1); r++)
    for (int c = std::max(0, px - 1); c <= std::min(GAME_W - 1, px + 1); c++)
      codes[r][c] = static_cast<signed char>(code_of(codes[r][c], over, c - px, r - py));
  window_pass(*rect, [](const GRECT &t) {
    if (!window.iconified) wmenu_redraw(shell.wm, &t);
    GRECT b = t;
    if (rc_intersect(&geometry.work, &b)) {
      clip_to(b);
      vswr_mode(shell.vh, MD_REPLACE);
      vsf_perimeter(shell.vh, 0);
      vsl_type(shell.vh, SOLID);
      if (window.iconified)
        draw_icon(b);
      else
        draw_board(b);
    }
  });
  std::memcpy(drawing.shown, codes, sizeof drawing.shown);
}

void window_pass(const GRECT &area, void (*paint)(const GRECT &r, void *context), void *context) {
  mt_wind_update(BEG_UPDATE, aes_global);
  mt_graf_mouse(M_OFF, nullptr, aes_global);
  GRECT v;
  mt_wind_get_grect(window.win, WF_FIRSTXYWH, &v, aes_global);
  while (v.g_w >= 1 && v.g_h >= 1) {
    GRECT t = v;
    if (rc_intersect(&area, &t) && rc_intersect(&shell.desk, &t)) paint(t, context);
    mt_wind_get_grect(window.win, WF_NEXTXYWH, &v, aes_global);
  }
  vs_clip(shell.vh, 0, nullptr);
  mt_graf_mouse(M_ON, nullptr, aes_global);
  mt_wind_update(END_UPDATE, aes_global);
}

void clip_to(const GRECT &r) {
  short pxy[4] = {r.g_x, r.g_y, static_cast<short>(r.g_x + r.g_w - 1),
                        static_cast<short>(r.g_y + r.g_h - 1)};
  vs_clip(shell.vh, 1, pxy);
  drawing.cur_clip = r;
}

void draw_cell(short column, short row, short code) {
  const short x = static_cast<short>(geometry.gx + column * geometry.cw),
              y = static_cast<short>(geometry.gy + row * geometry.ch);
  if (session.grid) make_grid_bits();
  paint_cells(column, column, row, InRaster{});
  draw_piece(code, x, y);
}

void draw_piece(short code, short x, short y) {
  // The cross and the marks' lines are drawn in sixteenths of the cell.
  const CellBox cell{x, y, static_cast<short>(geometry.cw / geometry.zoom),
                     static_cast<short>(geometry.ch / geometry.zoom)};
  switch (code) {
    case PIECE_RUBBLE:
    case PIECE_ZYROK:
    case PIECE_PLAYER: sprite_draw(kSpriteOf[code], x, y, &drawing.cur_clip, drawing.col[kColourOf[code]]); break;
    case PIECE_CAUGHT:
      sprite_draw(SPRITE_PLAYER, x, y, &drawing.cur_clip, drawing.col[1]);
      cross(cell);
      break;
    default:
      if (code < 16 || code > 24 || code == 20) break;
      if (mark_images_in_use())
        copy_mark(geometry.zoom - 1, code, x, y);
      else
        neighbour_mark(shell.vh, cell, geometry.zoom, code, drawing.col[0]);
      break;
  }
}

namespace {

// A bitmap workstation over the one-plane raster m, in the attributes of a
// drawing pass (replace mode, no perimeter, solid lines); 0 when the VDI
// offers none.
short open_bitmap(MFDB &m) {
  short work_in[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
  short work_out[57] = {};
  short vh = shell.vh;
  v_opnbm(work_in, &m, &vh, work_out);
  if (vh < 1) return 0;
  vswr_mode(vh, MD_REPLACE);
  vsf_perimeter(vh, 0);
  vsl_type(vh, SOLID);
  return vh;
}

}  // namespace

bool mark_images_in_use() {
  const int z = geometry.zoom;
  return drawing.mark_images && (z == 1 || z == 2) && marks[z - 1].made;
}

bool surround_image_made() { return surround.made; }

void make_images() {
  surround.made = false;
  MFDB grey = raster(surround.bits, 1, 16);
  if (const short gh = open_bitmap(grey)) {
    vsf_interior(gh, FIS_PATTERN);
    vsf_style(gh, 4);
    vsf_color(gh, G_BLACK);
    short all[4] = {0, 0, 15, 15};
    vr_recfl(gh, all);
    v_clsbm(gh);
    surround.made = true;
  }
  for (int zi = 0; zi < 2; zi++) {
    MarkImages &images = marks[zi];
    images.made = false;
    std::memset(images.bits, 0, sizeof images.bits);
    const int z = zi + 1, cw = CELL * z;
    MFDB m = raster(images.bits[0], kMarkWords, cw);
    const short vh = open_bitmap(m);
    if (!vh) continue;  // no drawing into memory: the marks are drawn on the screen
    for (short code = 16; code <= 24; code++) {
      if (code == 20) continue;
      neighbour_mark(vh, {static_cast<short>((code - 16) * cw), 0, CELL, CELL}, z, code, G_BLACK);
    }
    v_clsbm(vh);
    for (int k = 0; k < 9; k++) {
      MarkBox b{static_cast<short>(cw), static_cast<short>(cw), -1, -1};
      for (int y = 0; y < cw; y++)
        for (int x = 0; x < cw; x++) {
          const int px = k * cw + x;
          if (!(images.bits[y][px >> 4] & (0x8000u >> (px & 15)))) continue;
          b.x0 = std::min<short>(b.x0, static_cast<short>(x));
          b.y0 = std::min<short>(b.y0, static_cast<short>(y));
          b.x1 = std::max<short>(b.x1, static_cast<short>(x));
          b.y1 = std::max<short>(b.y1, static_cast<short>(y));
        }
      images.box[k] = b;
    }
    images.made = true;
  }
}

void pline(short n, short points[]) { lines(shell.vh, geometry.zoom, n, points); }

namespace {

// pline on workstation vh at zoom z.
void lines(short vh, int z, short n, short points[]) {
  // At double size a line is drawn in four passes, moved by a pixel right,
  // down and both.
  static const short kPass[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const int passes = z >= 2 ? 4 : 1;
  // A closed outline: its passes as one polyline. Each pass ends where it
  // began, and the steps from there to the next pass's start are two pixels
  // that both passes draw, so in the replace mode and the solid lines of a
  // drawing pass the pixels are the same.
  constexpr short kMaxClosed = 8;
  if (passes > 1 && n >= 2 && n <= kMaxClosed && points[0] == points[2 * n - 2] &&
      points[1] == points[2 * n - 1]) {
    short all[2 * 4 * kMaxClosed];
    short k = 0;
    for (const auto &d : kPass)
      for (int i = 0; i < n; i++) {
        all[k++] = static_cast<short>(points[2 * i] + d[0]);
        all[k++] = static_cast<short>(points[2 * i + 1] + d[1]);
      }
    v_pline(vh, static_cast<short>(k / 2), all);
    return;
  }
  // Otherwise a call a pass, the points moved from one pass to the next and
  // back at the end.
  auto move = [n, points](int ddx, int ddy) {
    for (int i = 0; i < n; i++) {
      points[2 * i] = static_cast<short>(points[2 * i] + ddx);
      points[2 * i + 1] = static_cast<short>(points[2 * i + 1] + ddy);
    }
  };
  for (int p = 0; p < passes; p++) {
    if (p > 0) move(kPass[p][0] - kPass[p - 1][0], kPass[p][1] - kPass[p - 1][1]);
    v_pline(vh, n, points);
  }
  move(-kPass[passes - 1][0], -kPass[passes - 1][1]);
}

}  // namespace

void apply_colours() {
  const short *u = drawing.user_col[shell.planes];
  drawing.col[0] = u[0] >= 0 ? u[0] : 1;
  drawing.col[1] = u[1] >= 0 ? u[1] : (shell.std_col.colour ? 4 : 1);
  drawing.col[2] = u[2] >= 0 ? u[2] : shell.std_col.red;
  drawing.col[3] = u[3] >= 0 ? u[3] : 0;
}

void build_grid_pat() {
  for (int i = 0; i < 16; i++) {
    unsigned word;
    if (geometry.zoom < 2)
      word = shell.std_col.colour ? (i % 2 == 0 ? 0xAAAAu : 0x5555u) : 0x8888u >> (i % 4);
    else
      word = shell.std_col.colour ? ((i & 2) == 0 ? 0xCCCCu : 0x3333u) : 0xC0C0u >> (i & 6);
    drawing.grid_pat[i] = static_cast<short>(word);
  }
}

short grid_pen() {
  const short pen = shell.std_col.colour ? 8 : 1;
  return pen == drawing.col[3] ? drawing.col[0] : pen;
}

}  // namespace revazi
