// The VDI's workstations and their attributes, over the one framebuffer.
// The drawing calls are in vdi_fill.cpp, vdi_line.cpp, vdi_text.cpp and
// vdi_raster.cpp; they reach the workstations through vdi_inner.h.
//
// Handle 1 is the screen workstation (the AES's); v_opnvwk opens virtual
// workstations 2 .. kMaxWs over it, each with its own attributes and clip
// rectangle. Every drawing call works out the area it may touch (the screen,
// cut to the clip rectangle when clipping is on) before it writes, so no
// call writes outside the framebuffer whatever its arguments, and marks what
// it changed as damage. Writing modes act on pixel values in hardware form
// (lower.h), so XOR turns white into black as on a GEM screen. Every pixel
// holds a pen below the screen's number of pens (every pen written is
// checked or comes from a pixel value), which the closed form of inversion
// in vdi_pixels.h relies on.
//
// Memory rasters of this screen (vro_cpyfm) come in two forms, chosen by
// fd_stand: device-specific (0), the planes interleaved word by word as on
// GEM's interleaved screens: row r, word column k, plane p at word
// (r * fd_wdwidth + k) * fd_nplanes + p; and standard (1), plane after plane:
// plane p, row r, word column k at word (p * fd_h + r) * fd_wdwidth + k. Both
// take fd_wdwidth * fd_h * fd_nplanes words; the most significant bit of a
// word is the leftmost pixel, plane p holds bit p of the pixel value.
//
// v_opnbm opens a bitmap workstation over such a raster in device-specific
// form, of one plane or the screen's number: its calls draw into pixels of
// its own (a pen a pixel, as the screen's) and write each call's changed box
// through to the raster before they return; the raster is read once, when
// the workstation opens. Every call sets the workstation it draws on as the
// target (get), so the drawing code reads and writes the target, and
// only a call on a screen workstation marks damage.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/machine/lower.h"
#include "host/machine/vdi_inner.h"
#include "platform/gem.h"
#include "platform/gemx.h"

