// The piece sprites on the headless machine: every picture is read back from
// the framebuffer and compared with the pattern sampled to the size that the
// pixel shape and the zoom call for.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/machine/host.h"
#include "platform/gem.h"
#include "sprites/sprites.h"

namespace {

const char *const zyrok[] = {"..###..", ".#...#.", "#######", "##.#.##", "#######",
                             "#.###.#", "#.###.#", "..###..", ".#####.", ".#####."};
const char *const human[] = {"..#..", ".###.", ".###.", "..#..", ".###.", "#####", "#####",
                             "#.#.#", ".###.", ".#.#.", ".#.#.", ".#.#.", ".#.#."};
const char *const scrap[] = {".....##.......", ".....####.....", "......####....",
                             "......#..###..", "..##.#####.##.", "..#####.##.##.",
                             "...####...###.", ".#.#.#.##.#..#", "..##.#####..##",
                             "..#######.#..#", ".########.####", ".###..####.###",
                             "...#.#...#.#.."};
struct Pattern {
  int w, h;
  const char *const *rows;
};
const Pattern patterns[3] = {{7, 10, zyrok}, {5, 13, human}, {14, 13, scrap}};

// Pixel (x, y) of pattern k sampled to w x h.
bool sample(int k, int w, int h, int x, int y) {
  const Pattern &p = patterns[k];
  return p.rows[y * p.h / h][x * p.w / w] == '#';
}

constexpr int W = 640, H = 400;

class Sprites : public ::testing::Test {
 protected:
  short vh = 0;
  const GRECT screen{0, 0, W, H};

  void SetUp() override {
    host::Config c;
    c.display = host::Display::Headless;
    c.width = W;
    c.height = H;
    c.planes = 4;
    c.virtual_clock = true;
    host::boot_with(c);
    mt_appl_init(aes_global);
    short d;
    vh = mt_graf_handle(&d, &d, &d, &d, aes_global);
    short in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, out[57] = {};
    v_opnvwk(in, &vh, out);
    ASSERT_GT(vh, 0);
    clear(0);
  }
  void TearDown() override {
    sprite_exit();
    v_clsvwk(vh);
    mt_appl_exit(aes_global);
    host::shutdown();
  }

  static uint8_t *pixels() { return host::framebuffer().pixels; }
  static int pen(int x, int y) { return pixels()[y * W + x]; }
  static void clear(uint8_t p) { std::fill(pixels(), pixels() + W * H, p); }

  void build(short pix_w, short pix_h) {
    sprite_exit();
    sprite_init(vh, pix_w, pix_h);
    sprite_cell_size(14, 14);
  }

