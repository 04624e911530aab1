// Services of the host system the program calls besides GEM.
#pragma once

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

}  // extern "C"
