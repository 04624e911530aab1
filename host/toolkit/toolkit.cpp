// The GEM toolkit of the hosted machine: registration and release, tree
// preparation, the desktop menu bar, windowed dialogs, the modal windowed
// alert, pointer hiding and screen area save and restore. It is built on the
// AES and VDI bindings, and on the machine's inside where GEM has no binding
// for what it needs: the framebuffer's size (the saved background's
// buffer), the configuration (the program's folder), and the AES's own
// queue and alert texts (a message given back in its place, whether the
// program is ending, the parsing of an alert).
//
// It owns: the registration (gl_apid and the gl_ values), the loaded
// resource file, its own VDI workstation (for the objects it draws itself),
// the list of windowed dialogs, the title records that fix_dial creates, the
// alert tree cf_alert_box with the texts of the alert being shown, and the
// pointer hiding count, and the buffer of the one saved background.
//
// Invariants: a dialog's win_handle is not negative exactly while WD_OPEN is
// set in its mode, unless the program cleared both itself after AC_CLOSE (the
// AES has then taken the window away itself); an
// alert's texts are copies bounded by fixed buffers, so no alert text from a
// file can overrun the tree; every drawing pass that the toolkit starts holds
// the screen lock and hides the pointer.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <new>
#include <string>

#include "host/aes/aes.h"
#include "host/machine/host.h"
#include "platform/gem.h"
#include "platform/grect.h"
#include "platform/hostsys.h"
#include "platform/toolkit.h"

extern "C" {
short gl_apid = -1;
short gl_wchar = 8, gl_hchar = 16;
short gl_wbox = 10, gl_hbox = 18;
GRECT gl_desk = {0, 0, 0, 0};
char gl_appdir[4096] = "";
}

