// The VDI primitives, pixel by pixel, on small headless screens of 1, 2, 4
// and 8 planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/machine/lower.h"
#include "platform/gem.h"
#include "platform/gemx.h"
#include "headless_screen.h"

namespace {

constexpr int W = 64, H = 48;

class Vdi : public HeadlessScreen<W, H> {
 protected:
  static int pix(int x, int y) { return host::framebuffer().pixels[y * W + x]; }
  // The screen as rows of characters: '.' pen 0, '#' pen 1, other pens as digits/letters.
  static std::string rows(int x0, int y0, int w, int h) {
    std::string s;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        int p = pix(x, y);
        s += p == 0 ? '.' : p == 1 ? '#' : static_cast<char>(p < 10 ? '0' + p : 'a' + p - 10);
      }
      s += '\n';
    }
    return s;
  }
  static int count(int pen) {
    int n = 0;
    for (int i = 0; i < W * H; ++i) n += host::framebuffer().pixels[i] == pen;
    return n;
  }
  int colour() const { return pens > 2 ? 2 : 1; }  // a pen that is neither white nor black where there is one
};

TEST_P(Vdi, WorkstationReportsTheScreen) {
  EXPECT_EQ(out[0], W - 1);
  EXPECT_EQ(out[1], H - 1);
  EXPECT_EQ(out[3], 278);
  EXPECT_EQ(out[4], 278);
  EXPECT_EQ(out[13], pens);
  EXPECT_EQ(out[39], pens);
  short ext[57];
  vq_extnd(vh, 1, ext);
  EXPECT_EQ(ext[4], GetParam());
  short rgb[3];
  EXPECT_EQ(vq_color(vh, 0, 1, rgb), 0);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 3000);
  EXPECT_EQ(vq_color(vh, 1, 1, rgb), 1);
  EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
  EXPECT_EQ(vq_color(vh, static_cast<short>(pens - 1), 1, rgb), pens - 1);
  EXPECT_LT(vq_color(vh, static_cast<short>(pens), 1, rgb), 0);
  EXPECT_LT(vq_color(vh, -1, 1, rgb), 0);
  if (pens >= 16) {
    EXPECT_EQ(vq_color(vh, G_RED, 1, rgb), G_RED);
    EXPECT_EQ(rgb[0], 1000);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0);
  }
}

TEST_P(Vdi, XorTurnsWhiteIntoBlackAndEveryPenBack) {
  EXPECT_EQ(host::pen_inverse(0), 1);
  EXPECT_EQ(host::pen_inverse(1), 0);
  for (int p = 0; p < pens; ++p) {
    EXPECT_EQ(host::pen_inverse(host::pen_inverse(p)), p);
    EXPECT_EQ(host::pen_to_value(static_cast<uint8_t>(p)) ^ host::pen_to_value(host::pen_inverse(p)),
              pens - 1);
  }
  solid(1, 0, 0, 9, 9, MD_XOR);
  EXPECT_EQ(count(1), 100);
  solid(1, 5, 0, 14, 9, MD_XOR);
  EXPECT_EQ(rows(0, 0, 16, 1), "#####.....#####.\n");
}

TEST_P(Vdi, RectangleFillStaysInsideTheClip) {
  solid(1, 3, 2, 6, 4);
  EXPECT_EQ(rows(0, 0, 8, 6),
            "........\n"
            "........\n"
            "...####.\n"
            "...####.\n"
            "...####.\n"
            "........\n");
  EXPECT_EQ(count(1), 12);
  // Corners in any order, clipped to a rectangle and to the screen.
  solid(0, 0, 0, W - 1, H - 1);
  short clip[4] = {20, 30, 10, 12};
  vs_clip(vh, 1, clip);
  solid(colour(), 30000, 30000, -30000, -30000);
  EXPECT_EQ(count(colour()), 11 * 19);
  EXPECT_EQ(pix(10, 12), colour());
  EXPECT_EQ(pix(20, 30), colour());
  EXPECT_EQ(pix(9, 12), 0);
  EXPECT_EQ(pix(21, 30), 0);
  EXPECT_EQ(pix(10, 11), 0);
  EXPECT_EQ(pix(10, 31), 0);
  vs_clip(vh, 0, nullptr);
  solid(1, -5, -5, W + 5, H + 5);
  EXPECT_EQ(count(1), W * H);
  // A clip rectangle off the screen draws nothing.
  short away[4] = {200, 200, 300, 300};
  vs_clip(vh, 1, away);
  solid(0, 0, 0, W - 1, H - 1);
  EXPECT_EQ(count(1), W * H);
}

// Pattern 4 (the 50 % grey) over a background of pen c in each writing mode.
TEST_P(Vdi, PatternFillInEveryWritingMode) {
  struct Case {
    int mode;
    const char *row0, *row1;  // '.': white, '#': black, 'c': the background pen kept
  } cases[] = {
      {MD_REPLACE, "#.#.#.#.", ".#.#.#.#"},
      {MD_TRANS, "#c#c#c#c", "c#c#c#c#"},
      {MD_XOR, "icicicic", "cicicici"},
      {MD_ERASE, "c#c#c#c#", "#c#c#c#c"},
  };
  const int c = colour();
  for (const Case &k : cases) {
    solid(c, 0, 0, 15, 3);
    vswr_mode(vh, static_cast<short>(k.mode));
    vsf_interior(vh, FIS_PATTERN);
    vsf_style(vh, 4);
    vsf_color(vh, G_BLACK);
    short p[4] = {0, 0, 7, 1};
    vr_recfl(vh, p);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 8; ++x) {
        char e = (y ? k.row1 : k.row0)[x];
        int want = e == '.' ? 0 : e == '#' ? 1 : e == 'c' ? c : host::pen_inverse(c);
        EXPECT_EQ(pix(x, y), want) << "mode " << k.mode << " at " << x << "," << y;
      }
    EXPECT_EQ(pix(8, 0), c) << "mode " << k.mode;
  }
}

