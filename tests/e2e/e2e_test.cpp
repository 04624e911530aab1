// Whole games played by scripts on the headless machine: the exit code, the
// settings file and the screenshots of each run.
#include <gtest/gtest.h>

#include "play.h"

using namespace e2e;

TEST(Start, EndsCleanlyWithoutInput) {
  Game g;
  g.name = "start";
  Result r = play(g);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(r.has_inf) << "nothing changed: nothing written";
}
