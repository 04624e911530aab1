// The program's compatibility shims for older AES versions. It keeps no
// state: the kind filter reads the AES version from the global array it is
// handed and asks the AES about "?AGI" on each call, so it is right for
// whatever AES the program runs on.
#include "platform/aesfix.h"

OBJECT *aesfix_userdefs(OBJECT *tree) { return tree; }

bool aes_without_agi(short *global) {
  const short *g = global ? global : aes_global;
  return static_cast<unsigned short>(g[0]) <= 0x3FF && mt_appl_find("?AGI", global) != 0;
}

extern "C" short __wrap_mt_wind_create_grect(short kind, const GRECT *max, short *global) {
  // An AES up to 0x3FF that cannot tell what it supports knows no window
  // kinds above the sliders: iconifier, backdrop and hot closer go.
  if (aes_without_agi(global)) kind = static_cast<short>(kind & 0x0FFF);
  return __real_mt_wind_create_grect(kind, max, global);
}
