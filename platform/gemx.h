// The GEM extensions the program calls beside the bindings of gem.h: the
// off-screen bitmap workstations of the VDI (EdDI).
#pragma once

#include "gem.h"

extern "C" {

// An off-screen bitmap workstation (EdDI). On entry *handle is a screen
// workstation; on return the bitmap's handle, 0 on failure. With
// bitmap->fd_addr set, the bitmap is that raster (device-specific form, one
// plane or the screen's number), whose pixels are read when it opens; with
// it null, a white raster of work_in[11] + 1 x work_in[12] + 1 pixels (the
// screen's size where those are 0) and fd_nplanes planes (0: the screen's)
// is allocated and described in *bitmap. work_in: v_opnvwk's eleven words,
// then the size; 20 words. Every call on the handle draws into the raster
// before it returns; what is written into the raster's memory otherwise
// while the workstation is open is not seen by its later calls.
void v_opnbm(short work_in[], MFDB *bitmap, short *handle, short work_out[]);
// Closes a bitmap workstation; a raster it allocated is freed with it.
void v_clsbm(short handle);

}  // extern "C"