TEST_P(Vdi, HollowAndUserPatternFills) {
  solid(1, 0, 0, W - 1, H - 1);
  vswr_mode(vh, MD_REPLACE);
  vsf_interior(vh, FIS_HOLLOW);
  short p[4] = {0, 0, 3, 3};
  vr_recfl(vh, p);
  EXPECT_EQ(rows(0, 0, 5, 1), "....#\n");
  // The board's grid pattern: one pixel in four, moving right by one a row,
  // aligned to the screen and put down transparently.
  short pat[16];
  for (int i = 0; i < 16; ++i) pat[i] = static_cast<short>(0x8888 >> (i % 4));
  vsf_udpat(vh, pat, 1);
  solid(0, 0, 0, W - 1, H - 1);
  vswr_mode(vh, MD_TRANS);
  vsf_interior(vh, FIS_USER);
  vsf_color(vh, static_cast<short>(colour()));
  short q[4] = {2, 1, 9, 4};
  vr_recfl(vh, q);
  const char c = static_cast<char>(colour() == 1 ? '#' : '0' + colour());
  std::string want;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 11; ++x)
      want += x >= 2 && x <= 9 && y >= 1 && y <= 4 && (x % 4) == (y % 4) ? c : '.';
    want += '\n';
  }
  EXPECT_EQ(rows(0, 0, 11, 6), want);
}

TEST_P(Vdi, HatchesAndAllStylesStayInTheirBox) {
  for (int interior : {FIS_PATTERN, FIS_HATCH}) {
    for (int style = 1; style <= (interior == FIS_HATCH ? 12 : 24); ++style) {
      solid(0, 0, 0, W - 1, H - 1);
      vswr_mode(vh, MD_TRANS);
      vsf_interior(vh, static_cast<short>(interior));
      EXPECT_EQ(vsf_style(vh, static_cast<short>(style)), style);
      vsf_color(vh, 1);
      short p[4] = {16, 16, 47, 31};
      vr_recfl(vh, p);
      int inside = count(1);
      EXPECT_GT(inside, 0) << interior << "/" << style;
      solid(0, 16, 16, 47, 31);
      EXPECT_EQ(count(1), 0) << interior << "/" << style << " drew outside";
    }
  }
  vsf_interior(vh, FIS_HATCH);
  EXPECT_EQ(vsf_style(vh, 13), 1);
}

TEST_P(Vdi, BarPerimeterInXorTouchesEachPixelOnce) {
  solid(1, 0, 0, W - 1, H - 1);
  vswr_mode(vh, MD_XOR);
  vsf_interior(vh, FIS_HOLLOW);
  vsf_perimeter(vh, 1);
  vsf_color(vh, 1);
  short p[4] = {1, 1, 5, 4};
  v_bar(vh, p);
  EXPECT_EQ(rows(0, 0, 7, 6),
            "#######\n"
            "#.....#\n"
            "#.###.#\n"
            "#.###.#\n"
            "#.....#\n"
            "#######\n");
  vsf_perimeter(vh, 0);
  v_bar(vh, p);
  EXPECT_EQ(rows(0, 1, 7, 1), "#.....#\n");
}

TEST_P(Vdi, LinesAndLineTypes) {
  vswr_mode(vh, MD_REPLACE);
  vsl_color(vh, 1);
  vsl_type(vh, SOLID);
  EXPECT_EQ(vsl_width(vh, 3), 1);
  short diag[4] = {0, 0, 4, 2};
  v_pline(vh, 2, diag);
  short vert[4] = {6, 3, 6, 0};
  v_pline(vh, 2, vert);
  EXPECT_EQ(rows(0, 0, 8, 4),
            "##....#.\n"
            "..##..#.\n"
            "....#.#.\n"
            "......#.\n");
  // DASH (0xFF00) in replace mode: 8 on, 8 off in pen 0, then on again.
  solid(colour(), 0, 10, W - 1, 10);
  vsl_type(vh, DASH);
  short dash[4] = {0, 10, 19, 10};
  v_pline(vh, 2, dash);
  EXPECT_EQ(rows(0, 10, 21, 1).substr(0, 20), "########........####");
  EXPECT_EQ(pix(20, 10), colour());
  // XOR: the joint of two segments is inverted once.
  vsl_type(vh, SOLID);
  vswr_mode(vh, MD_XOR);
  short ell[6] = {0, 20, 3, 20, 3, 23};
  v_pline(vh, 3, ell);
  EXPECT_EQ(rows(0, 20, 5, 4),
            "####.\n"
            "...#.\n"
            "...#.\n"
            "...#.\n");
  // Endpoints far off the screen cost nothing and draw only what shows.
  vswr_mode(vh, MD_REPLACE);
  short wild[4] = {-32000, 30, 32000, 30};
  v_pline(vh, 2, wild);
  for (int x = 0; x < W; ++x) EXPECT_EQ(pix(x, 30), 1);
}

