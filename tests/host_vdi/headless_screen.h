// A headless screen of Width x Height pixels with as many planes as the
// test's parameter, booted for each test with a virtual workstation open on
// it: vh is its handle, out what opening it answered, pens the pens of the
// depth; solid fills a box in a pen and a writing mode.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/machine/lower.h"
#include "platform/gem.h"

template <int Width, int Height>
class HeadlessScreen : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    host::Config c;
    c.display = host::Display::Headless;
    c.width = Width;
    c.height = Height;
    c.planes = GetParam();
    std::string error;
    ASSERT_TRUE(host::try_boot(c, &error)) << error;
    vh = host::vdi_screen_handle();
    short in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
    v_opnvwk(in, &vh, out);
    ASSERT_GT(vh, 1);
    pens = 1 << GetParam();
  }
  void TearDown() override {
    v_clsvwk(vh);
    host::shutdown();
  }
  void solid(int pen, int x0, int y0, int x1, int y1, int mode = MD_REPLACE) {
    vswr_mode(vh, static_cast<short>(mode));
    vsf_interior(vh, FIS_SOLID);
    vsf_color(vh, static_cast<short>(pen));
    short p[4] = {static_cast<short>(x0), static_cast<short>(y0), static_cast<short>(x1),
                  static_cast<short>(y1)};
    vr_recfl(vh, p);
  }

  short vh = 0;
  short out[57] = {};
  int pens = 2;
};
