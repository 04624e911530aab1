// The GEM toolkit the program relies on: registration and release, windowed
// dialogs and alerts, the desktop menu bar, tree preparation, pointer hiding,
// and saving and restoring screen areas; with its usual names. On Linux the
// hosted machine implements it (host/).
#pragma once

#include "gem.h"

extern "C" {

// Set by init_app.
extern short gl_apid;            // application id; negative when registration failed
extern short gl_wchar, gl_hchar; // system font character cell
extern short gl_wbox, gl_hbox;   // box of one character
extern GRECT gl_desk;            // the desktop work area
extern char gl_appdir[];         // the program's directory, ending in '/'
extern OBJECT *cf_alert_box;     // the toolkit's alert tree

// Registers with the AES and loads the resource file from gl_appdir. When the
// file cannot be loaded: the alert "[3][RSC nicht gefunden!|RSC not found!][Exit]"
// and the process ends with status -1.
void init_app(char *rsc);
// Releases all that init_app took; the last call of every end after init_app.
void exit_gem(void);

// The toolkit's extended object types, in the high byte of ob_type.
enum {
  XT_TITLE = 17  // on a G_STRING or G_TEXT: a dialog's title line, drawn underlined;
                 // as object 1 of a windowed dialog it also names the window
};
// The toolkit's extended object types become objects it draws itself.
void fix_dial(OBJECT *tree);
// Every disabled G_STRING whose text begins with '-' becomes a separator line
// drawn by the toolkit (its basic type is no longer G_STRING).
void fix_menu(OBJECT *tree);

// The desktop menu bar: shown and removed (delete_menu accepts none shown).
void create_menu(OBJECT *tree);
void delete_menu(void);

// While a modal dialog or alert is open, the callback receives the messages
// of other windows (WM_REDRAW, WM_SIZED, WM_MOVED among them).
void set_mdial_wincb(void (*callback)(short msg[8]));

// A dialog in its own window.
enum { WD_OPEN = 0x0001 };
struct WDIALOG {
  WDIALOG *next;
  OBJECT *tree;
  OBJECT *icon;
  short mode;        // WD_OPEN while its window is open
  short win_handle;  // -1 while it has no window
  char win_name[80];
  short win_kind;
  GRECT work;
  short edit_obj;
  void (*open_cb)(WDIALOG *dial);
  // Called with the exit object; non-zero closes the dialog and deselects the object.
  int (*exit_cb)(WDIALOG *dial, short exit_obj);
};

WDIALOG *create_wdial_kind(OBJECT *tree, OBJECT *icon, short edit_obj,
                           void (*open_cb)(WDIALOG *dial),
                           int (*exit_cb)(WDIALOG *dial, short exit_obj), short kind);
// x and y of -1: centred on the screen. An open dialog is topped.
void open_wdial(WDIALOG *dial, short x, short y);
void close_wdial(WDIALOG *dial);
void delete_wdial(WDIALOG *dial);
// Each returns non-zero when the event belonged to one of the toolkit's
// dialogs and was handled.
short message_wdial(short msg[8]);
short key_wdial(short key, short kstate);
short click_wdial(short clicks, short x, short y, short kstate, short mbutton);

// A modal alert in its own window; alert in the form_alert format
// "[icon][line|line][button|button]" with up to 3 buttons. Returns the
// button chosen, from 1. Return and Enter choose def_button, Undo and Esc
// undo_button (0 or a number beyond the buttons: none). At most 5 lines of
// 40 characters and buttons of 20 are shown; an alert without a button gets
// "OK". When no window can be had, or AP_TERM arrives while it waits, the
// answer is undo_button (else def_button, else 1), and an AP_TERM is queued
// again for the program.
short do_walert(short def, short undo, char *str, char *win_title);

// Nested hiding of the pointer.
void hide_mouse(void);
void show_mouse(void);

// Saves the screen under box (the part on the screen) and puts it back. The
// raster is the toolkit's own, in a buffer it keeps from init_app on, and is
// good only for restore_background; one area is held at a time, and while
// one is held (or without a workstation) fd_addr is null. Without a saved
// raster the area is handed back to the AES for redrawing.
short save_background(GRECT *box, MFDB *buffer);
void restore_background(GRECT *box, MFDB *buffer);

}  // extern "C"
