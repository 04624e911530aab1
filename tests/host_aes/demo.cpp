// A small GEM program of two overlapping windows, for looking at the AES:
// each window's work area is drawn through its rectangle list, and every
// window message is answered as a GEM program answers it. Each message it
// receives is printed on standard output ("WM_MOVED 2 ..."), so that a test
// driving the real window can see what the gadgets sent. It ends on
// AP_TERM or when both windows are closed.
#include <cstdio>

#include "platform/gem.h"

namespace {

short vh = 0;
struct Win {
  short handle = -1;
  short kind;
  GRECT start;
  const char *name, *info;
  short colour, pattern;
  short hpos = 0, vpos = 0;
};
Win wins[2] = {
    {-1, 0x4FFF, {40, 60, 340, 240}, " First window ", "Rectangle list, redrawn in pieces", 4, 2},
    {-1, 0x0FFF, {220, 150, 360, 200}, " Second window ", "All gadgets but the iconifier", 2, 5},
};

Win *find(short h) {
  for (Win &w : wins)
    if (w.handle == h) return &w;
  return nullptr;
}

void draw(Win &w, GRECT area) {
  GRECT work;
  mt_wind_get_grect(w.handle, WF_WORKXYWH, &work, aes_global);
  mt_wind_update(BEG_UPDATE, aes_global);
  mt_graf_mouse(M_OFF, nullptr, aes_global);
  GRECT r;
  mt_wind_get_grect(w.handle, WF_FIRSTXYWH, &r, aes_global);
  while (r.g_w > 0 && r.g_h > 0) {
    GRECT c = area;
    if (rc_intersect(&r, &c)) {
      short pxy[4] = {c.g_x, c.g_y, static_cast<short>(c.g_x + c.g_w - 1),
                      static_cast<short>(c.g_y + c.g_h - 1)};
      vs_clip(vh, 1, pxy);
      vswr_mode(vh, MD_REPLACE);
      vsf_interior(vh, FIS_SOLID);
      vsf_color(vh, G_WHITE);
      vr_recfl(vh, pxy);
      // A box with a pattern and a cross, offset by the slider positions.
      short ox = static_cast<short>(work.g_x + 20 - w.hpos / 10);
      short oy = static_cast<short>(work.g_y + 20 - w.vpos / 10);
      short box[4] = {ox, oy, static_cast<short>(ox + 200), static_cast<short>(oy + 120)};
      vsf_interior(vh, FIS_PATTERN);
      vsf_style(vh, w.pattern);
      vsf_color(vh, w.colour);
      vr_recfl(vh, box);
      short cross[4] = {work.g_x, work.g_y, static_cast<short>(work.g_x + work.g_w - 1),
                        static_cast<short>(work.g_y + work.g_h - 1)};
      vsl_color(vh, G_BLACK);
      v_pline(vh, 2, cross);
      vst_color(vh, G_BLACK);
      v_gtext(vh, static_cast<short>(work.g_x + 8), static_cast<short>(work.g_y + work.g_h - 8),
              w.name);
    }
    mt_wind_get_grect(w.handle, WF_NEXTXYWH, &r, aes_global);
  }
  vs_clip(vh, 0, nullptr);
  mt_graf_mouse(M_ON, nullptr, aes_global);
  mt_wind_update(END_UPDATE, aes_global);
}

const char *name_of(short m) {
  switch (m) {
    case WM_REDRAW: return "WM_REDRAW";
    case WM_TOPPED: return "WM_TOPPED";
    case WM_CLOSED: return "WM_CLOSED";
    case WM_FULLED: return "WM_FULLED";
    case WM_ARROWED: return "WM_ARROWED";
    case WM_HSLID: return "WM_HSLID";
    case WM_VSLID: return "WM_VSLID";
    case WM_SIZED: return "WM_SIZED";
    case WM_MOVED: return "WM_MOVED";
    case WM_ICONIFY: return "WM_ICONIFY";
    case WM_UNICONIFY: return "WM_UNICONIFY";
    case AP_TERM: return "AP_TERM";
    default: return static_cast<unsigned short>(m) == 0xC010 ? "COLOUR_DROP" : "OTHER";
  }
}

}  // namespace