// A slanted line's points by the stepping rule: an error term that starts
// at half the major distance and moves one step along each axis when it
// passes the other's distance. Every slope and direction from the middle,
// whole and cut by a clip rectangle, in the modes that store the pen and
// with a line style: each draws the rule's points inside the clip and no
// others.
TEST_P(Vdi, SlantedLinesFollowTheSteppingRule) {
  auto rule = [](int x0, int y0, int x1, int y1) {
    std::vector<std::pair<int, int>> points;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = (dx > dy ? dx : -dy) / 2, x = x0, y = y0;
    for (int i = 0; i <= std::max(dx, dy); ++i) {
      points.push_back({x, y});
      const int e = err;
      if (e > -dx) err -= dy, x += sx;
      if (e < dy) err += dx, y += sy;
    }
    return points;
  };
  short whole[4] = {0, 0, W - 1, H - 1}, cut[4] = {20, 9, 41, 30};
  const int pen = colour();
  for (short *clip : {whole, cut})
    for (int mode : {MD_REPLACE, MD_TRANS})
      for (int ex = 1; ex < W - 1; ex += 3)
        for (int ey = 1; ey < H - 1; ey += 3) {
          const int cx = W / 2, cy = H / 2;
          if (ex == cx || ey == cy) continue;  // level and upright lines have their own test
          solid(0, 0, 0, W - 1, H - 1);
          vs_clip(vh, 1, clip);
          vswr_mode(vh, static_cast<short>(mode));
          vsl_type(vh, SOLID);
          vsl_color(vh, static_cast<short>(pen));
          short line[4] = {static_cast<short>(cx), static_cast<short>(cy), static_cast<short>(ex),
                           static_cast<short>(ey)};
          v_pline(vh, 2, line);
          vs_clip(vh, 0, nullptr);
          std::vector<int> want(W * H, 0);
          for (auto [x, y] : rule(cx, cy, ex, ey))
            if (x >= clip[0] && x <= clip[2] && y >= clip[1] && y <= clip[3]) want[y * W + x] = pen;
          for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
              ASSERT_EQ(pix(x, y), want[y * W + x])
                  << "to " << ex << "," << ey << " at " << x << "," << y << ", mode " << mode
                  << (clip == cut ? ", cut" : "");
        }
}

TEST_P(Vdi, PolygonFillRuleAndPerimeter) {
  vswr_mode(vh, MD_REPLACE);
  vsf_interior(vh, FIS_SOLID);
  vsf_color(vh, 1);
  vsf_perimeter(vh, 0);
  // An up-pointing arrow head: rows from the tip to just above the base.
  short tri[6] = {6, 2, 8, 5, 4, 5};
  v_fillarea(vh, 3, tri);
  EXPECT_EQ(rows(3, 1, 7, 6),
            ".......\n"
            "...#...\n"
            "..###..\n"
            "..###..\n"
            ".......\n"
            ".......\n");
  // With the perimeter the outline closes the shape, base row included.
  vsf_perimeter(vh, 1);
  v_fillarea(vh, 3, tri);
  EXPECT_EQ(rows(3, 1, 7, 6),
            ".......\n"
            "...#...\n"
            "..###..\n"
            "..###..\n"
            ".#####.\n"
            ".......\n");
  // Even-odd: a figure that crosses itself stays empty between its crossing edges.
  solid(0, 0, 0, W - 1, H - 1);
  vsf_color(vh, 1);
  vsf_perimeter(vh, 0);
  short bow[8] = {20, 10, 30, 20, 30, 10, 20, 20};
  v_fillarea(vh, 4, bow);
  EXPECT_EQ(pix(25, 11), 0);  // between the two crossing edges at the top
  EXPECT_EQ(pix(21, 14), 1);
  EXPECT_EQ(pix(29, 14), 1);
  // Clipped: nothing outside the clip.
  solid(0, 0, 0, W - 1, H - 1);
  vsf_color(vh, 1);
  short clip[4] = {0, 0, 9, 9};
  vs_clip(vh, 1, clip);
  short big[8] = {-100, -100, 100, -100, 100, 100, -100, 100};
  v_fillarea(vh, 4, big);
  EXPECT_EQ(count(1), 100);
}

// Polygons of every slope, partly outside the clip and the screen: each row
// is filled between its pairs of edge crossings, an edge's crossing at row y
// being x1 + floor((2 (y - y1) (x2 - x1) + (y2 - y1)) / (2 (y2 - y1))).
TEST_P(Vdi, PolygonRowsFollowTheCrossingRule) {
  vswr_mode(vh, MD_REPLACE);
  vsf_interior(vh, FIS_SOLID);
  vsf_perimeter(vh, 0);
  unsigned seed = 12345;
  auto next = [&seed](int lo, int hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + static_cast<int>((seed >> 8) % static_cast<unsigned>(hi - lo + 1));
  };
  auto floor_div = [](long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
  for (int shape = 0; shape < 300; ++shape) {
    const int count = next(3, 5);
    short pxy[10];
    for (int i = 0; i < 2 * count; i += 2) {
      pxy[i] = static_cast<short>(next(-30, W + 30));
      pxy[i + 1] = static_cast<short>(next(-30, H + 30));
    }
    short clip[4] = {static_cast<short>(next(0, 20)), static_cast<short>(next(0, 15)),
                           static_cast<short>(next(30, W - 1)), static_cast<short>(next(25, H - 1))};
    solid(0, 0, 0, W - 1, H - 1);
    vsf_color(vh, 1);
    vs_clip(vh, 1, clip);
    v_fillarea(vh, static_cast<short>(count), pxy);
    vs_clip(vh, 0, nullptr);
    for (int y = 0; y < H; ++y) {
      std::vector<int> xs;
      for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        int x1 = pxy[2 * i], y1 = pxy[2 * i + 1], x2 = pxy[2 * j], y2 = pxy[2 * j + 1];
        if (y1 == y2) continue;
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        if (y < y1 || y >= y2) continue;
        xs.push_back(x1 + static_cast<int>(floor_div(2LL * (y - y1) * (x2 - x1) + (y2 - y1), 2LL * (y2 - y1))));
      }
      std::sort(xs.begin(), xs.end());
      for (int x = 0; x < W; ++x) {
        bool in = false;
        for (size_t k = 0; k + 1 < xs.size(); k += 2) in = in || (x >= xs[k] && x <= xs[k + 1]);
        in = in && x >= clip[0] && x <= clip[2] && y >= clip[1] && y <= clip[3];
        ASSERT_EQ(pix(x, y), in ? 1 : 0) << "shape " << shape << " at " << x << "," << y;
      }
    }
  }
}

