// Pictures of the board as the player sees it, on each kind of screen and at
// both zooms, with and without the grid, after a few turns of a real game.
// Each check reads the pictures' essentials back from the screen; the PNG
// files are for a person to look at.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/revazi.h"
#include "game/game.h"
#include "view.h"

using namespace revazi;

namespace {

struct Screen {
  const char *name, *screen, *pixel;
};
void PrintTo(const Screen &s, std::ostream *os) { *os << s.name; }

class Shots : public testing::TestWithParam<Screen> {};

// Some pieces of every kind on the board, each visible cell drawn as its
// display code says: at least one set pixel per occupied visible cell.
void expect_pieces_shown() {
  int occupied = 0;
  for (int r = 0; r < 20; r++)
    for (int c = 0; c < 30; c++) {
      const int x = geometry.gx + c * geometry.cw, y = geometry.gy + r * geometry.ch;
      if (game_cell(c, r) == 0 || x < geometry.work.g_x || y < geometry.work.g_y ||
          x + geometry.cw > geometry.work.g_x + geometry.work.g_w ||
          y + geometry.ch > geometry.work.g_y + geometry.work.g_h)
        continue;
      occupied++;
      int ink = 0;
      for (int yy = y; yy < y + geometry.ch; yy++)
        for (int xx = x; xx < x + geometry.cw; xx++) ink += view::pen(xx, yy) != drawing.col[3];
      EXPECT_GT(ink, 10) << "cell " << c << "," << r;
    }
  EXPECT_GT(occupied, 0);
}

TEST_P(Shots, BoardAtBothZooms) {
  const Screen s = GetParam();
  view::run(s.screen, [s] {
    ASSERT_GE(window.win, 0);
    // A few turns of the real game, animated as the commands do.
    for (int i = 0; i < 3 && !game_is_over(); i++) {
      if (game_move(i % 2 ? 1 : 0, 1) == TURN_REFUSED) break;
      show_player();
      animate_turn();
      update_cells();
    }
    const std::string base = std::string(s.name);
    view::shot(base + "_zoom1");
    expect_pieces_shown();
    session.grid = 1;
    redraw(&geometry.work);
    view::shot(base + "_zoom1_grid");
    expect_pieces_shown();
    toggle_zoom();
    ASSERT_GE(window.win, 0);
    view::handle_messages();
    view::shot(base + "_zoom2_grid");
    expect_pieces_shown();
    session.grid = 0;
    redraw(&geometry.work);
    view::shot(base + "_zoom2");
    expect_pieces_shown();
  }, s.pixel);
}

INSTANTIATE_TEST_SUITE_P(Screens, Shots,
                         testing::Values(Screen{"mono_640x400", "640x400x1", ""},
                                         Screen{"tall_640x200x2", "640x200x2", "278x556"},
                                         Screen{"colour_320x200x4", "320x200x4", ""},
                                         Screen{"colour_1024x768x8", "1024x768x8", ""}),
                         [](const testing::TestParamInfo<Screen> &i) {
                           return std::string(i.param.name);
                         });

}  // namespace
