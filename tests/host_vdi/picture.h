// A VDI test picture that uses every primitive: pens, fill patterns and
// hatches, line types, polygons, one-plane raster copies in each mode, XOR,
// clipping and text effects; laid out to the screen's size.
#pragma once

void draw_test_picture(short vh);