TEST_P(Vdi, RasterCopyExpandsOnePlaneInEveryMode) {
  // 3 x 2 source: row 0 "#.#", row 1 ".#."
  uint16_t data[2] = {0xA000, 0x4000};
  MFDB src{data, 16, 2, 1, 0, 1, 0, 0, 0};
  MFDB screen{};
  const int c = colour(), bg = pens > 4 ? 4 : 0, base = pens >= 4 ? 3 : 0;
  short colours[2] = {static_cast<short>(c), static_cast<short>(bg)};
  struct Case {
    int mode;
    const char *row0, *row1;  // F foreground, B background colour, k kept, i inverted
  } cases[] = {
      {MD_REPLACE, "FBF", "BFB"},
      {MD_TRANS, "FkF", "kFk"},
      {MD_XOR, "iki", "kik"},
      {MD_ERASE, "kFk", "FkF"},
  };
  for (const Case &k : cases) {
    solid(base, 0, 0, W - 1, H - 1);
    short pxy[8] = {0, 0, 2, 1, 5, 7, 7, 8};
    vrt_cpyfm(vh, static_cast<short>(k.mode), pxy, &src, &screen, colours);
    int changed = 0;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        char e = (y ? k.row1 : k.row0)[x];
        int want = e == 'F' ? c : e == 'B' ? bg : e == 'k' ? base : host::pen_inverse(base);
        changed += want != base;
        EXPECT_EQ(pix(5 + x, 7 + y), want) << "mode " << k.mode << " at " << x << "," << y;
      }
    EXPECT_EQ(count(base), W * H - changed) << "mode " << k.mode;
  }
  // XOR twice restores the screen.
  solid(base, 0, 0, W - 1, H - 1);
  short pxy[8] = {0, 0, 2, 1, 5, 7, 7, 8};
  vrt_cpyfm(vh, MD_XOR, pxy, &src, &screen, colours);
  vrt_cpyfm(vh, MD_XOR, pxy, &src, &screen, colours);
  EXPECT_EQ(count(base), W * H);
}

// Long rows cross the 64-pixel steps of the copy; XOR inverts every pen.
TEST_P(Vdi, RasterCopyOfWideRowsOverEveryPen) {
  uint16_t data[4 * 2];
  for (int i = 0; i < 8; ++i) data[i] = static_cast<uint16_t>(0xB38F + i * 0x1111);
  MFDB src{data, 64, 2, 4, 0, 1, 0, 0, 0};
  MFDB screen{};
  short colours[2] = {static_cast<short>(colour()), 0};
  for (int x = 0; x < W; ++x) solid(x % pens, x, 0, x, 1);
  std::vector<uint8_t> before(host::framebuffer().pixels, host::framebuffer().pixels + 2 * W);
  short pxy[8] = {3, 0, 63, 1, 1, 0, 61, 1};  // 61 pixels from source x 3
  vrt_cpyfm(vh, MD_XOR, pxy, &src, &screen, colours);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < W; ++x) {
      int sx = x - 1 + 3;
      bool bit = x >= 1 && x <= 61 && (data[y * 4 + sx / 16] >> (15 - sx % 16) & 1);
      int was = before[y * W + x];
      EXPECT_EQ(pix(x, y), bit ? host::pen_inverse(was) : was) << x << "," << y;
    }
  // Transparent: the set bits in the colour, every other pixel kept.
  const std::vector<uint8_t> xored(host::framebuffer().pixels,
                                   host::framebuffer().pixels + 2 * W);
  vrt_cpyfm(vh, MD_TRANS, pxy, &src, &screen, colours);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < W; ++x) {
      int sx = x - 1 + 3;
      bool bit = x >= 1 && x <= 61 && (data[y * 4 + sx / 16] >> (15 - sx % 16) & 1);
      EXPECT_EQ(pix(x, y), bit ? colour() : xored[y * W + x]) << x << "," << y;
    }
}

TEST_P(Vdi, RasterCopyIsCutToClipAndSource) {
  // A 20 x 3 raster of set bits copied half across the clip edge: the source
  // is shifted by what the destination loses.
  uint16_t data[6] = {0xFFFF, 0xF000, 0xFFFF, 0xF000, 0x8000, 0x0000};
  MFDB src{data, 32, 3, 2, 0, 1, 0, 0, 0};
  MFDB screen{};
  short colours[2] = {1, 0};
  short clip[4] = {10, 0, 63, 47};
  vs_clip(vh, 1, clip);
  short pxy[8] = {0, 0, 19, 2, 5, 0, 24, 2};
  vrt_cpyfm(vh, MD_TRANS, pxy, &src, &screen, colours);
  EXPECT_EQ(rows(0, 0, 26, 3),
            "..........###############.\n"
            "..........###############.\n"
            "..........................\n");
  // A source rectangle reaching past the raster copies only the raster
  // (the source's width is its words: 32 pixels).
  vs_clip(vh, 0, nullptr);
  solid(0, 0, 0, W - 1, H - 1);
  short past[8] = {0, 2, 40, 10, 0, 20, 40, 28};
  vrt_cpyfm(vh, MD_REPLACE, past, &src, &screen, colours);
  EXPECT_EQ(pix(0, 20), 1);
  EXPECT_EQ(count(1), 1);
  // Bad rasters are refused.
  MFDB none{nullptr, 16, 2, 1, 0, 1, 0, 0, 0};
  MFDB two{data, 16, 2, 1, 0, 2, 0, 0, 0};
  MFDB zero{data, 16, 2, 0, 0, 1, 0, 0, 0};
  for (MFDB *m : {&none, &two, &zero}) {
    vrt_cpyfm(vh, MD_REPLACE, pxy, m, &screen, colours);
    EXPECT_EQ(count(1), 1);
  }
}