namespace host::vdi {
namespace {

struct State {
  Ws ws[kMaxWs + 1];
  int hidden = 0;  // pointer hiding depth
  Bitmap *target = nullptr;  // the bitmap the last call draws into; null: the screen
  // The screen's description as the last call found it: framebuffer() is one
  // object for the program's life, kept here so that a call's helpers need
  // not ask for it again.
  Framebuffer *screen = nullptr;
} s;

// Sets an attribute of workstation handle to value when that lies in lo .. hi,
// else to fallback; answers the attribute as set, 0 for a bad handle.
short set_attribute(short handle, int Ws::*attribute, int value, int lo, int hi, int fallback) {
  Ws *w = get(handle);
  if (!w) return 0;
  w->*attribute = value >= lo && value <= hi ? value : fallback;
  return static_cast<short>(w->*attribute);
}

short set_pen(short handle, int Ws::*attribute, int pen) {
  if (!get(handle)) return 0;
  return set_attribute(handle, attribute, pen, 0, target().pens - 1, G_BLACK);
}

// Closes the bitmap of workstation w, if it has one.
void drop_bitmap(Ws &w) {
  if (!w.bitmap) return;
  if (s.target == w.bitmap) s.target = nullptr;
  std::free(w.bitmap->fb.pixels);
  if (w.bitmap->owned) std::free(w.bitmap->words);
  delete w.bitmap;
  w.bitmap = nullptr;
}

// A new workstation's attributes: the defaults, then work_in's (v_opnvwk's
// eleven words) where they are valid.
void open_ws(Ws &w, const short work_in[]) {
  w = Ws{};
  w.open = true;
  std::fill(std::begin(w.udpat), std::end(w.udpat), 0xFFFF);
  if (!work_in) return;
  if (work_in[1] >= 1 && work_in[1] <= 7) w.line_type = work_in[1];
  w.line_color = pen_ok(work_in[2]);
  w.text_color = pen_ok(work_in[6]);
  if (work_in[7] >= 0 && work_in[7] <= 4) w.interior = work_in[7];
  if (work_in[8] >= 1 && work_in[8] <= (w.interior == FIS_HATCH ? 12 : 24)) w.style = work_in[8];
  w.fill_color = pen_ok(work_in[9]);
}

// The first free handle for a virtual or bitmap workstation, 0 when none.
short free_handle() {
  for (int h = kScreenHandle + 1; h <= kMaxWs; ++h)
    if (!s.ws[h].open) return static_cast<short>(h);
  return 0;
}

}  // namespace

Ws *get(short handle) {
  if (handle < 1 || handle > kMaxWs || !s.ws[handle].open) return nullptr;
  Framebuffer &fb = framebuffer();
  if (!fb.pixels) return nullptr;
  s.screen = &fb;
  s.target = s.ws[handle].bitmap;
  return &s.ws[handle];
}

Framebuffer &target() { return s.target ? s.target->fb : s.screen ? *s.screen : framebuffer(); }

void damage_box(const Box &b) {
  if (empty(b)) return;
  if (!s.target) {
    damage(b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
    return;
  }
  const Box in = meet(b, {0, 0, s.target->fb.width - 1, s.target->fb.height - 1});
  if (!empty(in)) write_through(*s.target, in);
}

}  // namespace host::vdi

namespace host {

void vdi_reset() {
  auto &s = vdi::s;
  for (vdi::Ws &w : s.ws) vdi::drop_bitmap(w);
  s.target = nullptr;
  for (vdi::Ws &w : s.ws) w = vdi::Ws{};
  vdi::Ws &screen = s.ws[vdi::kScreenHandle];
  screen.open = true;
  std::fill(std::begin(screen.udpat), std::end(screen.udpat), 0xFFFF);
  s.hidden = 0;
}

bool pointer_hidden() { return vdi::s.hidden > 0; }

short vdi_screen_handle() { return vdi::kScreenHandle; }

}  // namespace host

using host::vdi::Box;
using host::vdi::Ws;
namespace vdi = host::vdi;

extern "C" {

void v_opnvwk(short work_in[], short *handle, short work_out[]) {
  if (!handle) return;
  const short h = host::framebuffer().pixels && *handle == vdi::kScreenHandle ? vdi::free_handle() : 0;
  *handle = h;
  if (!h) return;
  vdi::s.target = nullptr;
  vdi::open_ws(vdi::s.ws[h], work_in);
  if (work_out) vq_extnd(h, 0, work_out);
}

void v_clsvwk(short handle) {
  if (handle <= vdi::kScreenHandle || handle > vdi::kMaxWs) return;
  vdi::drop_bitmap(vdi::s.ws[handle]);
  vdi::s.ws[handle].open = false;
}

void v_opnbm(short work_in[], MFDB *bitmap, short *handle, short work_out[]) {
  if (!handle) return;
  const short parent = *handle;
  *handle = 0;
  const Ws *p = vdi::get(parent);
  if (!p || p->bitmap || !bitmap) return;
  const host::Framebuffer &screen = host::framebuffer();
  // The raster: the caller's, as its MFDB describes it, or a new one of
  // work_in's size (the screen's where that gives none) and fd_nplanes
  // planes (the screen's for 0).
  const bool given = bitmap->fd_addr != nullptr;
  int w = bitmap->fd_w, h = bitmap->fd_h, planes = bitmap->fd_nplanes, wdwidth = bitmap->fd_wdwidth;
  if (!given) {
    w = work_in && work_in[11] > 0 ? work_in[11] + 1 : screen.width;
    h = work_in && work_in[12] > 0 ? work_in[12] + 1 : screen.height;
    planes = planes == 0 ? screen.planes : planes;
    wdwidth = (w + 15) / 16;
  }
  if (w < 1 || h < 1 || w > 32767 || h > 32767 || (planes != 1 && planes != screen.planes) ||
      wdwidth < (w + 15) / 16 || (given && bitmap->fd_stand != 0) ||
      static_cast<long long>(w) * h > (1LL << 24))
    return;
  const short slot = vdi::free_handle();
  if (!slot) return;
  const size_t words = static_cast<size_t>(wdwidth) * static_cast<size_t>(h) * static_cast<size_t>(planes);
  auto *m = new vdi::Bitmap;
  m->fb.width = w;
  m->fb.height = h;
  m->fb.planes = planes;
  m->fb.pens = 1 << planes;
  m->fb.pixels = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h), 1));
  m->words = given ? static_cast<uint16_t *>(bitmap->fd_addr) : static_cast<uint16_t *>(std::calloc(words, 2));
  m->wdwidth = wdwidth;
  m->owned = !given;
  Ws &ws = vdi::s.ws[slot];
  if (!m->fb.pixels || !m->words) {
    ws.bitmap = m;
    vdi::drop_bitmap(ws);
    return;
  }
  vdi::s.target = m;  // the pens of work_in are checked against the bitmap's
  vdi::open_ws(ws, work_in);
  ws.bitmap = m;
  // The raster's pixels as pens.
  const vdi::Surface r = vdi::raster_of(*m);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m->fb.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(vdi::target_pen(r.get(x, y)));
  if (!given) {
    bitmap->fd_addr = m->words;
    bitmap->fd_w = static_cast<short>(w);
    bitmap->fd_h = static_cast<short>(h);
    bitmap->fd_wdwidth = static_cast<short>(wdwidth);
    bitmap->fd_stand = 0;
    bitmap->fd_nplanes = static_cast<short>(planes);
  }
  *handle = slot;
  if (work_out) vq_extnd(slot, 0, work_out);
}

void v_clsbm(short handle) {
  if (handle > vdi::kScreenHandle && handle <= vdi::kMaxWs && vdi::s.ws[handle].bitmap) v_clsvwk(handle);
}

short vq_color(short handle, short index, short, short rgb[3]) {
  if (!vdi::get(handle) || index < 0 || index >= vdi::target().pens) return -1;
  if (rgb) host::pen_rgb1000(index, rgb);
  return index;
}

