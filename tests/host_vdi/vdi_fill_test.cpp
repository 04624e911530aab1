// Fills, one-plane raster copies and level and upright lines against the
// pixel-by-pixel rule, at every phase of the 16-pixel pattern, over spans
// narrower than eight pixels, of ragged and whole 64-pixel blocks, and over
// a screen that holds every pen; on screens of 1, 2, 4 and 8 planes; the
// raster copies on every copy tier the processor has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/machine/copy_tiers.h"
#include "host/machine/lower.h"
#include "platform/gem.h"
#include "headless_screen.h"

namespace {

constexpr int W = 256, H = 48;

// What a writing mode does with one pixel p and its pattern or source bit.
int by_rule(int mode, int p, bool bit, int pen, int bg = 0) {
  switch (mode) {
    case MD_REPLACE: return bit ? pen : bg;
    case MD_TRANS: return bit ? pen : p;
    case MD_XOR: return bit ? host::pen_inverse(p) : p;
    default: return bit ? p : pen;
  }
}

constexpr int kModes[4] = {MD_REPLACE, MD_TRANS, MD_XOR, MD_ERASE};

// One-plane user patterns that reach every branch of a row: mixed bits,
// rows all set and all clear, and the board's double-size grid.
struct Pattern {
  const char *name;
  uint16_t rows[16];
};
const Pattern kPatterns[] = {
    {"mixed", {0x8001, 0x1234, 0xFEDC, 0x0F0F, 0xA5A5, 0x7FFE, 0x0001, 0x8000, 0x3C3C, 0xC003,
               0x5A5A, 0x00FF, 0xFF00, 0x1111, 0xEEEE, 0x6DB6}},
    {"plain rows", {0xFFFF, 0x0000, 0xFFFF, 0x0000, 0x4242, 0xFFFF, 0x0000, 0x0000, 0xFFFF, 0xFFFF,
                    0x0000, 0x8181, 0xFFFF, 0x0000, 0x1001, 0xFFFF}},
    {"grid", {0xC0C0, 0xC0C0, 0x3030, 0x3030, 0x0C0C, 0x0C0C, 0x0303, 0x0303, 0xC0C0, 0xC0C0,
              0x3030, 0x3030, 0x0C0C, 0x0C0C, 0x0303, 0x0303}},
};

class VdiFill : public HeadlessScreen<W, H> {
 protected:
  void SetUp() override {
    found = &host::copy_tier();
    HeadlessScreen::SetUp();
  }
  void TearDown() override {
    host::use_copy_tier(*found);
    HeadlessScreen::TearDown();
  }
  // check(what) once with each copy tier that runs here in use, what naming
  // the tier; the tiers this processor lacks are named in the output.
  // TearDown puts back the tier the test found, whatever check did.
  template <typename Check>
  void on_every_tier(Check check) {
    for (const host::CopyTier *t : host::copy_tiers()) {
      if (!t->runs()) {
        std::printf("[ SKIPPED  ] copy tier %s: this processor lacks its instructions\n", t->name);
        RecordProperty(std::string("skipped_tier_") + t->name, "not on this processor");
        continue;
      }
      host::use_copy_tier(*t);
      check(std::string(", tier ") + t->name);
      if (HasFailure()) return;
    }
  }
  // Every pen, scattered, so that each mode meets each pen at each phase.
  void scatter() {
    uint8_t *p = host::framebuffer().pixels;
    for (int i = 0; i < W * H; ++i) p[i] = static_cast<uint8_t>((i * 7 + i / W * 3 + (i >> 5)) % pens);
    before.assign(p, p + W * H);
  }
  // A one-plane user pattern in a pen for the fills that follow.
  void user_pattern(const Pattern &pat, int pen) {
    short words[16];
    for (int i = 0; i < 16; ++i) words[i] = static_cast<short>(pat.rows[i]);
    vsf_udpat(vh, words, 1);
    vsf_interior(vh, FIS_USER);
    vsf_color(vh, static_cast<short>(pen));
  }
  int pix(int x, int y) const { return host::framebuffer().pixels[y * W + x]; }
  int was(int x, int y) const { return before[static_cast<size_t>(y) * W + x]; }

  // The screen against want(x, y) on rows y0..y1, every column; the first
  // difference is reported.
  template <typename Want>
  void expect_rows(int y0, int y1, Want want, const std::string &what) {
    for (int y = std::max(y0, 0); y <= std::min(y1, H - 1); ++y)
      for (int x = 0; x < W; ++x)
        if (pix(x, y) != want(x, y)) {
          ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << pix(x, y) << ", not "
                        << want(x, y) << " (was " << was(x, y) << ")";
          return;
        }
  }