// Copies that lie wholly inside the source and the clip, that touch an edge
// of either, and that reach a pixel past it, each compared pixel by pixel
// with the copy cut by hand: a destination pixel shows the source pixel at
// the same offset from the corners pxy names, where both lie inside.
TEST_P(Vdi, RasterCopyAtEachEdgeOfTheSourceAndTheClip) {
  // 30 x 6 pixels of set bits in rows of two words: the two columns past its
  // width are set too, so a copy reaching them shows.
  uint16_t data[12];
  std::fill(std::begin(data), std::end(data), 0xFFFF);
  MFDB src{data, 30, 6, 2, 0, 1, 0, 0, 0};
  MFDB screen{};
  short clip[4] = {20, 10, 59, 29};
  vs_clip(vh, 1, clip);
  short colours[2] = {1, 0};
  struct Case {
    const char *what;
    short sx0, sy0, sx1, sy1, dx, dy;
  } cases[] = {
      {"inside both", 2, 1, 27, 4, 25, 12},
      {"the source's last column and row", 4, 0, 29, 5, 21, 11},
      {"a column past the source", 5, 0, 30, 5, 21, 11},
      {"a row past the source", 0, 1, 9, 6, 30, 15},
      {"a column before the source", -1, 0, 9, 3, 30, 15},
      {"a row above the source", 0, -1, 9, 3, 30, 15},
      {"the clip's left and top edges", 0, 0, 9, 3, 20, 10},
      {"a column left of the clip", 0, 0, 9, 3, 19, 12},
      {"a row above the clip", 0, 0, 9, 3, 25, 9},
      {"the clip's right and bottom edges", 0, 0, 9, 3, 50, 26},
      {"a column right of the clip", 0, 0, 9, 3, 51, 20},
      {"a row below the clip", 0, 0, 9, 3, 30, 27},
      {"a short piece past the clip's right edge", 0, 0, 13, 5, 47, 14},
  };
  for (const Case &k : cases) {
    solid(0, 0, 0, W - 1, H - 1);
    short pxy[8] = {k.sx0, k.sy0, k.sx1, k.sy1, k.dx, k.dy,
                          static_cast<short>(k.dx + k.sx1 - k.sx0), static_cast<short>(k.dy + k.sy1 - k.sy0)};
    vrt_cpyfm(vh, MD_TRANS, pxy, &src, &screen, colours);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int sx = k.sx0 + x - k.dx, sy = k.sy0 + y - k.dy;
        const bool copied = x >= clip[0] && x <= clip[2] && y >= clip[1] && y <= clip[3] && sx >= k.sx0 &&
                            sx <= k.sx1 && sy >= k.sy0 && sy <= k.sy1 && sx >= 0 && sx < 30 && sy >= 0 && sy < 6;
        ASSERT_EQ(pix(x, y), copied ? 1 : 0) << k.what << " at " << x << "," << y;
      }
  }
}

TEST_P(Vdi, ScreenToMemoryAndBackInBothForms) {
  const int planes = GetParam();
  for (short stand : {0, 1}) {
    for (int i = 0; i < 40; ++i) solid(i % pens, i, 0, i, 9);
    std::vector<uint16_t> buf(static_cast<size_t>(3) * 10 * planes, 0xDEAD);
    MFDB mem{buf.data(), 48, 10, 3, stand, static_cast<short>(planes), 0, 0, 0};
    MFDB screen{};
    short save[8] = {0, 0, 39, 9, 0, 0, 39, 9};
    vro_cpyfm(vh, S_ONLY, save, &screen, &mem);
    // The memory form holds pixel values: check pixel 2 of row 0, plane by plane.
    uint8_t v = host::pen_to_value(2 % pens);
    for (int p = 0; p < planes; ++p) {
      size_t word = stand ? static_cast<size_t>(p) * 3 * 10 : static_cast<size_t>(p);
      EXPECT_EQ(buf[word] >> 13 & 1, v >> p & 1) << "plane " << p << " form " << stand;
    }
    solid(0, 0, 0, W - 1, H - 1);
    short put[8] = {0, 0, 39, 9, 10, 20, 49, 29};
    vro_cpyfm(vh, S_ONLY, put, &mem, &screen);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(pix(10 + i, 25), i % pens) << i << " form " << stand;
  }
  // A memory form of another depth is refused.
  std::vector<uint16_t> other(static_cast<size_t>(3) * 10 * 8, 0);
  MFDB wrong{other.data(), 48, 10, 3, 0, static_cast<short>(planes == 8 ? 4 : 8), 0, 0, 0};
  MFDB screen{};
  short save[8] = {0, 0, 39, 9, 0, 0, 39, 9};
  vro_cpyfm(vh, S_ONLY, save, &screen, &wrong);
  for (uint16_t w : other) EXPECT_EQ(w, 0);
}

TEST_P(Vdi, LogicOperationsOnPixelValues) {
  const int c = colour();
  const uint8_t cv = host::pen_to_value(c), all = static_cast<uint8_t>(pens - 1);
  struct Case {
    int op;
    uint8_t (*f)(uint8_t s, uint8_t d);
  } cases[] = {
      {ALL_WHITE, [](uint8_t, uint8_t) -> uint8_t { return 0; }},
      {S_AND_D, [](uint8_t s, uint8_t d) -> uint8_t { return s & d; }},
      {S_ONLY, [](uint8_t s, uint8_t) -> uint8_t { return s; }},
      {S_XOR_D, [](uint8_t s, uint8_t d) -> uint8_t { return s ^ d; }},
      {S_OR_D, [](uint8_t s, uint8_t d) -> uint8_t { return s | d; }},
      {D_INVERT, [](uint8_t, uint8_t d) -> uint8_t { return static_cast<uint8_t>(~d); }},
      {NOT_S, [](uint8_t s, uint8_t) -> uint8_t { return static_cast<uint8_t>(~s); }},
      {ALL_BLACK, [](uint8_t, uint8_t) -> uint8_t { return 0xFF; }},
  };
  MFDB screen{};
  for (const Case &k : cases) {
    solid(c, 0, 0, 3, 0);
    solid(1, 0, 1, 3, 1);
    solid(0, 0, 2, 3, 2);
    // source: row 0 (pen c) onto rows 1 (black) and 2 (white)
    short a[8] = {0, 0, 3, 0, 0, 1, 3, 1};
    vro_cpyfm(vh, static_cast<short>(k.op), a, &screen, &screen);
    short b[8] = {0, 0, 3, 0, 0, 2, 3, 2};
    vro_cpyfm(vh, static_cast<short>(k.op), b, &screen, &screen);
    EXPECT_EQ(pix(2, 1), host::value_to_pen(k.f(cv, all) & all)) << "op " << k.op;
    EXPECT_EQ(pix(2, 2), host::value_to_pen(k.f(cv, 0) & all)) << "op " << k.op;
  }
  // Overlapping copy within the screen moves the picture intact.
  solid(0, 0, 0, W - 1, H - 1);
  for (int i = 0; i < 10; ++i) solid(i % pens, i, 0, i, 0);
  short shift[8] = {0, 0, 9, 0, 3, 0, 12, 0};
  vro_cpyfm(vh, S_ONLY, shift, &screen, &screen);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(pix(3 + i, 0), i % pens) << i;
}

