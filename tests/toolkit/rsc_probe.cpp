// Starts the toolkit with the resource file named by the first argument, as
// the program does, and ends normally when it could be loaded.
#include "platform/aesfix.h"
#include "platform/toolkit.h"

int main(int argc, char **argv) {
  init_app(argc > 1 ? argv[1] : "REVAZI.RSC");
  if (gl_apid < 0) return 1;
  aesfix_userdefs(cf_alert_box);
  exit_gem();
  return 0;
}
