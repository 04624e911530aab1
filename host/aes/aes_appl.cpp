// The application's registration with the AES: the global array, the
// program's name, the screen lock and mouse control, the pointer, and the
// inquiries (mt_graf_handle, mt_graf_mkstate, mt_appl_find, mt_appl_getinfo).
// One application runs: the program. Registration owns the machine's life:
// mt_appl_init boots the machine and opens the AES's workstation;
// mt_appl_exit removes every window, gives back all the AES took and shuts
// the machine down, so that a later mt_appl_init starts afresh.
// Lock counts never go below zero: an END without a BEG is refused.
#include <cstring>

#include "host/aes/aes.h"

short aes_global[AES_GLOBMAX] = {};

namespace host {
namespace {

// The screen workstation of the VDI, always open.
constexpr short kPhysical = 1;

struct State {
  bool registered = false;
  short apid = -1;
  int update = 0;   // BEG_UPDATE depth
  int mctrl = 0;    // BEG_MCTRL depth
  int hidden = 0;   // M_OFF depth
  bool ap_term = false;
  char name[9] = {};
} s;

}  // namespace

bool aes_screen_locked() { return s.update > 0; }
bool aes_mouse_control() { return s.mctrl > 0; }

GRECT aes_desk() {
  const Framebuffer &fb = framebuffer();
  short strip = static_cast<short>(aes_strip_height());
  return {0, strip, static_cast<short>(fb.width), static_cast<short>(fb.height - strip)};
}

int aes_strip_height() { return font_height() + 3; }

namespace aes {

short apid() { return s.apid; }

GRECT screen_rect() {
  const Framebuffer &fb = framebuffer();
  return {0, 0, static_cast<short>(fb.width), static_cast<short>(fb.height)};
}

int gadget() { return font_height() + 3; }

void reset_locks() {
  s.update = s.mctrl = 0;
}

}  // namespace aes

namespace {

// Gives back all the AES took for the application; the machine stays up.
void unregister() {
  aes::windows_reset();
  aes::events_reset();
  aes::menu_reset();
  aes::reset_locks();
  while (s.hidden > 0) {
    v_show_c(aes_vdi(), 0);
    --s.hidden;
  }
  aes::draw_close();
  s.registered = false;
  s.apid = -1;
}

}  // namespace
}  // namespace host

using namespace host;