TEST_P(Vdi, TextUsesTheSystemFont) {
  EXPECT_EQ(host::font_height(), 8);  // a screen below 400 lines
  vst_color(vh, 1);
  short h, v;
  vst_alignment(vh, 0, 5, &h, &v);  // top
  EXPECT_EQ(v, 5);
  solid(colour(), 0, 0, W - 1, H - 1);
  vswr_mode(vh, MD_REPLACE);
  v_gtext(vh, 3, 2, "AB");
  for (int ch = 0; ch < 2; ++ch) {
    const uint8_t *g = host::font_glyph(static_cast<unsigned char>('A' + ch));
    for (int r = 0; r < 8; ++r)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(pix(3 + ch * 8 + x, 2 + r), g[r] >> (7 - x) & 1 ? 1 : 0) << ch << " " << r << " " << x;
  }
  EXPECT_EQ(pix(19, 2), colour());
  EXPECT_EQ(pix(3, 10), colour());
  // Transparent text keeps the background; centred on x; baseline alignment.
  const int paper = pens > 2 ? 2 : 0;
  solid(paper, 0, 0, W - 1, H - 1);
  vswr_mode(vh, MD_TRANS);
  vst_alignment(vh, 1, 0, &h, &v);
  v_gtext(vh, 32, 20, "I");
  const uint8_t *g = host::font_glyph('I');
  int set = 0;
  for (int r = 0; r < 8; ++r)
    for (int x = 0; x < 8; ++x) {
      int want = g[r] >> (7 - x) & 1 ? 1 : paper;
      EXPECT_EQ(pix(28 + x, 20 - 6 + r), want);
      set += want == 1;
    }
  EXPECT_EQ(count(1), set);
  // The host's own marks exist.
  for (unsigned char m : {0x01, 0x07, 0x08}) {
    int bits = 0;
    for (int r = 0; r < 8; ++r) bits += host::font_glyph(m)[r] != 0;
    EXPECT_GT(bits, 2) << int(m);
  }
}

TEST_P(Vdi, DamageCoversWhatChanged) {
  host::Rect r[8];
  while (host::damage_pending()) host::take_damage(r, 8);
  solid(1, 5, 6, 9, 7);
  ASSERT_EQ(host::take_damage(r, 8), 1);
  EXPECT_EQ(r[0].x, 5);
  EXPECT_EQ(r[0].y, 6);
  EXPECT_EQ(r[0].w, 5);
  EXPECT_EQ(r[0].h, 2);
  EXPECT_FALSE(host::damage_pending());
  solid(1, -100, -100, 2, 2);
  ASSERT_EQ(host::take_damage(r, 8), 1);
  EXPECT_EQ(r[0].x, 0);
  EXPECT_EQ(r[0].w, 3);
  // Many small areas stay apart: each is handed over as it is, in batches
  // as large as the caller's room, the rest waiting for the next call.
  for (int i = 0; i < 40; ++i) host::damage(i % 8 * 8, i / 8 * 8, 1, 1);
  std::vector<host::Rect> all;
  for (int n; (n = host::take_damage(r, 8)) > 0;) {
    EXPECT_LE(n, 8);
    all.insert(all.end(), r, r + n);
  }
  EXPECT_FALSE(host::damage_pending());
  ASSERT_EQ(all.size(), 40u);
  for (const host::Rect &k : all) EXPECT_EQ(k.w * k.h, 1);
}

// Over random play on a board of cells, what the damage list hands over
// covers every pixel that changed and costs what was drawn: the areas handed
// over add up to at most 1.5 times the pixels the drawing calls' boxes cover
// at every count of movers up to the list's bound (each mover repaints the
// cell it leaves and the one it enters, and draws its piece there); with
// far more boxes than the list holds, every change is still covered.
class Damage : public HeadlessScreen<640, 400> {};

