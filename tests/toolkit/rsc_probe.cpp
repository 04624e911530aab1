// Starts the toolkit with the resource file named by the first argument, as
// the program does, and ends normally when it could be loaded.
#include "platform/aesfix.h"
#include "platform/toolkit.h"

int main(int argc, char **argv) {
  char name[] = "REVAZI.RSC";
  init_app(argc > 1 ? argv[1] : name);
  if (gl_apid < 0) return 1;
  aesfix_userdefs(cf_alert_box);
  exit_gem();
  return 0;
}