  // The screen shows exactly pattern k at w x h with its corner at (x, y),
  // set pixels in pen, all else pen 0; the number of wrong pixels.
  static int wrong_pixels(int k, int w, int h, int x, int y, int p) {
    int wrong = 0;
    for (int sy = 0; sy < H; sy++)
      for (int sx = 0; sx < W; sx++) {
        const bool inside = sx >= x && sx < x + w && sy >= y && sy < y + h;
        const int expect = inside && sample(k, w, h, sx - x, sy - y) ? p : 0;
        if (pen(sx, sy) != expect) wrong++;
      }
    return wrong;
  }
};

struct SizeCase {
  short pix_w, pix_h, zoom, index, w, h;
};

// Square, tall (twice as high as wide) and wide pixels at both zooms.
const SizeCase size_cases[] = {
    {278, 278, 1, 0, 7, 10},   {278, 278, 1, 1, 5, 13},   {278, 278, 1, 2, 14, 13},
    {278, 278, 2, 0, 14, 20},  {278, 278, 2, 1, 10, 26},  {278, 278, 2, 2, 28, 26},
    {278, 556, 1, 0, 7, 10},   {278, 556, 1, 1, 5, 13},   {278, 556, 1, 2, 14, 13},
    {278, 556, 2, 0, 14, 10},  {278, 556, 2, 1, 10, 13},  {278, 556, 2, 2, 28, 13},
    {556, 278, 1, 0, 7, 14},   {556, 278, 1, 1, 5, 14},   {556, 278, 1, 2, 14, 14},
    {556, 278, 2, 0, 14, 28},  {556, 278, 2, 1, 10, 28},  {556, 278, 2, 2, 28, 28},
};

TEST_F(Sprites, RastersFollowThePixelShapeAtBothZooms) {
  for (const SizeCase &c : size_cases) {
    SCOPED_TRACE(testing::Message() << "pixel " << c.pix_w << "x" << c.pix_h << " zoom " << c.zoom
                                    << " sprite " << c.index);
    build(c.pix_w, c.pix_h);
    sprite_zoom(c.zoom);
    clear(0);
    const short cell = static_cast<short>(14 * c.zoom);
    sprite_draw(c.index, 100, 50, &screen, 3);
    // Centred in the cell, each half truncated.
    EXPECT_EQ(wrong_pixels(c.index, c.w, c.h, 100 + (cell - c.w) / 2, 50 + (cell - c.h) / 2, 3), 0);
  }
}

TEST_F(Sprites, BigImageKeepsThePatternsProportions) {
  struct BigCase {
    short pix_w, pix_h, max_w, max_h, w, h;
  };
  const BigCase cases[] = {
      {278, 278, 400, 64, 44, 64},  // as tall as allowed
      {278, 278, 30, 64, 30, 42},   // cut to the width, height in proportion
      {278, 556, 400, 64, 89, 64},  // tall pixels: wider in pixels
      {556, 278, 400, 64, 22, 64},
  };
  short w = -1, h = -1;
  sprite_big_size(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  for (const BigCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.max_w << "x" << c.max_h << " pixel " << c.pix_w << "x"
                                    << c.pix_h);
    sprite_init(vh, c.pix_w, c.pix_h);
    sprite_big(SPRITE_ZYROK, c.max_w, c.max_h);
    sprite_big_size(&w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    clear(0);
    sprite_draw_big(20, 30, &screen, 1);
    EXPECT_EQ(wrong_pixels(SPRITE_ZYROK, c.w, c.h, 20, 30, 1), 0);
  }
  sprite_exit();
  sprite_big_size(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(Sprites, HalfCoveredSpriteIsDrawnOnlyInsideTheClip) {
  build(278, 278);
  sprite_zoom(2);
  // Scrap at zoom 2: 28 x 26 in a 28 x 28 cell, so its corner is (200, 101).
  const GRECT right_half{214, 0, 100, H};
  sprite_draw(SPRITE_RUBBLE, 200, 100, &right_half, 1);
  int drawn = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const bool in_image = x >= 200 && x < 228 && y >= 101 && y < 127;
      const bool expect = in_image && x >= 214 && sample(2, 28, 26, x - 200, y - 101);
      ASSERT_EQ(pen(x, y), expect ? 1 : 0) << x << "," << y;
      drawn += expect;
    }
  EXPECT_GT(drawn, 0);

  clear(0);
  const GRECT top_left{190, 90, 15, 20};  // cuts the image at x 205 and y 110
  sprite_draw(SPRITE_RUBBLE, 200, 100, &top_left, 1);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      const bool expect = x >= 200 && x < 205 && y >= 101 && y < 110 &&
                          sample(2, 28, 26, x - 200, y - 101);
      ASSERT_EQ(pen(x, y), expect ? 1 : 0) << x << "," << y;
    }

  clear(0);
  const GRECT elsewhere{0, 0, 200, 100};  // touches the cell's corner only
  sprite_draw(SPRITE_RUBBLE, 200, 100, &elsewhere, 1);
  sprite_draw(SPRITE_RUBBLE, 630, 390, &screen, 1);  // runs off the screen
  for (int y = 0; y < 390; y++)
    for (int x = 0; x < W; x++) ASSERT_EQ(pen(x, y), 0) << x << "," << y;
}

// One call draws a piece in each listed cell, each copy cut to the clip as
// a single piece's is; cells outside the clip or the screen draw nothing.
TEST_F(Sprites, DrawCellsDrawsThePieceInEveryCellWithinTheClip) {
  build(278, 278);
  sprite_zoom(2);
  // Zyrok at zoom 2: 14 x 20 in a 28 x 28 cell, its corner 7, 4 into it.
  const short xy[] = {20, 30, 48, 30, 200, 100, 214, 300, 630, 390, -20, 30};
  const GRECT clip{30, 20, 300, 300};  // cuts the first cell, holds the second and the third
  for (int n : {0, 1, 6}) {
    SCOPED_TRACE(testing::Message() << n << " cells");
    clear(0);
    sprite_draw_cells(SPRITE_ZYROK, xy, n, &clip, 5);
    int drawn = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        bool expect = false;
        for (int i = 0; i < n; i++) {
          const int x0 = xy[2 * i] + 7, y0 = xy[2 * i + 1] + 4;
          expect = expect || (x >= x0 && x < x0 + 14 && y >= y0 && y < y0 + 20 && sample(0, 14, 20, x - x0, y - y0));
        }
        expect = expect && x >= clip.g_x && x < clip.g_x + clip.g_w && y >= clip.g_y && y < clip.g_y + clip.g_h;
        ASSERT_EQ(pen(x, y), expect ? 5 : 0) << x << "," << y;
        drawn += expect;
      }
    EXPECT_EQ(drawn > 0, n > 0);
  }
  // A piece that does not exist draws nothing.
  clear(0);
  sprite_draw_cells(3, xy, 1, &screen, 5);
  sprite_draw_cells(-1, xy, 1, &screen, 5);
  EXPECT_EQ(wrong_pixels(SPRITE_ZYROK, 0, 0, 0, 0, 5), 0);
}

// A piece stamped into a raster adds exactly its sampled bits, centred in
// the cell, to what the raster held: at every place within a word, and cut
// by each of the raster's four edges.
TEST_F(Sprites, StampAddsThePieceToARaster) {
  build(278, 278);
  sprite_zoom(2);
  constexpr int kWords = 4, kRows = 30;  // a raster of 64 x 30
  struct Place {
    short x, y;
  };
  std::vector<Place> places;
  for (short x = 0; x < 16; x++) places.push_back({x, 1});
  for (Place p : {Place{36, 1}, Place{-20, 0}, Place{50, 0}, Place{10, -15}, Place{10, 20}}) places.push_back(p);
  for (int k = 0; k < 3; k++)
    for (Place p : places) {
      SCOPED_TRACE(testing::Message() << "piece " << k << " at " << p.x << "," << p.y);
      uint16_t raster[kRows][kWords];
      for (int r = 0; r < kRows; r++)
        for (int i = 0; i < kWords; i++) raster[r][i] = static_cast<uint16_t>(r % 3 == 0 ? 0x8001 : 0);
      sprite_stamp(static_cast<short>(k), p.x, p.y, raster[0], kWords, kRows);
      // At zoom 2 the cell is 28 x 28; the pieces are 14 x 20, 10 x 26 and
      // 28 x 26, centred in it.
      const int w = k == 0 ? 14 : k == 1 ? 10 : 28, h = k == 0 ? 20 : 26;
      const int x0 = p.x + (28 - w) / 2, y0 = p.y + (28 - h) / 2;
      for (int y = 0; y < kRows; y++)
        for (int x = 0; x < 16 * kWords; x++) {
          const bool was = y % 3 == 0 && (x % 16 == 0 || x % 16 == 15);
          const bool piece = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h && sample(k, w, h, x - x0, y - y0);
          ASSERT_EQ(static_cast<bool>(raster[y][x / 16] & (0x8000u >> (x % 16))), was || piece) << x << "," << y;
        }
    }
}

TEST_F(Sprites, XorTwiceRestoresTheScreen) {
  build(278, 278);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) pixels()[y * W + x] = static_cast<uint8_t>((x * 7 + y * 3) % 16);
  const std::vector<uint8_t> before(pixels(), pixels() + W * H);
  for (short zoom : {1, 2}) {
    sprite_zoom(zoom);
    for (short k = 0; k < 3; k++) {
      sprite_xor(k, static_cast<short>(40 + 30 * k), 60, &screen);
      const std::vector<uint8_t> once(pixels(), pixels() + W * H);
      EXPECT_NE(once, before) << "sprite " << k;
      sprite_xor(k, static_cast<short>(40 + 30 * k), 60, &screen);
      EXPECT_EQ(std::vector<uint8_t>(pixels(), pixels() + W * H), before) << "sprite " << k;
    }
  }
  // XOR in colour 1 turns white into black, as the normal black piece looks.
  clear(0);
  sprite_zoom(1);
  sprite_xor(SPRITE_ZYROK, 100, 50, &screen);
  EXPECT_EQ(wrong_pixels(SPRITE_ZYROK, 7, 10, 103, 52, 1), 0);
}

