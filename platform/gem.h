// GEM AES and VDI as the program sees them: the records, the constants and
// the bindings, with their usual GEMlib names and signatures. The program
// includes only this folder's headers; on Linux the hosted machine (host/)
// implements every function declared here.
//
// Every binding has C linkage, as the bindings of a C library do, so that the
// linker's symbol wrapping can interpose on them by name. Every AES binding
// takes the AES global array as its last argument.
#pragma once

#include <cstdint>

extern "C" {

// ---------------------------------------------------------------- records

struct GRECT {
  short g_x, g_y, g_w, g_h;
};

struct TEDINFO {
  char *te_ptext;   // the text
  char *te_ptmplt;  // template of an editable text
  char *te_pvalid;  // validation characters
  short te_font;    // 3 system font, 5 small font
  short te_fontid;
  short te_just;    // 0 left, 1 right, 2 centred
  short te_color;   // colour word, as in a box ob_spec
  short te_fontsize;
  short te_thickness;  // frame thickness (G_BOXTEXT, G_FBOXTEXT)
  short te_txtlen;
  short te_tmplen;
};

struct BITBLK {
  short *bi_pdata;
  short bi_wb, bi_hl, bi_x, bi_y, bi_color;
};

struct ICONBLK {
  short *ib_pmask, *ib_pdata;
  char *ib_ptext;
  short ib_char, ib_xchar, ib_ychar;
  short ib_xicon, ib_yicon, ib_wicon, ib_hicon;
  short ib_xtext, ib_ytext, ib_wtext, ib_htext;
};

struct PARMBLK;
struct USERBLK {
  short (*ub_code)(PARMBLK *parmblock);
  long ub_parm;
};

// What the AES hands a G_USERDEF drawing routine.
struct PARMBLK {
  struct OBJECT *pb_tree;
  short pb_obj;
  short pb_prevstate, pb_currstate;
  short pb_x, pb_y, pb_w, pb_h;      // the object, screen coordinates
  short pb_xc, pb_yc, pb_wc, pb_hc;  // the clip rectangle
  long pb_parm;                      // ub_parm of the USERBLK
};

// The ob_spec is pointer-wide. For a box type its low 32 bits
// are: character (bits 24-31), frame thickness as a signed byte (16-23),
// frame colour (12-15), text colour (8-11), text mode (7, 1 = replace),
// fill pattern (4-6), interior colour (0-3).
union OBSPEC {
  long index;
  char *free_string;
  TEDINFO *tedinfo;
  BITBLK *bitblk;
  ICONBLK *iconblk;
  USERBLK *userblk;
};

struct OBJECT {
  short ob_next, ob_head, ob_tail;
  unsigned short ob_type, ob_flags, ob_state;
  OBSPEC ob_spec;
  short ob_x, ob_y, ob_width, ob_height;
};

// Memory form definition block: a raster, or the screen when fd_addr is null.
struct MFDB {
  void *fd_addr;
  short fd_w;        // width in pixels (a multiple of 16)
  short fd_h;        // height in pixels
  short fd_wdwidth;  // width in 16-bit words
  short fd_stand;    // 0 device-specific form, 1 standard form
  short fd_nplanes;
  short fd_r1, fd_r2, fd_r3;
};

struct MFORM {
  short mf_xhot, mf_yhot, mf_nplanes, mf_fg, mf_bg;
  short mf_mask[16], mf_data[16];
};

// ---------------------------------------------------------------- objects

enum {
  G_BOX = 20, G_TEXT = 21, G_BOXTEXT = 22, G_IMAGE = 23, G_USERDEF = 24,
  G_IBOX = 25, G_BUTTON = 26, G_BOXCHAR = 27, G_STRING = 28, G_FTEXT = 29,
  G_FBOXTEXT = 30, G_ICON = 31, G_TITLE = 32
};

enum {
  OF_NONE = 0x0000, OF_SELECTABLE = 0x0001, OF_DEFAULT = 0x0002, OF_EXIT = 0x0004,
  OF_EDITABLE = 0x0008, OF_RBUTTON = 0x0010, OF_LASTOB = 0x0020,
  OF_TOUCHEXIT = 0x0040, OF_HIDETREE = 0x0080, OF_INDIRECT = 0x0100
};

enum {
  OS_NORMAL = 0x00, OS_SELECTED = 0x01, OS_CROSSED = 0x02, OS_CHECKED = 0x04,
  OS_DISABLED = 0x08, OS_OUTLINED = 0x10, OS_SHADOWED = 0x20
};

enum { ROOT = 0, NIL = -1, MAX_DEPTH = 8 };

// ---------------------------------------------------------------- messages

enum {
  MN_SELECTED = 10,
  WM_REDRAW = 20, WM_TOPPED = 21, WM_CLOSED = 22, WM_FULLED = 23,
  WM_ARROWED = 24, WM_HSLID = 25, WM_VSLID = 26, WM_SIZED = 27, WM_MOVED = 28,
  WM_NEWTOP = 29, WM_UNTOPPED = 30, WM_ONTOP = 31, WM_BOTTOMED = 33,
  WM_ICONIFY = 34, WM_UNICONIFY = 35, WM_ALLICONIFY = 36,
  AC_OPEN = 40, AC_CLOSE = 41, AP_TERM = 50
};

// The host's colour drop: a pen swatch of the host's palette dropped on one
// of the program's windows. msg[3], msg[4] the drop point on the screen,
// msg[5] the pen.
enum : unsigned short { COLOUR_DROP = 0xC010 };

// WM_ARROWED actions.
enum {
  WA_UPPAGE = 0, WA_DNPAGE = 1, WA_UPLINE = 2, WA_DNLINE = 3,
  WA_LFPAGE = 4, WA_RTPAGE = 5, WA_LFLINE = 6, WA_RTLINE = 7
};

// ---------------------------------------------------------------- windows

// Window kind bits.
enum {
  NAME = 0x0001, CLOSER = 0x0002, FULLER = 0x0004, MOVER = 0x0008,
  INFO = 0x0010, SIZER = 0x0020, UPARROW = 0x0040, DNARROW = 0x0080,
  VSLIDE = 0x0100, LFARROW = 0x0200, RTARROW = 0x0400, HSLIDE = 0x0800,
  HOTCLOSEBOX = 0x1000, BACKDROP = 0x2000, SMALLER = 0x4000
};

// mt_wind_get / mt_wind_set fields.
enum {
  WF_KIND = 1, WF_NAME = 2, WF_INFO = 3, WF_WORKXYWH = 4, WF_CURRXYWH = 5,
  WF_PREVXYWH = 6, WF_FULLXYWH = 7, WF_HSLIDE = 8, WF_VSLIDE = 9, WF_TOP = 10,
  WF_FIRSTXYWH = 11, WF_NEXTXYWH = 12, WF_NEWDESK = 14, WF_HSLSIZE = 15,
  WF_VSLSIZE = 16, WF_ICONIFY = 26, WF_UNICONIFY = 27, WF_UNICONIFYXYWH = 28
};

enum { WC_BORDER = 0, WC_WORK = 1 };
enum { END_UPDATE = 0, BEG_UPDATE = 1, END_MCTRL = 2, BEG_MCTRL = 3 };

// ---------------------------------------------------------------- events

enum {
  MU_KEYBD = 0x01, MU_BUTTON = 0x02, MU_M1 = 0x04, MU_M2 = 0x08,
  MU_MESAG = 0x10, MU_TIMER = 0x20
};

// Keyboard state bits.
enum { K_RSHIFT = 0x01, K_LSHIFT = 0x02, K_CTRL = 0x04, K_ALT = 0x08 };

// mt_graf_mouse forms.
enum {
  ARROW = 0, TEXT_CRSR = 1, BUSYBEE = 2, POINT_HAND = 3, FLAT_HAND = 4,
  THIN_CROSS = 5, THICK_CROSS = 6, OUTLN_CROSS = 7, USER_DEF = 255,
  M_OFF = 256, M_ON = 257
};

// mt_rsrc_gaddr types.
enum {
  R_TREE = 0, R_OBJECT = 1, R_TEDINFO = 2, R_ICONBLK = 3, R_BITBLK = 4, R_STRING = 5,
  R_IMAGEDATA = 6, R_OBSPEC = 7, R_TEPTEXT = 8, R_TEPTMPLT = 9, R_TEPVALID = 10,
  R_IBPMASK = 11, R_IBPDATA = 12, R_IBPTEXT = 13, R_BIPDATA = 14, R_FRSTR = 15, R_FRIMG = 16
};

// mt_appl_getinfo types.
enum { AES_LARGEFONT = 0, AES_SMALLFONT = 1, AES_SYSTEM = 2, AES_LANGUAGE = 3,
       AES_WINDOW = 11 };

// The AES global array: word 0 the AES version, word 1 the number of
// applications that can run at once, word 2 the application id.
enum { AES_GLOBMAX = 16 };
extern short aes_global[AES_GLOBMAX];

// ---------------------------------------------------------------- AES

short mt_appl_init(short *global);
short mt_appl_exit(short *global);
short mt_appl_find(const char *name, short *global);
short mt_appl_getinfo(short type, short *out1, short *out2, short *out3, short *out4,
                      short *global);
// Sends length bytes (whole messages of 16) to the message queue of ap_id;
// 0 when they cannot be queued.
short mt_appl_write(short ap_id, short length, const void *ap_pbuff, short *global);

short mt_menu_register(short apid, const char *name, short *global);
short mt_menu_bar(OBJECT *tree, short show, short *global);
short mt_menu_tnormal(OBJECT *tree, short title, short normal, short *global);

short mt_shel_write(short mode, short wisgr, short wiscr, const void *cmd,
                    const char *tail, short *global);

short mt_evnt_multi(short type, short clicks, short which_button, short which_state,
                    short enter_exit1, short in1x, short in1y, short in1w, short in1h,
                    short enter_exit2, short in2x, short in2y, short in2w, short in2h,
                    short msg[8], unsigned long interval, short *out_x, short *out_y,
                    short *button_state, short *key_state, short *key,
                    short *return_count, short *global);
short mt_evnt_button(short clicks, short which_button, short which_state, short *mx,
                     short *my, short *button_state, short *key_state, short *global);
short mt_evnt_timer(unsigned long interval, short *global);

short mt_graf_mkstate(short *mx, short *my, short *button_state, short *key_state,
                      short *global);
short mt_graf_mouse(short form, const MFORM *form_addr, short *global);
short mt_graf_handle(short *wchar, short *hchar, short *wbox, short *hbox, short *global);

short mt_form_alert(short default_button, const char *alert, short *global);
short mt_form_center(OBJECT *tree, short *x, short *y, short *w, short *h, short *global);

short mt_wind_create(short kind, short x, short y, short w, short h, short *global);
short mt_wind_create_grect(short kind, const GRECT *max, short *global);
short mt_wind_open(short handle, short x, short y, short w, short h, short *global);
short mt_wind_open_grect(short handle, const GRECT *r, short *global);
short mt_wind_close(short handle, short *global);
short mt_wind_delete(short handle, short *global);
short mt_wind_get(short handle, short field, short *w1, short *w2, short *w3, short *w4,
                  short *global);
short mt_wind_get_grect(short handle, short field, GRECT *r, short *global);
short mt_wind_set(short handle, short field, short w1, short w2, short w3, short w4,
                  short *global);
short mt_wind_set_grect(short handle, short field, const GRECT *r, short *global);
// WF_NAME and WF_INFO: the AES keeps the address and reads the text whenever
// it draws the frame, so the text must stay valid while the window shows it.
short mt_wind_set_str(short handle, short field, const char *str, short *global);
short mt_wind_calc(short type, short kind, short in_x, short in_y, short in_w, short in_h,
                   short *out_x, short *out_y, short *out_w, short *out_h, short *global);
short mt_wind_calc_grect(short type, short kind, const GRECT *in, GRECT *out,
                         short *global);
short mt_wind_find(short x, short y, short *global);
short mt_wind_update(short code, short *global);

short mt_objc_draw_grect(OBJECT *tree, short start, short depth, const GRECT *clip,
                         short *global);
short mt_objc_find(OBJECT *tree, short start, short depth, short mx, short my,
                   short *global);
short mt_objc_offset(OBJECT *tree, short object, short *x, short *y, short *global);
short mt_objc_change_grect(OBJECT *tree, short object, short reserved, const GRECT *clip,
                           short new_state, short redraw, short *global);

short mt_rsrc_load(const char *name, short *global);
short mt_rsrc_free(short *global);
// addr points to a pointer variable. R_TREE stores the tree (an OBJECT *);
// R_OBJECT, R_TEDINFO, R_ICONBLK and R_BITBLK the record; R_FRSTR the
// address of the free string's pointer (a char **, so the text is *p), as
// R_FRIMG stores that of a free image's pointer (a BITBLK **). Returns 0 when
// there is no such address; the stored value is then null here, but a
// caller tests the result, as an AES may leave it undefined.
short mt_rsrc_gaddr(short type, short index, void *addr, short *global);

// Intersection of r1 and r2 into r2; 1 when they meet, 0 otherwise.
short rc_intersect(const GRECT *r1, GRECT *r2);

// ---------------------------------------------------------------- VDI

enum { MD_REPLACE = 1, MD_TRANS = 2, MD_XOR = 3, MD_ERASE = 4 };
enum { FIS_HOLLOW = 0, FIS_SOLID = 1, FIS_PATTERN = 2, FIS_HATCH = 3, FIS_USER = 4 };
enum { SOLID = 1, LONGDASH = 2, DOT = 3, DASHDOT = 4, DASH = 5, DASH2DOT = 6, USERLINE = 7 };
enum { G_WHITE = 0, G_BLACK = 1, G_RED = 2, G_GREEN = 3, G_BLUE = 4, G_CYAN = 5, G_YELLOW = 6,
       G_MAGENTA = 7, G_LWHITE = 8, G_LBLACK = 9, G_LRED = 10, G_LGREEN = 11, G_LBLUE = 12,
       G_LCYAN = 13, G_LYELLOW = 14, G_LMAGENTA = 15 };
// vro_cpyfm logic operations.
enum { ALL_WHITE = 0, S_AND_D = 1, S_AND_NOTD = 2, S_ONLY = 3, NOTS_AND_D = 4,
       D_ONLY = 5, S_XOR_D = 6, S_OR_D = 7, NOT_SORD = 8, NOT_SXORD = 9,
       D_INVERT = 10, S_OR_NOTD = 11, NOT_S = 12, NOTS_OR_D = 13,
       NOT_SANDD = 14, ALL_BLACK = 15 };

// work_in: 11 words (the last 2 for raster coordinates). work_out: 57 words;
// [0] and [1] the largest x and y, [3] and [4] a pixel's width and height in
// micrometres, [13] the number of pens. On entry *handle is the screen
// workstation (mt_graf_handle); on return the new handle, 0 on failure.
void v_opnvwk(short work_in[], short *handle, short work_out[]);
void v_clsvwk(short handle);
// flag 0: the requested colour, 1: the realised one; rgb in 0 to 1000.
// Returns the index, or a negative value past the last pen.
short vq_color(short handle, short index, short flag, short rgb[3]);
// flag 1: extended inquiry; work_out[4] the number of planes.
void vq_extnd(short handle, short flag, short work_out[]);
void vs_clip(short handle, short clip_flag, short pxy[]);
short vswr_mode(short handle, short mode);
short vsf_interior(short handle, short style);
short vsf_style(short handle, short index);
short vsf_color(short handle, short index);
short vsf_perimeter(short handle, short on);
// A 16 x 16 user fill pattern of planes x 16 words.
void vsf_udpat(short handle, short pat[], short planes);
short vsl_type(short handle, short style);
short vsl_color(short handle, short index);
short vsl_width(short handle, short width);
short vst_color(short handle, short index);
void vst_alignment(short handle, short hor, short vert, short *hor_out, short *vert_out);
short vst_effects(short handle, short effects);
void vr_recfl(short handle, short pxy[]);
void v_bar(short handle, short pxy[]);
void v_pline(short handle, short count, short pxy[]);
void v_fillarea(short handle, short count, short pxy[]);
void v_gtext(short handle, short x, short y, const char *str);
// Copies a one-plane raster onto the destination; mode 1 to 4 as the writing
// modes; color_index[0] for set bits, color_index[1] for clear bits.
void vrt_cpyfm(short handle, short mode, short pxy[], MFDB *src, MFDB *dst, short color_index[]);
// Copies between rasters of the screen's format with a logic operation.
void vro_cpyfm(short handle, short mode, short pxy[], MFDB *src, MFDB *dst);
void v_hide_c(short handle);
void v_show_c(short handle, short reset);

}  // extern "C"