  std::vector<uint8_t> before;
  const host::CopyTier *found = nullptr;
};

TEST_P(VdiFill, UserPatternAtEveryPhaseAndWidthInEveryMode) {
  // The last places put the narrow boxes against the screen's right edge.
  const int xs[] = {0, 1, 7, 8, 15, 17, 63, 65, W - 16, W - 9};
  const int widths[] = {1, 2, 7, 8, 9, 16, 17, 64, 65, 129};
  const int heights[] = {1, 2, 19};
  const int pen = pens > 2 ? pens - 2 : 1;
  for (const Pattern &pat : kPatterns) {
    user_pattern(pat, pen);
    for (int mode : kModes) {
      vswr_mode(vh, static_cast<short>(mode));
      for (int x0 : xs)
        for (int w : widths)
          for (int h : heights) {
            if (x0 + w > W) continue;
            scatter();
            const int x1 = x0 + w - 1, y0 = 3 + x0 % 5, y1 = y0 + h - 1;
            short box[4] = {static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x0),
                            static_cast<short>(y0)};
            vr_recfl(vh, box);
            expect_rows(y0 - 1, y1 + 1, [&](int x, int y) {
              if (x < x0 || x > x1 || y < y0 || y > y1) return was(x, y);
              return by_rule(mode, was(x, y), pat.rows[y & 15] >> (15 - (x & 15)) & 1, pen);
            }, std::string(pat.name) + " mode " + std::to_string(mode) + " box " + std::to_string(x0) +
                   "+" + std::to_string(w) + " x " + std::to_string(h));
            if (HasFailure()) return;
          }
    }
  }
}

TEST_P(VdiFill, StandardPatternsAreAlignedToTheScreen) {
  // The 50 % grey at odd places: a pixel is set where x + y is even. Solid
  // and hollow interiors are the all-set and all-clear rows in every mode.
  struct Case {
    int interior, style;
    bool (*set)(int x, int y);
  } cases[] = {
      {FIS_PATTERN, 4, [](int x, int y) { return (x + y) % 2 == 0; }},
      {FIS_SOLID, 1, [](int, int) { return true; }},
      {FIS_HOLLOW, 1, [](int, int) { return false; }},
  };
  const int pen = pens > 2 ? 2 : 1;
  for (const Case &c : cases)
    for (int mode : kModes) {
      scatter();
      vswr_mode(vh, static_cast<short>(mode));
      vsf_interior(vh, static_cast<short>(c.interior));
      vsf_style(vh, static_cast<short>(c.style));
      vsf_color(vh, static_cast<short>(pen));
      short box[4] = {3, 5, 3 + 140, 5 + 20};  // 141 wide: two blocks of 64 and a ragged end
      vr_recfl(vh, box);
      short thin[4] = {201, 1, 203, 40};
      vr_recfl(vh, thin);
      expect_rows(0, H - 1, [&](int x, int y) {
        bool in = (x >= 3 && x <= 143 && y >= 5 && y <= 25) || (x >= 201 && x <= 203 && y >= 1 && y <= 40);
        return in ? by_rule(mode, was(x, y), c.set(x, y), pen) : was(x, y);
      }, "interior " + std::to_string(c.interior) + " mode " + std::to_string(mode));
    }
}

TEST_P(VdiFill, ClipCutsFillsAtAnyColumn) {
  const uint16_t *pat = kPatterns[0].rows;
  user_pattern(kPatterns[0], 1);
  for (int mode : kModes) {
    vswr_mode(vh, static_cast<short>(mode));
    for (int cx0 : {0, 5, 66})
      for (int cx1 : {6, 70, 200}) {
        if (cx1 < cx0) continue;
        scatter();
        short clip[4] = {static_cast<short>(cx0), 2, static_cast<short>(cx1), 40};
        vs_clip(vh, 1, clip);
        short all[4] = {-50, -5, 400, 60};  // beyond the screen on every side
        vr_recfl(vh, all);
        short thin[4] = {static_cast<short>(cx1 - 1), 0, static_cast<short>(cx1 + 3), 47};
        vr_recfl(vh, thin);
        vs_clip(vh, 0, nullptr);
        expect_rows(0, H - 1, [&](int x, int y) {
          if (x < cx0 || x > cx1 || y < 2 || y > 40) return was(x, y);
          bool bit = pat[y & 15] >> (15 - (x & 15)) & 1;
          int once = by_rule(mode, was(x, y), bit, 1);
          return x >= cx1 - 1 ? by_rule(mode, once, bit, 1) : once;
        }, "mode " + std::to_string(mode) + " clip " + std::to_string(cx0) + ".." + std::to_string(cx1));
      }
  }
}