void vq_extnd(short handle, short flag, short work_out[]) {
  Ws *w = vdi::get(handle);
  if (!w || !work_out) return;
  const host::Framebuffer &fb = vdi::target();
  const host::Config &c = host::config();
  std::fill(work_out, work_out + 57, 0);
  if (flag == 0) {
    work_out[0] = static_cast<short>(fb.width - 1);
    work_out[1] = static_cast<short>(fb.height - 1);
    work_out[3] = static_cast<short>(host::booted() ? c.pix_w : 278);
    work_out[4] = static_cast<short>(host::booted() ? c.pix_h : 278);
    work_out[6] = 7;    // line types
    work_out[8] = 6;    // marker types
    work_out[10] = 1;   // fonts
    work_out[11] = 24;  // patterns
    work_out[12] = 12;  // hatches
    work_out[13] = static_cast<short>(fb.pens);
    work_out[35] = fb.planes > 1;  // colour capability
    work_out[37] = 1;              // fill area
    work_out[39] = static_cast<short>(fb.pens);
    work_out[40] = 2;  // locator
    work_out[44] = 2;  // device: input and output
    work_out[51] = static_cast<short>(host::font_width());
    work_out[52] = static_cast<short>(host::font_height());
  } else {
    work_out[0] = 4;  // screen type
    work_out[1] = static_cast<short>(fb.pens);
    work_out[2] = 0x0F;  // text effects
    work_out[4] = static_cast<short>(fb.planes);
    work_out[5] = 0;  // fixed palette
    work_out[9] = 4;  // writing modes
    work_out[16] = 2;
    work_out[19] = w->clip_on;
    Box a = vdi::area_of(*w);
    work_out[45] = static_cast<short>(a.x0);
    work_out[46] = static_cast<short>(a.y0);
    work_out[47] = static_cast<short>(a.x1);
    work_out[48] = static_cast<short>(a.y1);
  }
}

void vs_clip(short handle, short clip_flag, short pxy[]) {
  Ws *w = vdi::get(handle);
  if (!w) return;
  w->clip_on = clip_flag != 0 && pxy;
  if (w->clip_on) w->clip = vdi::corners(pxy);
}

short vswr_mode(short handle, short mode) {
  return vdi::set_attribute(handle, &Ws::mode, mode, MD_REPLACE, MD_ERASE, MD_REPLACE);
}

short vsf_interior(short handle, short style) {
  const short interior = vdi::set_attribute(handle, &Ws::interior, style, FIS_HOLLOW, FIS_USER, FIS_HOLLOW);
  Ws *w = vdi::get(handle);
  if (w && interior == FIS_HATCH && w->style > 12) w->style = 1;
  return interior;
}

short vsf_style(short handle, short index) {
  Ws *w = vdi::get(handle);
  if (!w) return 0;
  w->style = index >= 1 && index <= (w->interior == FIS_HATCH ? 12 : 24) ? index : 1;
  return static_cast<short>(w->style);
}

short vsf_color(short handle, short index) { return vdi::set_pen(handle, &Ws::fill_color, index); }

short vsf_perimeter(short handle, short on) {
  Ws *w = vdi::get(handle);
  if (!w) return 0;
  w->perimeter = on != 0;
  return w->perimeter;
}

void vsf_udpat(short handle, short pattern[], short planes) {
  Ws *w = vdi::get(handle);
  if (!w || !pattern || (planes != 1 && planes != vdi::target().planes)) return;
  std::memcpy(w->udpat, pattern, static_cast<size_t>(planes) * 16 * sizeof(short));
  w->udpat_planes = planes;
}

short vsl_type(short handle, short style) {
  return vdi::set_attribute(handle, &Ws::line_type, style, SOLID, USERLINE, SOLID);
}

short vsl_color(short handle, short index) { return vdi::set_pen(handle, &Ws::line_color, index); }

// Lines are one pixel wide whatever is asked; the realised width is answered.
short vsl_width(short handle, short) { return vdi::get(handle) ? 1 : 0; }

short vst_color(short handle, short index) { return vdi::set_pen(handle, &Ws::text_color, index); }

void vst_alignment(short handle, short hor, short vert, short *hor_out, short *vert_out) {
  Ws *w = vdi::get(handle);
  if (!w) return;
  w->text_hor = hor >= 0 && hor <= 2 ? hor : 0;
  w->text_vert = vert >= 0 && vert <= 5 ? vert : 0;
  if (hor_out) *hor_out = static_cast<short>(w->text_hor);
  if (vert_out) *vert_out = static_cast<short>(w->text_vert);
}

// Bold, light, italic and underline; outline and shadow are not offered.
short vst_effects(short handle, short effects) {
  Ws *w = vdi::get(handle);
  if (!w) return 0;
  return static_cast<short>(w->effects = effects & 0x0F);
}

void v_hide_c(short handle) {
  if (vdi::get(handle)) ++vdi::s.hidden;
}

void v_show_c(short handle, short reset) {
  if (!vdi::get(handle)) return;
  if (reset == 0) vdi::s.hidden = 0;
  else if (vdi::s.hidden > 0) --vdi::s.hidden;
}

}  // extern "C"