TEST_P(Damage, CoversEveryChangeAndGrowsWithWhatMoved) {
  const host::Framebuffer &fb = host::framebuffer();
  static host::Rect r[host::kDamageRects];
  uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  const int pen = pens > 2 ? 2 : 1;
  for (int movers : {1, 10, 50, 150, 400, 3000}) {
    while (host::damage_pending()) host::take_damage(r, host::kDamageRects);
    std::vector<uint8_t> before(fb.pixels, fb.pixels + fb.width * fb.height);
    std::vector<uint8_t> drawn(before.size(), 0);
    auto mark = [&](int x0, int y0, int x1, int y1) {
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) drawn[static_cast<size_t>(y) * fb.width + x] = 1;
    };
    for (int i = 0; i < movers; ++i) {
      const int c = 1 + next(28), row = 1 + next(18), dc = next(3) - 1, dr = next(3) - 1;
      const int x = 20 + 14 * c, y = 20 + 14 * row, nx = x + 14 * dc, ny = y + 14 * dr;
      solid(0, x, y, x + 13, y + 13);
      solid(0, nx, ny, nx + 13, ny + 13);
      solid(pen, nx + 3, ny + 1, nx + 10, ny + 12);
      mark(x, y, x + 13, y + 13);
      mark(nx, ny, nx + 13, ny + 13);
    }
    std::vector<uint8_t> shown(before.size(), 0);
    long long handed = 0, covered = 0;
    for (int n; (n = host::take_damage(r, host::kDamageRects)) > 0;)
      for (int k = 0; k < n; ++k) {
        handed += static_cast<long long>(r[k].w) * r[k].h;
        for (int y = r[k].y; y < r[k].y + r[k].h; ++y) {
          for (int x = r[k].x; x < r[k].x + r[k].w; ++x) shown[static_cast<size_t>(y) * fb.width + x] = 1;
        }
      }
    for (size_t i = 0; i < before.size(); ++i) {
      covered += drawn[i];
      if (fb.pixels[i] != before[i]) {
        ASSERT_TRUE(shown[i]) << movers << " movers: pixel " << i << " changed unseen";
      }
    }
    if (movers <= 400) {
      EXPECT_LE(static_cast<double>(handed), 1.5 * static_cast<double>(covered))
          << movers << " movers: " << handed << " pixels handed over for " << covered << " drawn";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Planes, Damage, ::testing::Values(1, 8),
                         [](const ::testing::TestParamInfo<int> &i) { return std::to_string(i.param) + "planes"; });

TEST_P(Vdi, HandlesAndPointerCount) {
  short handles[40];
  int opened = 0;
  for (short &h : handles) {
    h = host::vdi_screen_handle();
    v_opnvwk(nullptr, &h, nullptr);
    if (h > 0) ++opened;
  }
  EXPECT_GT(opened, 4);
  EXPECT_LT(opened, 40);
  for (short h : handles)
    if (h > 0) v_clsvwk(h);
  short bad = 7;
  short in[11] = {};
  v_opnvwk(in, &bad, out);
  EXPECT_EQ(bad, 0);  // not opened over the screen workstation
  short p[4] = {0, 0, W - 1, H - 1};
  vr_recfl(99, p);
  vr_recfl(-1, p);
  EXPECT_EQ(count(0), W * H);
  EXPECT_FALSE(host::pointer_hidden());
  v_hide_c(vh);
  v_hide_c(vh);
  v_show_c(vh, 1);
  EXPECT_TRUE(host::pointer_hidden());
  v_show_c(vh, 1);
  EXPECT_FALSE(host::pointer_hidden());
  v_show_c(vh, 1);
  v_hide_c(vh);
  v_hide_c(vh);
  v_show_c(vh, 0);  // reset
  EXPECT_FALSE(host::pointer_hidden());
}

// A bitmap workstation's raster, pixel by pixel: the value of (x, y) of a
// device-specific raster of wdwidth words a row.
int raster_value(const MFDB &m, int x, int y) {
  const auto *words = static_cast<const uint16_t *>(m.fd_addr);
  int v = 0;
  for (int p = 0; p < m.fd_nplanes; ++p)
    v |= (words[(y * m.fd_wdwidth + (x >> 4)) * m.fd_nplanes + p] >> (15 - (x & 15)) & 1) << p;
  return v;
}

// The same drawing on handle h: fills, lines, a polygon, text, a raster copy
// and an XOR box, some of it reaching past x 40 and y 30.
void some_drawing(short h, int pen) {
  vswr_mode(h, MD_REPLACE);
  vsf_interior(h, FIS_SOLID);
  vsf_perimeter(h, 0);
  vsf_color(h, static_cast<short>(pen));
  short box[4] = {2, 3, 12, 9};
  vr_recfl(h, box);
  vsf_interior(h, FIS_PATTERN);
  vsf_style(h, 4);
  short grey[4] = {30, 20, 55, 40};
  vr_recfl(h, grey);
  vsl_color(h, static_cast<short>(pen));
  vsl_type(h, SOLID);
  short lines[8] = {1, 28, 20, 14, 37, 29, 60, 2};
  v_pline(h, 4, lines);
  vsf_interior(h, FIS_SOLID);
  short head[6] = {20, 2, 38, 8, 26, 19};
  v_fillarea(h, 3, head);
  vst_color(h, static_cast<short>(pen));
  v_gtext(h, 4, 26, "Zy");
  static const uint16_t bits[4] = {0xF0F0, 0x3C3C, 0x0FF0, 0x8001};
  MFDB src{const_cast<uint16_t *>(bits), 16, 4, 1, 0, 1, 0, 0, 0}, dev{};
  short colours[2] = {static_cast<short>(pen), 0};
  short pxy[8] = {0, 0, 15, 3, 31, 24, 46, 27};
  vrt_cpyfm(h, MD_TRANS, pxy, &src, &dev, colours);
  vswr_mode(h, MD_XOR);
  short x[4] = {8, 5, 24, 12};
  vr_recfl(h, x);
}

TEST_P(Vdi, BitmapWorkstationDrawsWhatTheScreenShows) {
  host::Rect r[8];
  while (host::damage_pending()) host::take_damage(r, 8);
  // One plane, the raster allocated by the VDI; the screen's planes, the
  // caller's raster.
  std::vector<uint16_t> own(3 * 30 * static_cast<size_t>(GetParam()));
  MFDB one{nullptr, 0, 0, 0, 0, 1, 0, 0, 0};
  MFDB deep{own.data(), 40, 30, 3, 0, static_cast<short>(GetParam()), 0, 0, 0};
  short in[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 39, 29};
  for (MFDB *m : {&one, &deep}) {
    SCOPED_TRACE(m == &one ? "one plane" : "the screen's planes");
    short h = vh, ext[57] = {};
    v_opnbm(in, m, &h, ext);
    ASSERT_GT(h, 1);
    EXPECT_EQ(ext[0], 39);
    EXPECT_EQ(ext[1], 29);
    ASSERT_NE(m->fd_addr, nullptr);
    EXPECT_EQ(m->fd_w, 40);
    EXPECT_EQ(m->fd_h, 30);
    EXPECT_EQ(m->fd_wdwidth, 3);
    const int pen = m == &one ? 1 : colour();
    some_drawing(h, pen);
    EXPECT_EQ(count(0), W * H) << "the screen is untouched";
    EXPECT_FALSE(host::damage_pending());
    some_drawing(vh, pen);
    int set = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const int want = m == &one ? pix(x, y) != 0 : host::pen_to_value(pix(x, y));
        ASSERT_EQ(raster_value(*m, x, y), want) << x << "," << y;
        set += want != 0;
      }
    EXPECT_GT(set, 200);
    // The one-plane raster drawn back onto the screen as a mask.
    if (m == &one) {
      solid(0, 0, 0, W - 1, H - 1);
      short colours[2] = {static_cast<short>(colour()), 0}, pxy[8] = {0, 0, 39, 29, 10, 10, 49, 39};
      MFDB dev{};
      vrt_cpyfm(vh, MD_TRANS, pxy, m, &dev, colours);
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
          ASSERT_EQ(pix(x + 10, y + 10), raster_value(*m, x, y) ? colour() : 0) << x << "," << y;
    }
    v_clsbm(h);
    solid(0, 0, 0, W - 1, H - 1);
    while (host::damage_pending()) host::take_damage(r, 8);
  }
  // The caller's raster outlives the workstation; the VDI's went with it.
  EXPECT_NE(raster_value(deep, 3, 4), 0);
}

