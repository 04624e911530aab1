// The images of the three pieces (0 Zyrok, 1 player, 2 rubble), scaled once
// from built-in text patterns to the board's cell size for both zoom levels,
// so that a pattern cell is physically square whatever the pixel shape; and a
// big Zyrok image for the about dialog and the iconified window. Each piece is
// drawn by one clipped raster copy.
#pragma once

#include <cstdint>

#include "platform/gem.h"

// C linkage, as the GEM bindings have: a test's symbol wrapping interposes
// on these functions by their plain names.
extern "C" {

enum { SPRITE_ZYROK = 0, SPRITE_PLAYER = 1, SPRITE_RUBBLE = 2 };

// Workstation handle and a pixel's width and height in micrometres.
void sprite_init(short vh, short pix_w, short pix_h);
// (Re)builds the rasters for a normal cell of cell_w x cell_h and a double one.
void sprite_cell_size(short cell_w, short cell_h);
void sprite_zoom(short zoom);  // zoom > 1 selects the double size
// Centred in the cell at (x, y); transparent in colour, or XOR in colour 1.
void sprite_draw(short index, short x, short y, const GRECT *clip, short colour);
// sprite_draw in each of the n cells whose corners are (xy[2i], xy[2i + 1]):
// one piece in one colour many times, its copies' set-up made once.
void sprite_draw_cells(short index, const short *xy, int n, const GRECT *clip, short colour);
void sprite_xor(short index, short x, short y, const GRECT *clip);
// Adds the bits of piece index, centred in the cell whose corner is (x, y)
// of a one-plane raster (wdwidth words a row, h rows, the first pixel in
// the high bit), to that raster, so that the piece is drawn with the
// raster's copy. The parts outside the raster are left out.
void sprite_stamp(short index, short x, short y, uint16_t *raster, short wdwidth, short h);
// The big image of pattern index, as tall as max_h unless wider than max_w.
void sprite_big(short index, short max_w, short max_h);
void sprite_big_size(short *w, short *h);
void sprite_draw_big(short x, short y, const GRECT *clip, short colour);
void sprite_exit();  // frees every raster

}  // extern "C"