namespace {

// The windowed alert; do_walert is its binding.
short walert(short def_button, short undo_button, const char *alert, const char *title);

// ---------------------------------------------------------------- state

short vdi = 0;            // the toolkit's workstation, 0 while none
short vdi_planes = 1;
bool rsc_loaded = false;
OBJECT *menu_shown = nullptr;
int mouse_hidden = 0;
void (*mdial_cb)(short msg[8]) = nullptr;
WDIALOG *dialogs = nullptr;

// The one saved background: the screen's pixels of the area x, y, w, h as
// they lie in the framebuffer, row after row, in a buffer of the whole
// screen's size taken at start-up, so a box's opening allocates nothing.
struct Background {
  std::unique_ptr<uint8_t[]> pixels;
  bool held = false;  // a saved area waits to be put back
  int x = 0, y = 0, w = 0, h = 0;
} background;

// What fix_dial made of a title line: the drawing block and the text.
struct TitleRecord {
  USERBLK blk;
  const char *text;
  short just;  // 0 left, 1 right, 2 centred
};
std::list<TitleRecord> titles;

short draw_separator(PARMBLK *pb);
short draw_title(PARMBLK *pb);
short draw_alert_icon(PARMBLK *pb);

USERBLK separator_blk = {draw_separator, 0};

// ---------------------------------------------------------------- alert tree

constexpr int kMaxLines = host::kAlertLines, kMaxButtons = host::kAlertButtons;
constexpr int kLineChars = host::kAlertLineLen, kButtonChars = host::kAlertButtonLen;
enum { AL_ROOT = 0, AL_ICON = 1, AL_LINE0 = 2, AL_BUTTON0 = AL_LINE0 + kMaxLines,
       AL_COUNT = AL_BUTTON0 + kMaxButtons };

char alert_lines[kMaxLines][kLineChars + 1];
char alert_buttons[kMaxButtons][kButtonChars + 1];
char alert_title[80];
USERBLK alert_icon_blk = {draw_alert_icon, 0};

// Root: a white box without a frame (the window is the frame); a chain of
// icon, lines and buttons, all hidden until an alert lays them out.
OBJECT alert_tree[AL_COUNT];

void build_alert_tree() {
  for (int i = 0; i < AL_COUNT; ++i) {
    OBJECT &ob = alert_tree[i];
    ob = OBJECT{};
    ob.ob_next = i == 0 ? -1 : (i + 1 < AL_COUNT ? short(i + 1) : 0);
    ob.ob_head = ob.ob_tail = -1;
    ob.ob_flags = i == 0 ? OF_NONE : OF_HIDETREE;
  }
  alert_tree[AL_ROOT].ob_type = G_BOX;
  alert_tree[AL_ROOT].ob_head = 1;
  alert_tree[AL_ROOT].ob_tail = AL_COUNT - 1;
  alert_tree[AL_ROOT].ob_spec.index = 0x00001170;  // solid white, no frame
  alert_tree[AL_ICON].ob_type = G_USERDEF;
  alert_tree[AL_ICON].ob_spec.userblk = &alert_icon_blk;
  for (int i = 0; i < kMaxLines; ++i) {
    alert_tree[AL_LINE0 + i].ob_type = G_STRING;
    alert_tree[AL_LINE0 + i].ob_spec.free_string = alert_lines[i];
  }
  for (int i = 0; i < kMaxButtons; ++i) {
    alert_tree[AL_BUTTON0 + i].ob_type = G_BUTTON;
    alert_tree[AL_BUTTON0 + i].ob_spec.free_string = alert_buttons[i];
  }
  alert_tree[AL_COUNT - 1].ob_flags |= OF_LASTOB;
}

// ---------------------------------------------------------------- helpers

bool is_window_message(short m) { return m >= WM_REDRAW && m <= WM_ALLICONIFY; }

GRECT object_rect(OBJECT *tree, short obj) {
  GRECT r{0, 0, tree[obj].ob_width, tree[obj].ob_height};
  mt_objc_offset(tree, obj, &r.g_x, &r.g_y, aes_global);
  return r;
}

// Draws tree from start, clipped to area, through the window's rectangle list.
void draw_in_window(short handle, OBJECT *tree, short start, const GRECT &area) {
  mt_wind_update(BEG_UPDATE, aes_global);
  hide_mouse();
  GRECT r;
  mt_wind_get_grect(handle, WF_FIRSTXYWH, &r, aes_global);
  while (r.g_w > 0 && r.g_h > 0) {
    GRECT c = area;
    if (rc_intersect(&r, &c)) mt_objc_draw_grect(tree, start, MAX_DEPTH, &c, aes_global);
    mt_wind_get_grect(handle, WF_NEXTXYWH, &r, aes_global);
  }
  show_mouse();
  mt_wind_update(END_UPDATE, aes_global);
}

void set_selected(short handle, OBJECT *tree, short obj, bool on) {
  unsigned short state = tree[obj].ob_state;
  unsigned short want = on ? state | OS_SELECTED : state & ~OS_SELECTED;
  if (want == state) return;
  tree[obj].ob_state = want;
  draw_in_window(handle, tree, obj, object_rect(tree, obj));
}

// A press on an exit button: the button follows the pointer in and out
// until the left button is up. True when it was released on the button.
bool track_button(short handle, OBJECT *tree, short obj) {
  GRECT r = object_rect(tree, obj);
  short mx, my, mb, ks;
  mt_graf_mkstate(&mx, &my, &mb, &ks, aes_global);
  bool in = grect_contains(r, mx, my);
  set_selected(handle, tree, obj, in);
  while (mb & 1) {
    short msg[8], key, clicks;
    short ev = mt_evnt_multi(MU_BUTTON | MU_M1, 1, 1, 0, in ? 1 : 0, r.g_x, r.g_y, r.g_w,
                             r.g_h, 0, 0, 0, 0, 0, msg, 0, &mx, &my, &mb, &ks, &key, &clicks,
                             aes_global);
    if (ev & MU_M1) {
      in = grect_contains(r, mx, my);
      set_selected(handle, tree, obj, in);
    }
    if (ev & MU_BUTTON) {
      in = grect_contains(r, mx, my);
      break;
    }
  }
  return in;
}

bool is_exit_button(const OBJECT &ob) {
  return (ob.ob_flags & OF_EXIT) && (ob.ob_flags & OF_SELECTABLE) &&
         !(ob.ob_flags & OF_HIDETREE) && !(ob.ob_state & OS_DISABLED);
}

// Outer rectangle of a window whose work area is w x h, centred on the
// desktop and kept on it at the top left.
GRECT centred_window(short kind, short w, short h) {
  GRECT out;
  mt_wind_calc(WC_BORDER, kind, 0, 0, w, h, &out.g_x, &out.g_y, &out.g_w, &out.g_h,
               aes_global);
  out.g_x = short(std::max<int>(gl_desk.g_x, gl_desk.g_x + (gl_desk.g_w - out.g_w) / 2));
  out.g_y = short(std::max<int>(gl_desk.g_y, gl_desk.g_y + (gl_desk.g_h - out.g_h) / 2));
  return out;
}

void set_clip(const PARMBLK *pb) {
  short pxy[4] = {pb->pb_xc, pb->pb_yc, short(pb->pb_xc + pb->pb_wc - 1),
                  short(pb->pb_yc + pb->pb_hc - 1)};
  vs_clip(vdi, 1, pxy);
}

void line(short x1, short y1, short x2, short y2) {
  short pxy[4] = {x1, y1, x2, y2};
  v_pline(vdi, 2, pxy);
}

// ---------------------------------------------------------------- drawn objects

// A menu separator: a grey line across the entry (dotted on two pens).
short draw_separator(PARMBLK *pb) {
  if (vdi <= 0) return 0;
  set_clip(pb);
  vswr_mode(vdi, MD_REPLACE);
  vsl_width(vdi, 1);
  vsl_type(vdi, vdi_planes > 1 ? SOLID : DOT);
  vsl_color(vdi, vdi_planes > 1 ? G_LWHITE : G_BLACK);
  short y = short(pb->pb_y + pb->pb_h / 2);
  line(short(pb->pb_x + 1), y, short(pb->pb_x + pb->pb_w - 2), y);
  vsl_type(vdi, SOLID);
  vs_clip(vdi, 0, nullptr);
  return 0;
}

// A dialog's title line: its text and a line under the whole object.
short draw_title(PARMBLK *pb) {
  if (vdi <= 0) return 0;
  const TitleRecord *t = reinterpret_cast<const TitleRecord *>(pb->pb_parm);
  set_clip(pb);
  vswr_mode(vdi, MD_TRANS);
  vst_color(vdi, G_BLACK);
  short ho, vo;
  vst_alignment(vdi, 0, 5, &ho, &vo);
  int len = int(std::strlen(t->text));
  int tw = len * gl_wchar;
  int x = pb->pb_x;
  if (t->just == 1) x = pb->pb_x + pb->pb_w - tw;
  else if (t->just == 2) x = pb->pb_x + (pb->pb_w - tw) / 2;
  int ty = pb->pb_y + std::max(0, (pb->pb_h - gl_hchar - 2) / 2);
  v_gtext(vdi, short(x), short(ty), t->text);
  vswr_mode(vdi, MD_REPLACE);
  vsl_type(vdi, SOLID);
  vsl_width(vdi, 1);
  vsl_color(vdi, G_BLACK);
  short y = short(std::min<int>(ty + gl_hchar + 1, pb->pb_y + pb->pb_h - 1));
  line(pb->pb_x, y, short(pb->pb_x + pb->pb_w - 1), y);
  vst_alignment(vdi, 0, 0, &ho, &vo);
  vs_clip(vdi, 0, nullptr);
  return 0;
}

// The alert's icon, 32 x 32: 1 a note (a triangle with '!'), 2 a question
// (a box with '?'), 3 a stop sign (a black octagon with a white bar).
short draw_alert_icon(PARMBLK *pb) {
  if (vdi <= 0) return 0;
  set_clip(pb);
  short x = pb->pb_x, y = pb->pb_y;
  vswr_mode(vdi, MD_REPLACE);
  vsl_type(vdi, SOLID);
  vsl_width(vdi, 1);
  vsl_color(vdi, G_BLACK);
  vsf_interior(vdi, FIS_SOLID);
  vsf_perimeter(vdi, 0);
  short ho, vo;
  vst_alignment(vdi, 0, 5, &ho, &vo);
  vst_color(vdi, G_BLACK);
  short cx = short(x + 16 - gl_wchar / 2), cy = short(y + 18 - gl_hchar / 2);
  switch (pb->pb_parm) {
    case 1:
      for (short d = 0; d < 2; ++d) {
        short tri[8] = {short(x + 15), short(y + 1 + d), short(x + 30 - d), short(y + 30 - d),
                        short(x + 1 + d), short(y + 30 - d), short(x + 15), short(y + 1 + d)};
        v_pline(vdi, 4, tri);
      }
      vswr_mode(vdi, MD_TRANS);
      v_gtext(vdi, cx, short(cy + 3), "!");
      break;
    case 2:
      for (short d = 0; d < 2; ++d) {
        short box[10] = {short(x + 2 + d), short(y + 2 + d), short(x + 29 - d), short(y + 2 + d),
                         short(x + 29 - d), short(y + 29 - d), short(x + 2 + d),
                         short(y + 29 - d), short(x + 2 + d), short(y + 2 + d)};
        v_pline(vdi, 5, box);
      }
      vswr_mode(vdi, MD_TRANS);
      v_gtext(vdi, cx, short(cy - 2), "?");
      break;
    case 3: {
      short oct[16] = {short(x + 9),  short(y + 0),  short(x + 22), short(y + 0),
                       short(x + 31), short(y + 9),  short(x + 31), short(y + 22),
                       short(x + 22), short(y + 31), short(x + 9),  short(y + 31),
                       short(x + 0),  short(y + 22), short(x + 0),  short(y + 9)};
      vsf_color(vdi, vdi_planes > 1 ? G_RED : G_BLACK);
      v_fillarea(vdi, 8, oct);
      short bar[4] = {short(x + 6), short(y + 13), short(x + 25), short(y + 18)};
      vsf_color(vdi, G_WHITE);
      vr_recfl(vdi, bar);
      break;
    }
    default:
      break;
  }
  vst_alignment(vdi, 0, 0, &ho, &vo);
  vs_clip(vdi, 0, nullptr);
  return 0;
}

// ---------------------------------------------------------------- dialogs

WDIALOG *dialog_of_window(short handle) {
  if (handle < 0) return nullptr;
  for (WDIALOG *d = dialogs; d; d = d->next)
    if ((d->mode & WD_OPEN) && d->win_handle == handle) return d;
  return nullptr;
}

// The work area follows the window; the tree is drawn at its corner.
void update_work(WDIALOG *d) {
  mt_wind_get_grect(d->win_handle, WF_WORKXYWH, &d->work, aes_global);
  d->tree[ROOT].ob_x = d->work.g_x;
  d->tree[ROOT].ob_y = d->work.g_y;
}

// Object 1 of a dialog as its title line: the text, or null when it is none.
const char *title_text(OBJECT *tree) {
  if (tree[ROOT].ob_flags & OF_LASTOB) return nullptr;
  const OBJECT &ob = tree[1];
  if ((ob.ob_type >> 8) != XT_TITLE) return nullptr;
  switch (ob.ob_type & 0xFF) {
    case G_USERDEF:
      if (ob.ob_spec.userblk && ob.ob_spec.userblk->ub_code == draw_title)
        return reinterpret_cast<const TitleRecord *>(ob.ob_spec.userblk->ub_parm)->text;
      return nullptr;
    case G_STRING: return ob.ob_spec.free_string;
    case G_TEXT: case G_BOXTEXT: case G_FTEXT: case G_FBOXTEXT:
      return ob.ob_spec.tedinfo ? ob.ob_spec.tedinfo->te_ptext : nullptr;
    default: return nullptr;
  }
}

// The exit object ob of d was chosen: the callback decides whether it closes.
void dialog_exit(WDIALOG *d, short ob) {
  if (!d->exit_cb || !d->exit_cb(d, ob)) return;
  d->tree[ob].ob_state &= ~OS_SELECTED;
  close_wdial(d);
}

// ---------------------------------------------------------------- alerts

struct Alert {
  int icon = 0;
  int lines = 0;
  int buttons = 0;
};

// The alert's texts into the tree's buffers, as the toolkit shows them: an
// icon only for a lone digit 1 to 3, no line for an empty one, and an "OK"
// button where there is none.
Alert parse_alert(const char *text) {
  const host::AlertText t = host::alert_text(text);
  Alert a;
  if (t.icon[0] >= '1' && t.icon[0] <= '3' && t.icon[1] == '\0') a.icon = t.icon[0] - '0';
  std::memcpy(alert_lines, t.lines, sizeof alert_lines);
  a.lines = t.nlines;
  // "[icon][]" and a text without lines show no line at all.
  if (a.lines == 1 && alert_lines[0][0] == '\0') a.lines = 0;
  std::memcpy(alert_buttons, t.buttons, sizeof alert_buttons);
  a.buttons = t.nbuttons;
  // An alert must have a way out.
  if (a.buttons == 1 && alert_buttons[0][0] == '\0') a.buttons = 0;
  if (a.buttons == 0) {
    std::strcpy(alert_buttons[0], "OK");
    a.buttons = 1;
  }
  return a;
}

// Places the parts of the alert in cf_alert_box and sizes its root.
void layout_alert(const Alert &a, short def_button) {
  const int cw = gl_wchar, chh = gl_hchar;
  const int m = 2 * cw;
  const int icon_w = a.icon ? 32 : 0;
  const int text_x = m + (a.icon ? icon_w + 2 * cw : 0);
  int max_len = 0;
  for (int i = 0; i < a.lines; ++i) max_len = std::max<int>(max_len, int(std::strlen(alert_lines[i])));
  int text_h = a.lines * chh;
  int content_h = std::max(a.icon ? 32 : 0, text_h);
  int top = m;
  for (int i = 0; i < kMaxLines; ++i) {
    OBJECT &ob = alert_tree[AL_LINE0 + i];
    ob.ob_flags = i < a.lines ? OF_NONE : OF_HIDETREE;
    ob.ob_x = short(text_x);
    ob.ob_y = short(top + (content_h - text_h) / 2 + i * chh);
    ob.ob_width = short(std::max<int>(1, int(std::strlen(alert_lines[i]))) * cw);
    ob.ob_height = short(chh);
  }
  OBJECT &icon = alert_tree[AL_ICON];
  icon.ob_flags = a.icon ? OF_NONE : OF_HIDETREE;
  alert_icon_blk.ub_parm = a.icon;
  icon.ob_x = short(m);
  icon.ob_y = short(top + (content_h - 32) / 2);
  icon.ob_width = icon.ob_height = 32;

  int bw = 0;
  for (int i = 0; i < a.buttons; ++i)
    bw = std::max<int>(bw, int(std::strlen(alert_buttons[i])) + 2);
  bw = std::max(bw, 8) * cw;
  const int bh = chh + 4, gap = 2 * cw;
  const int row_w = a.buttons * bw + (a.buttons - 1) * gap;
  int width = std::max(text_x + max_len * cw + m, row_w + 2 * m);
  int by = top + content_h + chh;
  int bx = (width - row_w) / 2;
  for (int i = 0; i < kMaxButtons; ++i) {
    OBJECT &ob = alert_tree[AL_BUTTON0 + i];
    ob.ob_state = OS_NORMAL;
    ob.ob_flags = i < a.buttons ? (OF_SELECTABLE | OF_EXIT) : OF_HIDETREE;
    if (i + 1 == def_button) ob.ob_flags |= OF_DEFAULT;
    ob.ob_x = short(bx + i * (bw + gap));
    ob.ob_y = short(by);
    ob.ob_width = short(bw);
    ob.ob_height = short(bh);
  }
  alert_tree[AL_COUNT - 1].ob_flags |= OF_LASTOB;
  alert_tree[AL_ROOT].ob_width = short(width);
  alert_tree[AL_ROOT].ob_height = short(by + bh + m);
}

// One of the messages that other windows still get during a modal alert.
void pass_on(short msg[8]) {
  if (msg[0] != WM_REDRAW && msg[0] != WM_SIZED && msg[0] != WM_MOVED) return;
  if (mdial_cb) mdial_cb(msg);
  else message_wdial(msg);
}

// The exit button under (x, y) in the alert, or -1.
short alert_button_at(short x, short y) {
  short ob = mt_objc_find(alert_tree, ROOT, MAX_DEPTH, x, y, aes_global);
  if (ob >= AL_BUTTON0 && ob < AL_COUNT && is_exit_button(alert_tree[ob])) return ob;
  return -1;
}

bool alert_open = false;

}  // namespace