TEST_P(VdiFill, PolygonSpansFollowThePattern) {
  // A wide triangle: each row is one span of a different length and start.
  const uint16_t *pat = kPatterns[0].rows;
  user_pattern(kPatterns[0], 1);
  vsf_perimeter(vh, 0);
  for (int mode : kModes) {
    scatter();
    vswr_mode(vh, static_cast<short>(mode));
    short tri[6] = {1, 1, 250, 1, 1, 41};
    v_fillarea(vh, 3, tri);
    // Row y (1 to 40) spans x = 1 to the slanted edge's x, rounded to the
    // nearest pixel: 250 - 249 (y - 1) / 40.
    expect_rows(0, H - 1, [&](int x, int y) {
      if (y < 1 || y > 40) return was(x, y);
      const int num = 2 * (y - 1) * -249 + 40, right = 250 + (num - 79) / 80;  // num <= 40: floor
      if (x < 1 || x > right) return was(x, y);
      return by_rule(mode, was(x, y), pat[y & 15] >> (15 - (x & 15)) & 1, 1);
    }, "mode " + std::to_string(mode));
  }
}

TEST_P(VdiFill, OnePlaneCopiesAtEveryOffsetAndWidth) {
  // A source of 16 words a row, 32 rows, bits with no period.
  constexpr int kWords = 16, kRows = 32;
  uint16_t data[kRows * kWords];
  for (int i = 0; i < kRows * kWords; ++i) data[i] = static_cast<uint16_t>(0x9E37 * (i + 1) ^ (0x7F4A >> (i % 11)));
  MFDB src{data, 16 * kWords, kRows, kWords, 0, 1, 0, 0, 0};
  MFDB screen{};
  const short fg = static_cast<short>(pens > 2 ? pens - 1 : 1), bg = static_cast<short>(pens > 2 ? 2 : 0);
  short colours[2] = {fg, bg};
  // Widths about the 16-, 32- and 64-pixel steps, and spans of more than
  // one 64-byte line of the screen; the last place puts the copy against
  // the screen's right edge. From pixel 29, 4 pixels end on a set bit, the
  // first of the next word. Three rows, and the wide copies once more with
  // all 32, which the replace mode's wide code takes.
  on_every_tier([&](const std::string &tier) {
    for (int mode : kModes)
      for (int sx : {0, 3, 16, 29})
        for (int w : {1, 4, 7, 8, 9, 14, 15, 16, 17, 28, 31, 32, 33, 48, 63, 64, 65, 99, 127, 128, 129, 200})
          for (int h : {3, kRows})
            for (int dx : {0, 5, 64, 131, W - w}) {
              if (sx + w > 16 * kWords || dx + w > W || (h > 3 && w < 64)) continue;
              scatter();
              const int dy = 10;
              short pxy[8] = {static_cast<short>(sx), 0, static_cast<short>(sx + w - 1), static_cast<short>(h - 1),
                              static_cast<short>(dx), dy, static_cast<short>(dx + w - 1),
                              static_cast<short>(dy + h - 1)};
              vrt_cpyfm(vh, static_cast<short>(mode), pxy, &src, &screen, colours);
              expect_rows(dy - 1, dy + h, [&](int x, int y) {
                if (x < dx || x >= dx + w || y < dy || y >= dy + h) return was(x, y);
                const int s = sx + x - dx;
                bool bit = data[(y - dy) * kWords + s / 16] >> (15 - s % 16) & 1;
                return by_rule(mode, was(x, y), bit, fg, bg);
              }, "mode " + std::to_string(mode) + " from " + std::to_string(sx) + " width " +
                     std::to_string(w) + " x " + std::to_string(h) + " to " + std::to_string(dx) + tier);
              if (HasFailure()) return;
            }
  });
}