extern "C" {

short mt_appl_init(short *global) {
  boot();
  if (s.registered) unregister();
  const Config &c = config();
  aes::draw_open(kPhysical);
  aes::windows_reset();
  aes::events_reset();
  aes::menu_reset();
  aes::reset_locks();
  s.hidden = 0;
  s.ap_term = false;
  s.name[0] = 0;
  s.apid = c.single ? 0 : 1;
  s.registered = true;
  short *g = global ? global : aes_global;
  std::memset(g, 0, sizeof(short) * AES_GLOBMAX);
  g[0] = static_cast<short>(c.aes_version);
  g[1] = c.single ? 1 : -1;
  g[2] = s.apid;
  if (g != aes_global) std::memcpy(aes_global, g, sizeof(short) * AES_GLOBMAX);
  // The desktop shows at once: background and strip.
  aes::clip(aes::screen_rect());
  aes::draw_strip(aes::screen_rect());
  aes::draw_desktop(aes_desk());
  return s.apid;
}

short mt_appl_exit(short *) {
  if (!s.registered) return 0;
  unregister();
  shutdown();
  return 1;
}

short mt_appl_find(const char *name, short *) {
  if (!name) return -1;
  if (std::strcmp(name, "?AGI") == 0) return config().agi ? 0 : -1;
  if (!s.registered || !s.name[0]) return -1;
  // Names compare as GEM keeps them: eight characters, blank padded.
  char want[9];
  std::memset(want, ' ', 8);
  want[8] = 0;
  for (int i = 0; i < 8 && name[i]; ++i) want[i] = name[i];
  return std::strcmp(want, s.name) == 0 ? s.apid : -1;
}

short mt_appl_getinfo(short type, short *out1, short *out2, short *out3, short *out4,
                      short *) {
  short o[4] = {0, 0, 0, 0};
  const Config &c = config();
  bool supported = c.aes_version >= 0x400 || c.agi;
  short result = 0;
  if (supported) {
    result = 1;
    switch (type) {
      case AES_LARGEFONT:
      case AES_SMALLFONT:
        o[0] = static_cast<short>(font_height());
        o[1] = 1;  // system font id
        break;
      case AES_SYSTEM:
        o[1] = static_cast<short>(framebuffer().pens);
        break;
      case AES_LANGUAGE:
        break;  // 0: English
      case AES_WINDOW:
        o[0] = c.iconify ? 0x80 : 0;  // WF_ICONIFY
        break;
      default:
        result = 0;
        break;
    }
  }
  if (out1) *out1 = o[0];
  if (out2) *out2 = o[1];
  if (out3) *out3 = o[2];
  if (out4) *out4 = o[3];
  return result;
}

short mt_menu_register(short apid, const char *name, short *) {
  if (!s.registered || apid != s.apid || !name) return -1;
  // Kept the way mt_appl_find compares: the first eight characters after
  // the leading blanks of a menu name, blank padded.
  while (*name == ' ') ++name;
  std::memset(s.name, ' ', 8);
  s.name[8] = 0;
  for (int i = 0; i < 8 && name[i]; ++i) s.name[i] = name[i];
  // The name on the screen too (the window's title), without the blanks.
  std::string shown(name);
  shown.erase(shown.find_last_not_of(' ') + 1);
  if (!shown.empty()) host::set_program_title(shown);
  return s.apid;
}

short mt_shel_write(short mode, short, short, const void *, const char *, short *) {
  if (mode == 9) {  // the program's extended abilities: it understands AP_TERM
    s.ap_term = true;
    return 1;
  }
  return 0;
}

short mt_graf_handle(short *wchar, short *hchar, short *wbox, short *hbox, short *) {
  if (wchar) *wchar = static_cast<short>(font_width());
  if (hchar) *hchar = static_cast<short>(font_height());
  if (wbox) *wbox = static_cast<short>(font_width() + 2);
  if (hbox) *hbox = static_cast<short>(font_height() + 3);
  return kPhysical;
}

short mt_graf_mouse(short form, const MFORM *, short *) {
  if (!s.registered) return 0;
  if (form == M_OFF) {
    v_hide_c(aes_vdi());
    ++s.hidden;
  } else if (form == M_ON) {
    if (s.hidden == 0) return 1;  // not hidden by us: nothing to undo
    v_show_c(aes_vdi(), 0);
    --s.hidden;
  }
  return 1;  // the pointer's shape is the host's own arrow
}

short mt_graf_mkstate(short *mx, short *my, short *button_state, short *key_state, short *) {
  if (mx) *mx = aes::mouse_x();
  if (my) *my = aes::mouse_y();
  if (button_state) *button_state = static_cast<short>(aes::buttons());
  if (key_state) *key_state = static_cast<short>(aes::kstate());
  return 1;
}

short mt_wind_update(short code, short *) {
  switch (code & 0xFF) {
    case BEG_UPDATE:
      ++s.update;
      return 1;
    case END_UPDATE:
      if (s.update == 0) return 0;
      --s.update;
      return 1;
    case BEG_MCTRL:
      ++s.mctrl;
      return 1;
    case END_MCTRL:
      if (s.mctrl == 0) return 0;
      --s.mctrl;
      return 1;
    default:
      return 0;
  }
}

short rc_intersect(const GRECT *r1, GRECT *r2) {
  if (!r1 || !r2) return 0;
  return aes::intersect(*r1, r2) ? 1 : 0;
}

}  // extern "C"