// ---------------------------------------------------------------- registration

extern "C" {

OBJECT *cf_alert_box = alert_tree;

void init_app(char *rsc) {
  build_alert_tree();
  gl_apid = mt_appl_init(aes_global);
  if (gl_apid < 0) return;
  mt_graf_handle(&gl_wchar, &gl_hchar, &gl_wbox, &gl_hbox, aes_global);
  mt_wind_get_grect(0, WF_WORKXYWH, &gl_desk, aes_global);

  short work_in[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
  short work_out[57] = {};
  vdi = mt_graf_handle(nullptr, nullptr, nullptr, nullptr, aes_global);
  v_opnvwk(work_in, &vdi, work_out);
  if (vdi > 0) {
    vq_extnd(vdi, 1, work_out);
    vdi_planes = work_out[4] > 0 ? work_out[4] : 1;
  }
  const host::Framebuffer &fb = host::framebuffer();
  background.pixels.reset(new (std::nothrow) uint8_t[size_t(fb.width) * size_t(fb.height)]);
  background.held = false;

  const std::string &dir = host::config().appdir;
  bool fits = dir.size() < sizeof gl_appdir;
  if (fits) std::memcpy(gl_appdir, dir.c_str(), dir.size() + 1);
  // A bare name is found along the AES's path: the program's folder, then
  // an installed program's data folder.
  rsc_loaded = fits && rsc && mt_rsrc_load(rsc, aes_global) != 0;
  if (!rsc_loaded) {
    // Said on standard error too, where a run without a screen to look at
    // (headless, or a window nobody watches) leaves its traces: the file
    // found, or every place it was looked for.
    const std::string name = rsc ? rsc : "";
    const bool bare = name.find('/') == std::string::npos;
    const std::string own = bare ? dir + name : name;  // the first place looked
    std::string path = rsc ? host::shel_find(name) : "";
    const bool there = !path.empty();
    // Something that is not a file in the program's folder (a FIFO, a
    // device, a folder) is named as such, not as missing.
    struct stat st{};
    const bool special = !there && rsc && stat(own.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (!there && rsc) {
      path = own;
      const host::Config &c = host::config();
      if (!special && bare && !c.datadir.empty()) path += " and " + c.datadir + name;
    }
    std::fprintf(stderr, "gemhost: the resource file %s %s %s\n", rsc ? rsc : "(none)",
                 there     ? "is not a loadable resource file:"
                 : special ? "is not a regular file:"
                           : "is missing: looked for",
                 path.c_str());
    walert(1, 1, "[3][RSC nicht gefunden!|RSC not found!][Exit]", rsc ? rsc : "");
    exit_gem();
    std::exit(-1);
  }
}

void exit_gem(void) {
  if (gl_apid < 0) return;
  while (dialogs) delete_wdial(dialogs);
  if (menu_shown) delete_menu();
  if (rsc_loaded) mt_rsrc_free(aes_global);
  rsc_loaded = false;
  titles.clear();
  if (vdi > 0) v_clsvwk(vdi);
  vdi = 0;
  background.pixels.reset();
  background.held = false;
  while (mouse_hidden > 0) show_mouse();
  mdial_cb = nullptr;
  mt_appl_exit(aes_global);  // shuts the machine down
  gl_apid = -1;
}

// ---------------------------------------------------------------- trees

namespace {
// The objects of a tree, up to and including the one flagged OF_LASTOB.
int tree_count(const OBJECT *tree) {
  int n = 0;
  while (n < 32767 && !(tree[n].ob_flags & OF_LASTOB)) ++n;
  return n + 1;
}
}  // namespace

void fix_dial(OBJECT *tree) {
  if (!tree) return;
  int n = tree_count(tree);
  for (int i = 0; i < n; ++i) {
    OBJECT &ob = tree[i];
    if ((ob.ob_type >> 8) != XT_TITLE) continue;
    const char *text = nullptr;
    short just = 0;
    switch (ob.ob_type & 0xFF) {
      case G_STRING: text = ob.ob_spec.free_string; break;
      case G_TEXT: case G_BOXTEXT: case G_FTEXT: case G_FBOXTEXT:
        if (ob.ob_spec.tedinfo) {
          text = ob.ob_spec.tedinfo->te_ptext;
          just = ob.ob_spec.tedinfo->te_just;
        }
        break;
      default: break;
    }
    if (!text) continue;
    TitleRecord &t = titles.emplace_back();
    t.text = text;
    t.just = just;
    t.blk.ub_code = draw_title;
    t.blk.ub_parm = reinterpret_cast<long>(&t);
    ob.ob_type = static_cast<unsigned short>((XT_TITLE << 8) | G_USERDEF);
    ob.ob_spec.userblk = &t.blk;
  }
}

void fix_menu(OBJECT *tree) {
  if (!tree) return;
  int n = tree_count(tree);
  for (int i = 0; i < n; ++i) {
    OBJECT &ob = tree[i];
    if ((ob.ob_type & 0xFF) == G_STRING && (ob.ob_state & OS_DISABLED) &&
        ob.ob_spec.free_string && ob.ob_spec.free_string[0] == '-') {
      ob.ob_type = static_cast<unsigned short>((ob.ob_type & 0xFF00) | G_USERDEF);
      ob.ob_spec.userblk = &separator_blk;
    }
  }
}

// ---------------------------------------------------------------- menu bar

void create_menu(OBJECT *tree) {
  if (!tree) return;
  if (menu_shown) delete_menu();
  if (mt_menu_bar(tree, 1, aes_global)) menu_shown = tree;
}

void delete_menu(void) {
  if (!menu_shown) return;
  mt_menu_bar(menu_shown, 0, aes_global);
  menu_shown = nullptr;
}

void set_mdial_wincb(void (*callback)(short msg[8])) { mdial_cb = callback; }

// ---------------------------------------------------------------- windowed dialogs

WDIALOG *create_wdial_kind(OBJECT *tree, OBJECT *icon, short edit_obj,
                           void (*open_cb)(WDIALOG *dial),
                           int (*exit_cb)(WDIALOG *dial, short exit_obj), short kind) {
  if (!tree) return nullptr;
  WDIALOG *d = new (std::nothrow) WDIALOG{};
  if (!d) return nullptr;
  d->tree = tree;
  d->icon = icon;
  d->mode = 0;
  d->win_handle = -1;
  d->win_kind = kind;
  d->edit_obj = edit_obj;
  d->open_cb = open_cb;
  d->exit_cb = exit_cb;
  const char *title = title_text(tree);
  std::snprintf(d->win_name, sizeof d->win_name, "%s", title ? title : "Dialog");
  d->next = dialogs;
  dialogs = d;
  return d;
}

void open_wdial(WDIALOG *dial, short x, short y) {
  if (!dial) return;
  if ((dial->mode & WD_OPEN) && dial->win_handle >= 0) {
    mt_wind_set(dial->win_handle, WF_TOP, dial->win_handle, 0, 0, 0, aes_global);
    return;
  }
  OBJECT *tree = dial->tree;
  GRECT outer = centred_window(dial->win_kind, tree[ROOT].ob_width, tree[ROOT].ob_height);
  if (x != -1 || y != -1) {
    outer.g_x = x;
    outer.g_y = y;
  }
  short h = mt_wind_create_grect(dial->win_kind, &gl_desk, aes_global);
  if (h < 0) return;
  mt_wind_set_str(h, WF_NAME, dial->win_name, aes_global);
  dial->win_handle = h;
  dial->mode |= WD_OPEN;
  if (dial->open_cb) dial->open_cb(dial);
  mt_wind_open_grect(h, &outer, aes_global);
  update_work(dial);
}

void close_wdial(WDIALOG *dial) {
  if (!dial) return;
  if ((dial->mode & WD_OPEN) && dial->win_handle >= 0) {
    mt_wind_close(dial->win_handle, aes_global);
    mt_wind_delete(dial->win_handle, aes_global);
  }
  dial->mode &= ~WD_OPEN;
  dial->win_handle = -1;
}

void delete_wdial(WDIALOG *dial) {
  if (!dial) return;
  close_wdial(dial);
  for (WDIALOG **p = &dialogs; *p; p = &(*p)->next) {
    if (*p == dial) {
      *p = dial->next;
      break;
    }
  }
  delete dial;
}

short message_wdial(short msg[8]) {
  if (!is_window_message(msg[0])) return 0;
  WDIALOG *d = dialog_of_window(msg[3]);
  if (!d) return 0;
  switch (msg[0]) {
    case WM_REDRAW: {
      GRECT area{msg[4], msg[5], msg[6], msg[7]};
      draw_in_window(d->win_handle, d->tree, ROOT, area);
      break;
    }
    case WM_TOPPED:
      mt_wind_set(d->win_handle, WF_TOP, d->win_handle, 0, 0, 0, aes_global);
      break;
    case WM_CLOSED:
      close_wdial(d);
      break;
    case WM_MOVED:
      mt_wind_set(d->win_handle, WF_CURRXYWH, msg[4], msg[5], msg[6], msg[7], aes_global);
      update_work(d);
      break;
    default:
      break;
  }
  return 1;
}

short key_wdial(short key, short kstate) {
  (void)kstate;
  short scan = short((key >> 8) & 0xFF);
  if (scan != SCAN_RETURN && scan != SCAN_ENTER) return 0;
  short top = -1, w2, w3, w4;
  mt_wind_get(0, WF_TOP, &top, &w2, &w3, &w4, aes_global);
  WDIALOG *d = dialog_of_window(top);
  if (!d) return 0;
  int n = tree_count(d->tree);
  for (short i = 0; i < n; ++i) {
    if ((d->tree[i].ob_flags & OF_DEFAULT) && is_exit_button(d->tree[i])) {
      set_selected(d->win_handle, d->tree, i, true);
      dialog_exit(d, i);
      return 1;
    }
  }
  return 0;
}

short click_wdial(short clicks, short x, short y, short kstate, short mbutton) {
  (void)clicks;
  (void)kstate;
  if (!(mbutton & 1)) return 0;
  WDIALOG *d = dialog_of_window(mt_wind_find(x, y, aes_global));
  if (!d || !grect_contains(d->work, x, y)) return 0;
  short ob = mt_objc_find(d->tree, ROOT, MAX_DEPTH, x, y, aes_global);
  if (ob >= 0 && is_exit_button(d->tree[ob]) && track_button(d->win_handle, d->tree, ob))
    dialog_exit(d, ob);
  return 1;
}

// ---------------------------------------------------------------- alerts

short do_walert(short def, short undo, char *str, char *win_title) { return walert(def, undo, str, win_title); }

}  // extern "C"

namespace {

short walert(short def_button, short undo_button, const char *alert, const char *title) {
  Alert a = parse_alert(alert);
  if (def_button < 1 || def_button > a.buttons) def_button = 0;
  if (undo_button < 1 || undo_button > a.buttons) undo_button = 0;
  // Without a window to ask in, the answer is the one that changes nothing.
  short fallback = undo_button ? undo_button : def_button ? def_button : 1;
  if (alert_open || gl_apid < 0) return fallback;
  if (host::aes_ending()) {
    // The system is ending the program (a save failing on the way out):
    // nobody is left to answer, so the text goes to standard error.
    const host::AlertText t = host::alert_text(alert);
    std::string text;
    for (int i = 0; i < t.nlines; ++i) {
      if (i) text += ' ';
      text += t.lines[i];
    }
    std::fprintf(stderr, "gemhost: an alert while the program ends: %s\n", text.c_str());
    return fallback;
  }

  layout_alert(a, def_button);
  std::snprintf(alert_title, sizeof alert_title, "%s", title ? title : "");
  const short kind = NAME | MOVER;
  GRECT outer = centred_window(kind, alert_tree[ROOT].ob_width, alert_tree[ROOT].ob_height);
  short h = mt_wind_create_grect(kind, &gl_desk, aes_global);
  if (h < 0) return fallback;
  alert_open = true;
  mt_wind_set_str(h, WF_NAME, alert_title, aes_global);
  mt_wind_open_grect(h, &outer, aes_global);
  GRECT work;
  mt_wind_get_grect(h, WF_WORKXYWH, &work, aes_global);
  alert_tree[ROOT].ob_x = work.g_x;
  alert_tree[ROOT].ob_y = work.g_y;

  short chosen = 0;
  bool term = false;
  short again[8] = {};
  while (!chosen) {
    short msg[8] = {}, mx, my, mb, ks, key, clicks;
    short ev = mt_evnt_multi(MU_KEYBD | MU_BUTTON | MU_MESAG, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, msg, 0, &mx, &my, &mb, &ks, &key, &clicks, aes_global);
    if (ev & MU_MESAG) {
      if (is_window_message(msg[0]) && msg[3] == h) {
        if (msg[0] == WM_REDRAW) {
          draw_in_window(h, alert_tree, ROOT, GRECT{msg[4], msg[5], msg[6], msg[7]});
        } else if (msg[0] == WM_MOVED) {
          mt_wind_set(h, WF_CURRXYWH, msg[4], msg[5], msg[6], msg[7], aes_global);
          mt_wind_get_grect(h, WF_WORKXYWH, &work, aes_global);
          alert_tree[ROOT].ob_x = work.g_x;
          alert_tree[ROOT].ob_y = work.g_y;
        } else if (msg[0] == WM_TOPPED) {
          mt_wind_set(h, WF_TOP, h, 0, 0, 0, aes_global);
        }
      } else if (msg[0] == AP_TERM || (msg[0] == AC_CLOSE && msg[3] == -1)) {
        // The system is ending the program, or has taken its windows (the
        // alert's among them): the alert gives the answer that changes
        // nothing, and the program gets the message after it, in its place.
        std::copy(msg, msg + 8, again);
        term = true;
        chosen = fallback;
      } else {
        pass_on(msg);
      }
    }
    if (ev & MU_KEYBD) {
      short scan = short((key >> 8) & 0xFF);
      if ((scan == SCAN_RETURN || scan == SCAN_ENTER) && def_button) chosen = def_button;
      else if ((scan == SCAN_UNDO || scan == SCAN_ESC) && undo_button) chosen = undo_button;
    }
    if ((ev & MU_BUTTON) && !chosen && mt_wind_find(mx, my, aes_global) == h &&
        grect_contains(work, mx, my)) {
      short ob = alert_button_at(mx, my);
      if (ob >= 0 && track_button(h, alert_tree, ob)) chosen = short(ob - AL_BUTTON0 + 1);
    }
  }
  mt_wind_close(h, aes_global);
  mt_wind_delete(h, aes_global);
  alert_tree[AL_BUTTON0 + chosen - 1].ob_state &= ~OS_SELECTED;
  alert_open = false;
  // In its place: a message that came after it (the desktop menu's choice
  // while the alert was open) must not act before the system's end.
  if (term) host::aes_post_first(again);
  return chosen;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- pointer

void hide_mouse(void) {
  if (mouse_hidden++ == 0) mt_graf_mouse(M_OFF, nullptr, aes_global);
}

void show_mouse(void) {
  if (mouse_hidden == 0) return;
  if (--mouse_hidden == 0) mt_graf_mouse(M_ON, nullptr, aes_global);
}

// ---------------------------------------------------------------- background

short save_background(GRECT *box, MFDB *buffer) {
  if (!box || !buffer) return 0;
  buffer->fd_addr = nullptr;
  if (box->g_w <= 0 || box->g_h <= 0 || vdi <= 0 || !background.pixels || background.held) return 0;
  const host::Framebuffer &fb = host::framebuffer();
  const int x0 = std::max<int>(box->g_x, 0), y0 = std::max<int>(box->g_y, 0);
  const int x1 = std::min(box->g_x + box->g_w, fb.width), y1 = std::min(box->g_y + box->g_h, fb.height);
  if (x1 <= x0 || y1 <= y0) return 0;
  short wd = short((box->g_w + 15) / 16);
  buffer->fd_w = short(wd * 16);
  buffer->fd_h = box->g_h;
  buffer->fd_wdwidth = wd;
  buffer->fd_stand = 0;
  buffer->fd_nplanes = vdi_planes;
  buffer->fd_r1 = buffer->fd_r2 = buffer->fd_r3 = 0;
  buffer->fd_addr = background.pixels.get();
  background.held = true;
  background.x = x0, background.y = y0, background.w = x1 - x0, background.h = y1 - y0;
  hide_mouse();
  const size_t n = size_t(background.w);
  for (int r = 0; r < background.h; ++r)
    std::memcpy(background.pixels.get() + size_t(r) * n, fb.pixels + size_t(y0 + r) * size_t(fb.width) + size_t(x0), n);
  show_mouse();
  return 1;
}

void restore_background(GRECT *box, MFDB *buffer) {
  if (!box || !buffer) return;
  if (!buffer->fd_addr) {
    if (box->g_w > 0 && box->g_h > 0) host::aes_redraw_area(*box);
    return;
  }
  if (buffer->fd_addr != background.pixels.get() || !background.held) {
    // A raster of the caller's own, in this screen's device form.
    MFDB screen{};
    short pxy[8] = {0, 0, short(box->g_w - 1), short(box->g_h - 1), box->g_x, box->g_y,
                    short(box->g_x + box->g_w - 1), short(box->g_y + box->g_h - 1)};
    hide_mouse();
    vro_cpyfm(vdi, S_ONLY, pxy, buffer, &screen);
    show_mouse();
    return;
  }
  const host::Framebuffer &fb = host::framebuffer();
  hide_mouse();
  const size_t n = size_t(background.w);
  for (int r = 0; r < background.h; ++r)
    std::memcpy(fb.pixels + size_t(background.y + r) * size_t(fb.width) + size_t(background.x),
                background.pixels.get() + size_t(r) * n, n);
  host::damage(background.x, background.y, background.w, background.h);
  show_mouse();
  background.held = false;
  buffer->fd_addr = nullptr;
}

}  // extern "C"