TEST_P(VdiFill, OneWordRasterCopiesEveryRowOfAPiece) {
  // A piece's shape: one word a row, 11 rows, each row's bits its own.
  // Copies of every height about a multiple of four rows, from the top or
  // from a row inside (a piece cut by the clip), at each place in the word.
  constexpr int kRows = 11;
  uint16_t data[kRows];
  for (int i = 0; i < kRows; ++i) data[i] = static_cast<uint16_t>(0xB5C3 * (i + 3) ^ (0x4E21 >> i));
  MFDB src{data, 16, kRows, 1, 0, 1, 0, 0, 0};
  MFDB screen{};
  const short fg = static_cast<short>(pens > 2 ? pens - 1 : 1), bg = static_cast<short>(pens > 2 ? 2 : 0);
  short colours[2] = {fg, bg};
  on_every_tier([&](const std::string &tier) {
    for (int mode : kModes)
      for (int sy : {0, 1, 3})
        for (int h = 1; sy + h <= kRows; ++h)
          for (int sx : {0, 2, 9})
            for (int w : {1, 7, 16 - sx}) {
              scatter();
              const int dx = 37, dy = 9;
              short pxy[8] = {static_cast<short>(sx), static_cast<short>(sy), static_cast<short>(sx + w - 1),
                              static_cast<short>(sy + h - 1), dx, dy, static_cast<short>(dx + w - 1),
                              static_cast<short>(dy + h - 1)};
              vrt_cpyfm(vh, static_cast<short>(mode), pxy, &src, &screen, colours);
              expect_rows(0, H - 1, [&](int x, int y) {
                if (x < dx || x >= dx + w || y < dy || y >= dy + h) return was(x, y);
                bool bit = data[sy + y - dy] >> (15 - (sx + x - dx)) & 1;
                return by_rule(mode, was(x, y), bit, fg, bg);
              }, "mode " + std::to_string(mode) + " rows " + std::to_string(sy) + ".." +
                     std::to_string(sy + h - 1) + " from " + std::to_string(sx) + " width " + std::to_string(w) +
                     tier);
              if (HasFailure()) return;
            }
  });
}

TEST_P(VdiFill, ClippedLevelAndUprightLinesKeepTheirStyle) {
  // LONGDASH (0xFFF0) makes twelve points on, four off, counted from the
  // first point of the polyline and on across its segments, whatever the
  // clip leaves of them.
  auto on = [](int step) { return (step & 15) < 12; };
  struct Case {
    int n;
    short pts[8];
  } cases[] = {
      {2, {-40, 20, 300, 20}},                 // right, both ends outside
      {2, {230, 21, 12, 21}},                  // left, one end outside the clip
      {2, {50, -30, 50, 60}},                  // down, beyond the screen
      {2, {60, 44, 60, 7}},                    // up
      {3, {-90, 30, -10, 30, 140, 30}},        // the first segment wholly outside
      {4, {100, 1, 100, 45, 180, 45, 180, 0}},  // a hook: down, right, up
  };
  short clip[4] = {10, 5, 200, 42};
  const int pen = pens > 2 ? 3 : 1;
  vsl_type(vh, LONGDASH);
  vsl_color(vh, static_cast<short>(pen));
  for (int mode : kModes)
    for (const Case &c : cases) {
      scatter();
      vswr_mode(vh, static_cast<short>(mode));
      vs_clip(vh, 1, clip);
      short pts[8];
      std::copy(c.pts, c.pts + 8, pts);
      v_pline(vh, static_cast<short>(c.n), pts);
      vs_clip(vh, 0, nullptr);
      // The rule, point by point; in XOR mode the joints are drawn once.
      std::vector<int> want(before.begin(), before.end());
      int step = 0;
      for (int i = 0; i + 1 < c.n; ++i) {
        const int x0 = c.pts[2 * i], y0 = c.pts[2 * i + 1], x1 = c.pts[2 * i + 2], y1 = c.pts[2 * i + 3];
        const int len = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        const int count = len + (mode != MD_XOR || i + 2 == c.n ? 1 : 0);
        for (int k = 0; k < count; ++k, ++step) {
          const int x = x0 + (x1 > x0 ? k : x1 < x0 ? -k : 0), y = y0 + (y1 > y0 ? k : y1 < y0 ? -k : 0);
          if (x < clip[0] || x > clip[2] || y < clip[1] || y > clip[3]) continue;
          int &p = want[static_cast<size_t>(y) * W + x];
          p = by_rule(mode, p, on(step), pen);
        }
      }
      expect_rows(0, H - 1, [&](int x, int y) { return want[static_cast<size_t>(y) * W + x]; },
                  "mode " + std::to_string(mode) + " polyline from " + std::to_string(c.pts[0]) + "," +
                      std::to_string(c.pts[1]));
    }
}

INSTANTIATE_TEST_SUITE_P(Planes, VdiFill, ::testing::Values(1, 2, 4, 8),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return std::to_string(i.param) + "planes";
                         });

}  // namespace
