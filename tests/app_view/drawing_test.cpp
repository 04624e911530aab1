// The board's drawing read back from the screen: frame, background, grid
// lines and their pattern, pieces, neighbour marks, the cross over a caught
// player, the iconified picture and the record of what every cell shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/revazi.h"
#include "game/game.h"
#include "sprites/sprites.h"
#include "view.h"
#include "wmenu/wmenu.h"

using namespace revazi;

namespace {

struct Look {
  const char *screen;
  unsigned short zoom;
};
void PrintTo(const Look &l, std::ostream *os) { *os << l.screen << " zoom " << l.zoom; }

class Drawing : public testing::TestWithParam<Look> {};

short cell_x(int c) { return static_cast<short>(geometry.gx + c * geometry.cw); }
short cell_y(int r) { return static_cast<short>(geometry.gy + r * geometry.ch); }

void expect_shown_matches() {
  for (short r = 0; r < 20; r++)
    for (short c = 0; c < 30; c++)
      ASSERT_EQ(drawing.shown[r][c], display_code(c, r)) << c << "," << r;
}

// The pen a pixel of a grid line shows: the pattern is aligned to the screen.
int grid_pixel(int x, int y) {
  const unsigned word = static_cast<unsigned short>(drawing.grid_pat[y % 16]);
  return (word & (0x8000u >> (x % 16))) ? grid_pen() : drawing.col[3];
}

// What a drawing pass sets before cells are painted: the clip (the VDI's
// and cur_clip) to r, the replace mode, no perimeter, solid lines.
void begin_pass(const GRECT &r) {
  clip_to(r);
  vswr_mode(shell.vh, MD_REPLACE);
  vsf_perimeter(shell.vh, 0);
  vsl_type(shell.vh, SOLID);
}

int count_pen(int c, int r, int p) {
  int n = 0;
  for (int y = cell_y(r); y < cell_y(r) + geometry.ch; y++)
    for (int x = cell_x(c); x < cell_x(c) + geometry.cw; x++) n += view::pen(x, y) == p;
  return n;
}

// Neighbour marks at zoom 1 (pixel offsets in the cell): shaft from, shaft
// to, tip, the two corners of the head.
struct Mark {
  short code, dx, dy;
  short p[5][2];
};
const Mark marks[] = {
    {16, -1, -1, {{9, 9}, {4, 4}, {2, 2}, {6, 3}, {3, 6}}},
    {17, 0, -1, {{6, 9}, {6, 5}, {6, 2}, {8, 5}, {4, 5}}},
    {18, 1, -1, {{3, 9}, {8, 4}, {10, 2}, {9, 6}, {6, 3}}},
    {19, -1, 0, {{9, 6}, {5, 6}, {2, 6}, {5, 4}, {5, 8}}},
    {21, 1, 0, {{3, 6}, {7, 6}, {10, 6}, {7, 8}, {7, 4}}},
    {22, -1, 1, {{9, 3}, {4, 8}, {2, 10}, {3, 6}, {6, 9}}},
    {23, 0, 1, {{6, 3}, {6, 7}, {6, 10}, {4, 7}, {8, 7}}},
    {24, 1, 1, {{3, 3}, {8, 8}, {10, 10}, {6, 9}, {9, 6}}},
};

TEST_P(Drawing, FrameGridPiecesAndMarks) {
  const Look look = GetParam();
  view::run(look.screen, [look] {
    if (look.zoom == 2) toggle_zoom();
    ASSERT_EQ(geometry.zoom, look.zoom);
    ASSERT_GE(window.win, 0);
    game_test_board(1, 1);
    game_test_zyrok(5, 5);
    game_test_rubble(6, 5);
    session.grid = 1;
    show_player();
    redraw(&geometry.work);
    ASSERT_EQ(geometry.scroll_x, 0);
    ASSERT_EQ(geometry.scroll_y, 0);
    const int z = geometry.zoom;

    // The frame: zoom lines just outside the cells.
    for (int i = 1; i <= z; i++) {
      EXPECT_EQ(view::pen(geometry.gx - i, geometry.gy + 3 * z), 1) << "left frame line " << i;
      EXPECT_EQ(view::pen(geometry.gx + 3 * z, geometry.gy - i), 1) << "top frame line " << i;
    }

    // An empty cell: background, the grid lines on its top and left edges.
    for (int y = cell_y(3); y < cell_y(3) + geometry.ch; y++)
      for (int x = cell_x(3); x < cell_x(3) + geometry.cw; x++) {
        const bool line = y < cell_y(3) + z || x < cell_x(3) + z;
        ASSERT_EQ(view::pen(x, y), line ? grid_pixel(x, y) : drawing.col[3]) << x << "," << y;
      }
    // The outer edges have no grid line.
    for (int y = cell_y(3) + z; y < cell_y(3) + geometry.ch; y++)
      for (int x = cell_x(0); x < cell_x(0) + z; x++) ASSERT_EQ(view::pen(x, y), drawing.col[3]);
    for (int y = cell_y(0); y < cell_y(0) + z; y++)
      for (int x = cell_x(3) + z; x < cell_x(3) + geometry.cw; x++)
        ASSERT_EQ(view::pen(x, y), drawing.col[3]);
    // The pattern shows somewhere on the lines.
    EXPECT_GT(count_pen(3, 3, grid_pen()), 0);

    // Pieces in their colours.
    EXPECT_GT(count_pen(5, 5, drawing.col[0]), 30 * z * z);
    EXPECT_GT(count_pen(6, 5, drawing.col[2]), 60 * z * z);
    EXPECT_GT(count_pen(1, 1, drawing.col[1]), 30 * z * z);

    // The eight marks around the player, lines two pixels thick at zoom 2.
    for (const Mark &m : marks) {
      SCOPED_TRACE(testing::Message() << "mark " << m.code);
      EXPECT_EQ(display_code(static_cast<short>(1 + m.dx), static_cast<short>(1 + m.dy)), m.code);
      const int x = cell_x(1 + m.dx), y = cell_y(1 + m.dy);
      for (const auto &p : m.p) {
        EXPECT_EQ(view::pen(x + z * p[0], y + z * p[1]), drawing.col[0]) << p[0] << "," << p[1];
        if (z == 2) {
          EXPECT_EQ(view::pen(x + z * p[0] + 1, y + z * p[1] + 1), drawing.col[0]);
        }
      }
    }
    expect_shown_matches();
    view::shot(std::string("grid_") + look.screen + "_zoom" + std::to_string(z));
  });
}

TEST_P(Drawing, CaughtPlayerShowsTheCrossAndNoMarks) {
  const Look look = GetParam();
  view::run(look.screen, [look] {
    if (look.zoom == 2) toggle_zoom();
    game_test_board(10, 10);
    game_test_zyrok(12, 10);
    ASSERT_EQ(game_move(1, 0), TURN_CAUGHT);
    ASSERT_EQ(game_cell(11, 10), PIECE_CAUGHT);
    show_player();
    redraw(&geometry.work);
    const int z = geometry.zoom, x = cell_x(11), y = cell_y(10);
    // From (1, 1) to (11, 11) and from (11, 1) to (1, 11), doubled at zoom 2.
    for (int k = 1; k <= 11; k++)
      for (int t = 0; t < z; t++)
        for (int s = 0; s < z; s++) {
          EXPECT_EQ(view::pen(x + z * k + s, y + z * k + t), drawing.col[0]) << "down " << k;
          EXPECT_EQ(view::pen(x + z * (12 - k) + s, y + z * k + t), drawing.col[0]) << "up " << k;
        }
    if (drawing.col[1] != drawing.col[0]) {
      EXPECT_GT(count_pen(11, 10, drawing.col[1]), 10 * z * z);
    }
    for (auto &row : drawing.shown)
      for (signed char s : row) EXPECT_LT(s, 16);
    expect_shown_matches();
    view::shot(std::string("caught_") + look.screen + "_zoom" + std::to_string(z));
  });
}

TEST_P(Drawing, RepaintedCellTouchesNothingElse) {
  const Look look = GetParam();
  view::run(look.screen, [look] {
    if (look.zoom == 2) toggle_zoom();
    game_test_board(4, 4);
    game_test_zyrok(0, 6);
    game_test_rubble(6, 0);
    session.grid = 1;
    show_player();
    redraw(&geometry.work);
    const auto board = view::screen_copy();
    for (const auto &[c, r] :
         {std::pair{0, 6}, std::pair{6, 0}, std::pair{5, 5}, std::pair{4, 4}}) {
      SCOPED_TRACE(testing::Message() << "cell " << c << "," << r);
      // Paint over the whole board area, then repaint the one cell.
      short all[4] = {geometry.work.g_x, geometry.work.g_y,
                            static_cast<short>(geometry.work.g_x + geometry.work.g_w - 1),
                            static_cast<short>(geometry.work.g_y + geometry.work.g_h - 1)};
      begin_pass(geometry.work);
      vsf_interior(shell.vh, FIS_SOLID);
      vsf_color(shell.vh, 1);
      vr_recfl(shell.vh, all);
      draw_cell(static_cast<short>(c), static_cast<short>(r),
                display_code(static_cast<short>(c), static_cast<short>(r)));
      vs_clip(shell.vh, 0, nullptr);
      for (int y = geometry.work.g_y; y < geometry.work.g_y + geometry.work.g_h; y++)
        for (int x = geometry.work.g_x; x < geometry.work.g_x + geometry.work.g_w; x++) {
          const bool inside = x >= cell_x(c) && x < cell_x(c) + geometry.cw && y >= cell_y(r) &&
                              y < cell_y(r) + geometry.ch;
          const int want = inside ? board[y * view::screen_width() + x] : 1;
          ASSERT_EQ(view::pen(x, y), want) << x << "," << y;
        }
    }
  });
}

// A full redraw (which may draw a row's pursuers together with its cells)
// and each cell repainted on its own over it give the same screen: with
// pursuers next to each other, at the board's edges, and with the board
// moved so that cells are cut by the window's edges.
TEST_P(Drawing, RedrawAgreesWithEachCellRepaintedAlone) {
  const Look look = GetParam();
  view::run(look.screen, [look] {
    if (look.zoom == 2) toggle_zoom();
    game_test_board(9, 7);
    for (short r = 0; r < 20; r++)
      for (short c = 0; c < 30; c++)
        if ((c * 7 + r * 3) % 5 < 2 && (c != 9 || r != 7)) game_test_zyrok(c, r);
    game_test_rubble(12, 7);
    session.grid = 1;
    show_player();
    const short gx = geometry.gx, gy = geometry.gy;
    const GRECT &w = geometry.work;
    for (const auto &[mx, my] : {std::pair{0, 0}, std::pair{-13, -9}, std::pair{-45, -211}}) {
      SCOPED_TRACE(testing::Message() << "board moved by " << mx << "," << my);
      geometry.gx = static_cast<short>(gx + mx);
      geometry.gy = static_cast<short>(gy + my);
      redraw(&w);
      const auto board = view::screen_copy();
      if (mx == 0) view::shot(std::string("crowd_") + look.screen + "_zoom" + std::to_string(geometry.zoom));
      begin_pass(w);
      for (short r = 0; r < 20; r++)
        for (short c = 0; c < 30; c++) draw_cell(c, r, display_code(c, r));
      vs_clip(shell.vh, 0, nullptr);
      long wrong = 0;
      std::string first;
      for (int y = w.g_y; y < w.g_y + w.g_h; y++)
        for (int x = w.g_x; x < w.g_x + w.g_w; x++)
          if (view::pen(x, y) != board[y * view::screen_width() + x] && wrong++ == 0)
            first = std::to_string(x) + "," + std::to_string(y);
      EXPECT_EQ(wrong, 0) << "first at " << first;
    }
    geometry.gx = gx;
    geometry.gy = gy;
  });
}

// The marks are copied from images drawn once in memory; those show the
// pixels that the marks' lines and fills draw on the screen: in a full
// redraw and in one whose rectangle cuts through marks, in the marks' own
// colour when that is not black, and with the board moved off the grid
// pattern's period.
TEST_P(Drawing, MarksFromTheirImagesAreTheMarksAsDrawn) {
  const Look look = GetParam();
  view::run(look.screen, [look] {
    if (look.zoom == 2) toggle_zoom();
    ASSERT_TRUE(mark_images_in_use());
    game_test_board(5, 4);
    session.grid = 1;
    show_player();
    if (shell.planes > 1) drawing.col[0] = 3;
    const int cw = geometry.cw, ch = geometry.ch;
    const GRECT block{cell_x(4), cell_y(3), static_cast<short>(3 * cw), static_cast<short>(3 * ch)};
    const GRECT cut{static_cast<short>(cell_x(4) + cw / 2 + 1), static_cast<short>(cell_y(3) + ch / 3),
                    static_cast<short>(cw + 3), static_cast<short>(2 * ch - 5)};
    auto paint = [&](bool images, const GRECT &r) {
      drawing.mark_images = images;
      EXPECT_EQ(mark_images_in_use(), images);
      begin_pass(block);
      vsf_interior(shell.vh, FIS_SOLID);
      vsf_color(shell.vh, 1);
      short all[4] = {block.g_x, block.g_y, static_cast<short>(block.g_x + block.g_w - 1),
                            static_cast<short>(block.g_y + block.g_h - 1)};
      vr_recfl(shell.vh, all);
      vs_clip(shell.vh, 0, nullptr);
      redraw(&r);
      std::vector<int> px;
      for (int y = block.g_y; y < block.g_y + block.g_h; y++)
        for (int x = block.g_x; x < block.g_x + block.g_w; x++) px.push_back(view::pen(x, y));
      return px;
    };
    const short gx = geometry.gx;
    for (const int moved : {0, 5}) {
      geometry.gx = static_cast<short>(gx + moved);
      for (const GRECT *r : {&block, &cut}) {
        SCOPED_TRACE(testing::Message() << (r == &cut ? "cut" : "whole") << ", moved " << moved);
        const auto drawn = paint(false, *r);
        EXPECT_GT(std::count(drawn.begin(), drawn.end(), drawing.col[0]), r == &cut ? 10 : 60);
        EXPECT_EQ(paint(true, *r), drawn);
      }
    }
    geometry.gx = gx;
    drawing.mark_images = true;
    apply_colours();
  });
}

// Beside the cells, with the board at each place of the pattern's period
// and with sides wider than a period: the frame in colour 1 and outside it
// the grey surround, as a pattern fill over the whole area and the frame's
// four boxes on top of it give them.
TEST_P(Drawing, FrameSidesAndTheGreyBesideThem) {
  const Look look = GetParam();
  view::run(look.screen, [look] {
    if (look.zoom == 2) toggle_zoom();
    ASSERT_TRUE(surround_image_made());
    game_test_board(5, 4);
    show_player();
    const GRECT &w = geometry.work;
    const short gx = geometry.gx;
    const int z = geometry.zoom, x1 = w.g_x + w.g_w - 1, y1 = w.g_y + w.g_h - 1;
    for (int moved = -3; moved <= 22; moved++) {
      SCOPED_TRACE(testing::Message() << "board moved by " << moved);
      geometry.gx = static_cast<short>(gx + moved);
      const int left = geometry.gx, right = left + 30 * geometry.cw;
      const int top = geometry.gy, bottom = top + 20 * geometry.ch;
      redraw(&w);
      const auto drawn = view::screen_copy();
      begin_pass(w);
      vsf_interior(shell.vh, FIS_PATTERN);
      vsf_style(shell.vh, 4);
      vsf_color(shell.vh, 1);
      short all[4] = {w.g_x, w.g_y, static_cast<short>(x1), static_cast<short>(y1)};
      vr_recfl(shell.vh, all);
      vsf_interior(shell.vh, FIS_SOLID);
      short frame[4][4] = {
          {static_cast<short>(left - z), static_cast<short>(top - z), static_cast<short>(right + z - 1), static_cast<short>(top - 1)},
          {static_cast<short>(left - z), static_cast<short>(bottom), static_cast<short>(right + z - 1), static_cast<short>(bottom + z - 1)},
          {static_cast<short>(left - z), static_cast<short>(top), static_cast<short>(left - 1), static_cast<short>(bottom - 1)},
          {static_cast<short>(right), static_cast<short>(top), static_cast<short>(right + z - 1), static_cast<short>(bottom - 1)}};
      for (auto &f : frame) vr_recfl(shell.vh, f);
      vs_clip(shell.vh, 0, nullptr);
      long wrong = 0, frame_pixels = 0;
      std::string first;
      for (int y = w.g_y; y <= y1; y++)
        for (int x = w.g_x; x <= x1; x++) {
          if (x >= left && x < right && y >= top && y < bottom) continue;
          frame_pixels += x >= left - z && x < right + z && y >= top - z && y < bottom + z;
          if (view::pen(x, y) != drawn[y * view::screen_width() + x] && wrong++ == 0)
            first = std::to_string(x) + "," + std::to_string(y);
        }
      EXPECT_EQ(wrong, 0) << "first at " << first;
      EXPECT_GT(frame_pixels, 0);
    }
    geometry.gx = gx;
  });
}

// The grid pattern is aligned to the screen wherever the board stands: at
// each of the 16 places of the pattern's period across and down, also with
// the board's corner off the screen, in both patterns, every empty cell in
// view shows the background with its top and left grid lines (none on the
// board's own edges) in the screen's pattern.
TEST_P(Drawing, GridAtEveryPlaceOfThePattern) {
  const Look look = GetParam();
  view::run(look.screen, [look] {
    if (look.zoom == 2) toggle_zoom();
    game_test_board(1, 1);
    session.grid = 1;
    show_player();
    const short gx = geometry.gx, gy = geometry.gy;
    const int z = geometry.zoom;
    const GRECT &w = geometry.work;
    // Both patterns where the screen has the grid's colour pen, the plain
    // one on a screen of one plane.
    const bool started = shell.std_col.colour;
    for (bool colour : {false, true}) {
      if (colour && shell.planes < 4) continue;
      shell.std_col.colour = colour;
      build_grid_pat();
      // Each place also 208 pixels further up and left, where the board's
      // corner lies off the screen (a scrolled board).
      for (int k = 0; k < 32; k++) {
        const int far = k < 16 ? 0 : 208;
        geometry.gx = static_cast<short>(gx - (k & 15) - far);
        geometry.gy = static_cast<short>(gy - (k * 7 & 15) - far);
        redraw(&w);
        long wrong = 0;
        std::string first;
        for (short r = 0; r < 20; r++)
          for (short c = 0; c < 30; c++) {
            if (display_code(c, r) != 0) continue;
            for (int y = std::max<int>(cell_y(r), w.g_y); y < std::min(cell_y(r) + geometry.ch, w.g_y + w.g_h); y++)
              for (int x = std::max<int>(cell_x(c), w.g_x); x < std::min(cell_x(c) + geometry.cw, w.g_x + w.g_w); x++) {
                const bool line = (r > 0 && y < cell_y(r) + z) || (c > 0 && x < cell_x(c) + z);
                if (view::pen(x, y) == (line ? grid_pixel(x, y) : drawing.col[3])) continue;
                if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
              }
          }
        EXPECT_EQ(wrong, 0) << "pattern " << colour << ", board moved by " << (k & 15) + far << ", "
                            << (k * 7 & 15) + far << "; first at " << first;
      }
    }
    shell.std_col.colour = started;
    build_grid_pat();
    geometry.gx = gx;
    geometry.gy = gy;
  });
}

INSTANTIATE_TEST_SUITE_P(Screens, Drawing,
                         testing::Values(Look{"640x400x1", 1}, Look{"640x400x1", 2},
                                         Look{"1024x768x8", 1}, Look{"1024x768x8", 2}),
                         [](const testing::TestParamInfo<Look> &i) {
                           std::string name = std::string("screen_") + i.param.screen;
                           for (char &c : name) c = c == 'x' ? '_' : c;
                           return name + "_zoom" + std::to_string(i.param.zoom);
                         });

TEST(DrawingIcon, IconifiedWindowShowsOnlyTheBigImage) {
  view::run("1024x768x8", [] {
    game_test_board(3, 3);
    short msg[8] = {WM_ICONIFY, 0, 0, window.win, 10, 600, 80, 80};
    do_message(msg);
    ASSERT_TRUE(window.iconified);
    EXPECT_EQ(geometry.work.g_w, geometry.wwork.g_w);
    EXPECT_EQ(geometry.work.g_h, geometry.wwork.g_h);
    redraw(&geometry.wwork);
    short w, h;
    sprite_big_size(&w, &h);
    ASSERT_GT(w, 0);
    const int x0 = geometry.wwork.g_x + (geometry.wwork.g_w - w) / 2,
              y0 = geometry.wwork.g_y + (geometry.wwork.g_h - h) / 2;
    int xmin = 9999, ymin = 9999, xmax = -1, ymax = -1;
    for (int y = geometry.wwork.g_y; y < geometry.wwork.g_y + geometry.wwork.g_h; y++)
      for (int x = geometry.wwork.g_x; x < geometry.wwork.g_x + geometry.wwork.g_w; x++) {
        const int p = view::pen(x, y);
        ASSERT_TRUE(p == 0 || p == 1) << x << "," << y;
        if (p == 1) {
          xmin = std::min(xmin, x);
          xmax = std::max(xmax, x);
          ymin = std::min(ymin, y);
          ymax = std::max(ymax, y);
        }
      }
    // The Zyrok pattern reaches all four edges of its image, which is cut
    // to the work area where the icon is smaller.
    EXPECT_EQ(xmin, std::max<int>(x0, geometry.wwork.g_x));
    EXPECT_EQ(ymin, std::max<int>(y0, geometry.wwork.g_y));
    EXPECT_EQ(xmax, std::min<int>(x0 + w, geometry.wwork.g_x + geometry.wwork.g_w) - 1);
    EXPECT_EQ(ymax, std::min<int>(y0 + h, geometry.wwork.g_y + geometry.wwork.g_h) - 1);
    expect_shown_matches();
    view::shot("iconified_1024x768x8");
  });
}

TEST(DrawingMenu, MenuBarRedrawLeavesTheBoardButRefreshesShown) {
  view::run("640x400x1", [] {
    game_test_board(7, 7);
    redraw(&geometry.work);
    const auto before = view::screen_copy();
    std::memset(drawing.shown, -1, sizeof drawing.shown);
    const GRECT bar{geometry.wwork.g_x, geometry.wwork.g_y, geometry.wwork.g_w,
                    static_cast<short>(wmenu_height(shell.wm))};
    redraw(&bar);
    const auto after = view::screen_copy();
    for (int y = geometry.work.g_y; y < geometry.work.g_y + geometry.work.g_h; y++)
      for (int x = geometry.work.g_x; x < geometry.work.g_x + geometry.work.g_w; x++)
        ASSERT_EQ(after[y * view::screen_width() + x], before[y * view::screen_width() + x])
            << x << "," << y;
    expect_shown_matches();
  });
}

TEST(DrawingRules, GridPatternPerZoomAndColour) {
  struct Case {
    unsigned short zoom;
    short colour;
  };
  for (const Case c : {Case{1, 0}, Case{1, 1}, Case{2, 0}, Case{2, 1}}) {
    geometry.zoom = c.zoom;
    shell.std_col.colour = c.colour != 0;
    build_grid_pat();
    for (int i = 0; i < 16; i++) {
      unsigned want;
      if (c.zoom == 1 && c.colour == 0) want = 0x8888u >> (i % 4);
      else if (c.zoom == 1) want = i % 2 ? 0x5555u : 0xAAAAu;
      else if (c.colour == 0) want = 0xC0C0u >> (i & 6);
      else want = (i & 2) ? 0x3333u : 0xCCCCu;
      EXPECT_EQ(static_cast<unsigned short>(drawing.grid_pat[i]), want)
          << "zoom " << c.zoom << " colour " << c.colour << " row " << i;
    }
  }
  // Spot values of the table.
  geometry.zoom = 1;
  shell.std_col.colour = false;
  build_grid_pat();
  EXPECT_EQ(static_cast<unsigned short>(drawing.grid_pat[3]), 0x1111);
  geometry.zoom = 2;
  build_grid_pat();
  EXPECT_EQ(static_cast<unsigned short>(drawing.grid_pat[2]), 0x3030);
  EXPECT_EQ(static_cast<unsigned short>(drawing.grid_pat[7]), 0x0303);
  geometry.zoom = 1;
}

TEST(DrawingRules, GridPenAvoidsTheBackground) {
  struct Case {
    bool colour;
    short background, pursuers, want;
  };
  const Case cases[] = {{true, 0, 1, 8}, {true, 8, 3, 3}, {false, 0, 1, 1}, {false, 1, 0, 0}};
  for (const Case &c : cases) {
    shell.std_col.colour = c.colour;
    drawing.col[3] = c.background;
    drawing.col[0] = c.pursuers;
    EXPECT_EQ(grid_pen(), c.want) << c.colour << " " << c.background;
  }
}

TEST(DrawingRules, ColoursFromTheUserRowOrTheDefaults) {
  struct Case {
    short planes;
    bool colour;
    short red;
    short row[4];
    short want[4];
  };
  const Case cases[] = {
      {4, true, 10, {-1, -1, -1, -1}, {1, 4, 10, 0}},
      {1, false, 1, {-1, -1, -1, -1}, {1, 1, 1, 0}},
      {8, true, 10, {5, -1, 0, 7}, {5, 4, 0, 7}},
      {32, true, 200, {-1, 255, -1, 1}, {1, 255, 200, 1}},
  };
  for (const Case &c : cases) {
    shell.planes = c.planes;
    shell.std_col = {c.colour, c.red};
    std::memcpy(drawing.user_col[c.planes], c.row, sizeof c.row);
    apply_colours();
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(drawing.col[i], c.want[i]) << "planes " << c.planes << " role " << i;
  }
}

}  // namespace