TEST_P(Vdi, BitmapWorkstationStartsFromItsRasterAndChecksItsArguments) {
  // Pixels already in the caller's raster are read when it opens: an XOR
  // box turns them back to white and the white ones black.
  uint16_t words[2 * 4] = {0xFFFF, 0x0000, 0x8001, 0x0000, 0x8001, 0x0000, 0xFFFF, 0x0000};
  MFDB m{words, 32, 4, 2, 0, 1, 0, 0, 0};
  short h = vh;
  v_opnbm(nullptr, &m, &h, nullptr);
  ASSERT_GT(h, 1);
  vswr_mode(h, MD_XOR);
  vsf_interior(h, FIS_SOLID);
  short all[4] = {0, 0, 19, 3};
  vr_recfl(h, all);
  EXPECT_EQ(words[0], 0x0000);
  EXPECT_EQ(words[1], 0xF000);
  EXPECT_EQ(words[2], 0x7FFE);
  EXPECT_EQ(words[4], 0x7FFE);
  // Drawing far outside stays inside the raster.
  vswr_mode(h, MD_REPLACE);
  short far[4] = {-3000, -3000, 3000, 3000};
  vr_recfl(h, far);
  EXPECT_EQ(words[7], 0xFFFF);
  // A bitmap is not a screen to open more workstations over.
  short sub = h;
  v_opnbm(nullptr, &m, &sub, nullptr);
  EXPECT_EQ(sub, 0);
  short v = h;
  v_opnvwk(nullptr, &v, nullptr);
  EXPECT_EQ(v, 0);
  v_clsbm(vh);  // not a bitmap: left open
  EXPECT_EQ(vswr_mode(vh, MD_TRANS), MD_TRANS);
  v_clsbm(h);
  EXPECT_EQ(vswr_mode(h, MD_TRANS), 0) << "closed";

  const short other = static_cast<short>(GetParam() == 8 ? 4 : 8);
  struct Bad {
    const char *why;
    MFDB m;
    short handle;
  } bad[] = {
      {"no width", {words, 0, 4, 2, 0, 1, 0, 0, 0}, vh},
      {"no height", {words, 32, 0, 2, 0, 1, 0, 0, 0}, vh},
      {"rows narrower than the width", {words, 33, 4, 2, 0, 1, 0, 0, 0}, vh},
      {"standard form", {words, 32, 4, 2, 1, 1, 0, 0, 0}, vh},
      {"neither one plane nor the screen's", {words, 32, 4, 2, 0, other, 0, 0, 0}, vh},
      {"too many pixels", {nullptr, 0, 0, 0, 0, 1, 0, 0, 0}, vh},
      {"a closed handle", {words, 32, 4, 2, 0, 1, 0, 0, 0}, h},
      {"no workstation", {words, 32, 4, 2, 0, 1, 0, 0, 0}, 99},
  };
  short huge[20] = {};
  huge[11] = 8191;
  huge[12] = 8191;
  for (Bad &b : bad) {
    short k = b.handle;
    v_opnbm(huge, &b.m, &k, nullptr);
    EXPECT_EQ(k, 0) << b.why;
  }
  short k = vh;
  v_opnbm(nullptr, nullptr, &k, nullptr);
  EXPECT_EQ(k, 0) << "no MFDB";
  v_opnbm(nullptr, &m, nullptr, nullptr);  // no handle: nothing to answer
  // With every handle taken there is none for a bitmap; closing one frees it.
  std::vector<short> taken;
  for (;;) {
    short t = host::vdi_screen_handle();
    v_opnvwk(nullptr, &t, nullptr);
    if (t == 0) break;
    taken.push_back(t);
  }
  k = vh;
  v_opnbm(nullptr, &m, &k, nullptr);
  EXPECT_EQ(k, 0);
  v_clsvwk(taken.back());
  k = vh;
  v_opnbm(nullptr, &m, &k, nullptr);
  EXPECT_EQ(k, taken.back());
  v_clsvwk(k);  // closes the bitmap too
  for (short t : taken) v_clsvwk(t);
  EXPECT_EQ(count(0), W * H);
}

INSTANTIATE_TEST_SUITE_P(Planes, Vdi, ::testing::Values(1, 2, 4, 8),
                         [](const auto &info) { return std::to_string(info.param) + "planes"; });

}  // namespace