TEST_F(Sprites, CellSizeRebuildsOnlyWhenNeeded) {
  build(278, 278);
  // Same size again: kept, even though the pixel shape has changed.
  sprite_init(vh, 556, 278);
  sprite_cell_size(14, 14);
  sprite_draw(SPRITE_ZYROK, 100, 50, &screen, 1);
  EXPECT_EQ(wrong_pixels(SPRITE_ZYROK, 7, 10, 103, 52, 1), 0);
  // After sprite_exit nothing is drawn, and the same size builds anew.
  sprite_exit();
  clear(0);
  sprite_draw(SPRITE_ZYROK, 100, 50, &screen, 1);
  EXPECT_EQ(wrong_pixels(SPRITE_ZYROK, 0, 0, 0, 0, 1), 0);
  sprite_cell_size(14, 14);
  sprite_draw(SPRITE_ZYROK, 100, 50, &screen, 1);
  EXPECT_EQ(wrong_pixels(SPRITE_ZYROK, 7, 14, 103, 50, 1), 0);
}

TEST_F(Sprites, Screenshot) {
  build(278, 278);
  for (short zoom : {1, 2}) {
    sprite_zoom(zoom);
    for (short k = 0; k < 3; k++)
      sprite_draw(k, static_cast<short>(20 + 40 * k), static_cast<short>(20 + 40 * (zoom - 1)),
                  &screen, static_cast<short>(k + 1));
  }
  sprite_big(SPRITE_ZYROK, 200, 64);
  sprite_draw_big(160, 20, &screen, 1);
  std::filesystem::create_directories(SPRITES_SHOT_DIR);
  EXPECT_TRUE(host::screenshot(std::string(SPRITES_SHOT_DIR) + "sprites.png"));
}

}  // namespace