namespace {

// At double size a line is drawn four times, shifted by a pixel to the
// right, down and both; a closed outline goes as one polyline. Both give the
// pixels of the four passes drawn as separate lines, also where the clip cuts.
TEST(DrawingRules, ThickLinesAreTheFourPasses) {
  view::run("1024x768x8", [] {
    toggle_zoom();
    ASSERT_EQ(geometry.zoom, 2);
    short area[4] = {100, 100, 199, 199}, cut[4] = {100, 100, 125, 160};
    struct Shape {
      short n;
      short p[10];
    };
    const Shape shapes[] = {
        {4, {120, 110, 131, 117, 113, 124, 120, 110}},  // a closed head
        {4, {150, 150, 150, 160, 160, 150, 150, 150}},
        {5, {110, 150, 130, 150, 135, 170, 105, 165, 110, 150}},
        {2, {120, 180, 140, 190}},                       // an open shaft
        {3, {160, 110, 170, 120, 180, 110}},             // open, three points
    };
    for (short *clip : {area, cut})
      for (const Shape &sh : shapes) {
        SCOPED_TRACE(testing::Message() << "first point " << sh.p[0] << "," << sh.p[1]
                                        << (clip == cut ? ", cut" : ""));
        auto paint = [&](bool passes) {
          vs_clip(shell.vh, 1, area);
          vswr_mode(shell.vh, MD_REPLACE);
          vsf_interior(shell.vh, FIS_SOLID);
          vsf_perimeter(shell.vh, 0);
          vsf_color(shell.vh, 0);
          vr_recfl(shell.vh, area);
          vs_clip(shell.vh, 1, clip);
          vsl_type(shell.vh, SOLID);
          vsl_width(shell.vh, 1);
          vsl_color(shell.vh, 1);
          short pts[10];
          std::copy(sh.p, sh.p + 2 * sh.n, pts);
          if (!passes) {
            pline(sh.n, pts);
            EXPECT_TRUE(std::equal(pts, pts + 2 * sh.n, sh.p)) << "the points are kept";
          } else {
            for (const auto &d : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
              short moved[10];
              for (int i = 0; i < sh.n; i++) {
                moved[2 * i] = static_cast<short>(sh.p[2 * i] + d.first);
                moved[2 * i + 1] = static_cast<short>(sh.p[2 * i + 1] + d.second);
              }
              v_pline(shell.vh, sh.n, moved);
            }
          }
          vs_clip(shell.vh, 0, nullptr);
          std::vector<int> px;
          for (int y = area[1]; y <= area[3]; y++)
            for (int x = area[0]; x <= area[2]; x++) px.push_back(view::pen(x, y));
          return px;
        };
        const auto want = paint(true);
        if (clip == area) {
          EXPECT_GT(std::count(want.begin(), want.end(), 1), 20);
        }
        EXPECT_EQ(paint(false), want);
      }
  });
}

TEST(DrawingRules, NeighbourMarksAtTheEdgeAndNeverOnPieces) {
  game_test_board(0, 5);
  game_test_zyrok(1, 5);
  int marks = 0;
  for (short r = 0; r < 20; r++)
    for (short c = 0; c < 30; c++) marks += display_code(c, r) >= 16;
  EXPECT_EQ(marks, 4);
  EXPECT_EQ(display_code(0, 4), 17);
  EXPECT_EQ(display_code(1, 4), 18);
  EXPECT_EQ(display_code(0, 6), 23);
  EXPECT_EQ(display_code(1, 6), 24);
  EXPECT_EQ(display_code(1, 5), PIECE_ZYROK);
  EXPECT_EQ(display_code(0, 5), PIECE_PLAYER);
  // Caught: pieces and empty cells only.
  ASSERT_EQ(game_move(0, 0), TURN_CAUGHT);
  for (short r = 0; r < 20; r++)
    for (short c = 0; c < 30; c++) EXPECT_EQ(display_code(c, r), game_cell(c, r));
}

}  // namespace
