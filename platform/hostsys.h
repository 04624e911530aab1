// Services of the host system the program calls besides GEM.
#pragma once

#include <stdio.h>

// clock() of <ctime> counts the system timer: 200 ticks a second since the
// machine started. time() is the time of day in seconds.
enum { CLOCK_TICKS_PER_SECOND = 200 };

// Scan codes (the high byte of a key code) of the keys known by name, as
// the keyboard makes them (Shift with F1 to F10 gives SCAN_SHIFT_F1 on;
// Control with Left, Right and Home the SCAN_CTRL_ codes), and the control
// characters Control gives with a letter.
enum {
  SCAN_ESC = 0x01, SCAN_BACKSPACE = 0x0E, SCAN_TAB = 0x0F, SCAN_RETURN = 0x1C, SCAN_F1 = 0x3B,
  SCAN_F10 = 0x44, SCAN_HOME = 0x47, SCAN_UP = 0x48, SCAN_LEFT = 0x4B, SCAN_RIGHT = 0x4D,
  SCAN_DOWN = 0x50, SCAN_INSERT = 0x52, SCAN_DELETE = 0x53, SCAN_SHIFT_F1 = 0x54, SCAN_UNDO = 0x61,
  SCAN_HELP = 0x62, SCAN_ENTER = 0x72, SCAN_CTRL_LEFT = 0x73, SCAN_CTRL_RIGHT = 0x74,
  SCAN_CTRL_HOME = 0x77
};
enum { CTRL_N = 0x0E, CTRL_Q = 0x11 };

extern "C" {

// The keyboard translation record (XBIOS 16): three tables of 128
// characters indexed by scan code.
struct KEYTAB {
  char *unshift;
  char *shift;
  char *capslock;
};

// With (void *)-1 for every argument it returns the current record unchanged.
KEYTAB *Keytbl(void *unshift, void *shift, void *capslock);

// Replaces the whole contents of the file at path with size bytes of data,
// so that after a crash or a power loss at any moment the file holds either
// its old or its new contents. The bytes go to a temporary file beside it
// (path with ".tmp" appended; where something not a file holds that name, a
// name of its own beside it), which is synced to the disk and renamed over
// the file; then the folder is synced. A symbolic link at path is followed:
// its target is replaced, the link stays. An existing file keeps its mode;
// one that may not be written (made read-only) or that is not a regular file
// is left as it is. 0 when the new contents are in place, -1 when they are
// not (the file is then as it was, and no temporary file is left).
int sys_replace_file(const char *path, const void *data, unsigned long size);

// Removes what an interrupted sys_replace_file of path left behind: its
// temporary file.
void sys_replace_cleanup(const char *path);

// Opens the file at path for reading, as fopen(path, "r") does, but only a
// regular file and never waiting: a FIFO, a device or a folder in its place
// gives null at once, and the host says so on standard error. Null, without
// a word, when there is no such file.
FILE *sys_open_regular(const char *path);

}  // extern "C"