int main() {
  if (mt_appl_init(aes_global) < 0) return 1;
  short work_in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, work_out[57];
  vh = mt_graf_handle(nullptr, nullptr, nullptr, nullptr, aes_global);
  v_opnvwk(work_in, &vh, work_out);
  short vert, hor;
  vst_alignment(vh, 0, 0, &hor, &vert);
  for (Win &w : wins) {
    GRECT desk;
    mt_wind_get_grect(0, WF_WORKXYWH, &desk, aes_global);
    w.handle = mt_wind_create(w.kind, desk.g_x, desk.g_y, desk.g_w, desk.g_h, aes_global);
    mt_wind_set_str(w.handle, WF_NAME, w.name, aes_global);
    mt_wind_set_str(w.handle, WF_INFO, w.info, aes_global);
    mt_wind_set(w.handle, WF_HSLSIZE, 400, 0, 0, 0, aes_global);
    mt_wind_set(w.handle, WF_VSLSIZE, 300, 0, 0, 0, aes_global);
    mt_wind_open_grect(w.handle, &w.start, aes_global);
  }
  int open = 2;
  bool quit = false;
  while (!quit && open > 0) {
    short msg[8];
    short x, y, b, k, key, n;
    short ev = mt_evnt_multi(MU_MESAG | MU_BUTTON, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, msg,
                             0, &x, &y, &b, &k, &key, &n, aes_global);
    if (ev & MU_BUTTON) std::printf("BUTTON %d %d\n", x, y);
    if (!(ev & MU_MESAG)) continue;
    std::printf("%s %d %d %d %d %d\n", name_of(msg[0]), msg[3], msg[4], msg[5], msg[6], msg[7]);
    std::fflush(stdout);
    if (msg[0] == AP_TERM) break;
    Win *w = find(msg[3]);
    if (!w) continue;
    GRECT r{msg[4], msg[5], msg[6], msg[7]};
    switch (msg[0]) {
      case WM_REDRAW: draw(*w, r); break;
      case WM_TOPPED: mt_wind_set(w->handle, WF_TOP, w->handle, 0, 0, 0, aes_global); break;
      case WM_CLOSED:
        mt_wind_close(w->handle, aes_global);
        mt_wind_delete(w->handle, aes_global);
        w->handle = -1;
        --open;
        break;
      case WM_FULLED: {
        GRECT cur, full, prev;
        mt_wind_get_grect(w->handle, WF_CURRXYWH, &cur, aes_global);
        mt_wind_get_grect(w->handle, WF_FULLXYWH, &full, aes_global);
        mt_wind_get_grect(w->handle, WF_PREVXYWH, &prev, aes_global);
        bool is_full = cur.g_x == full.g_x && cur.g_y == full.g_y && cur.g_w == full.g_w &&
                       cur.g_h == full.g_h;
        mt_wind_set_grect(w->handle, WF_CURRXYWH, is_full ? &prev : &full, aes_global);
        break;
      }
      case WM_MOVED:
      case WM_SIZED: mt_wind_set_grect(w->handle, WF_CURRXYWH, &r, aes_global); break;
      case WM_ICONIFY: mt_wind_set_grect(w->handle, WF_ICONIFY, &r, aes_global); break;
      case WM_UNICONIFY: mt_wind_set_grect(w->handle, WF_UNICONIFY, &r, aes_global); break;
      case WM_HSLID:
      case WM_VSLID:
      case WM_ARROWED: {
        short *pos = msg[0] == WM_VSLID || (msg[0] == WM_ARROWED && msg[4] < 4) ? &w->vpos
                                                                                 : &w->hpos;
        if (msg[0] == WM_ARROWED) {
          static const short step[8] = {-300, 300, -50, 50, -300, 300, -50, 50};
          *pos = static_cast<short>(*pos + step[msg[4] & 7]);
        } else {
          *pos = msg[4];
        }
        *pos = *pos < 0 ? 0 : *pos > 1000 ? 1000 : *pos;
        mt_wind_set(w->handle, pos == &w->vpos ? WF_VSLIDE : WF_HSLIDE, *pos, 0, 0, 0, aes_global);
        GRECT work;
        mt_wind_get_grect(w->handle, WF_WORKXYWH, &work, aes_global);
        draw(*w, work);
        break;
      }
      default: break;
    }
  }
  for (Win &w : wins)
    if (w.handle > 0) mt_wind_delete(w.handle, aes_global);
  v_clsvwk(vh);
  mt_appl_exit(aes_global);
  return 0;
}
