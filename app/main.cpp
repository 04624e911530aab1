// The program's entry: the application module runs the whole life. On the
// command line it answers --version and --help, on standard output and
// without opening a display, and refuses anything else: the GEM machine
// takes its settings from the environment.
#include <cstdio>
#include <cstring>

#include "app/revazi.h"

namespace {

const char kUsage[] =
    "Revazi " REVAZI_VERSION ": outwit the Zyrok, a turn-based pursuit game for one player.\n"
    "A GEM program; it runs on its own GEM machine, in a window of the desktop.\n"
    "\n"
    "usage: revazi [--help | --version]\n"
    "\n"
    "The GEM machine takes its settings from the environment:\n"
    "  GEMHOST_DISPLAY  window (the default) or headless\n"
    "  GEMHOST_SCREEN   the screen, WIDTHxHEIGHTxPLANES (planes 1, 2, 4 or 8)\n"
    "  GEMHOST_PIXEL    a pixel's width and height in micrometres, WxH\n"
    "  GEMHOST_AES      version=0xNNNN, single, agi=yes|no, iconify=0|1, comma-separated\n"
    "  GEMHOST_APPDIR   the folder of the settings and of REVAZI.RSC\n"
    "  GEMHOST_CLOCK    real (the default) or virtual\n"
    "  GEMHOST_TIME     the seconds time() gives at the start, virtual clock only\n"
    "  GEMHOST_SCRIPT   an input script, played before live input\n"
    "  GEMHOST_SCALE    the window's whole zoom factor\n"
    "  GEMHOST_RECORD   a file that the run's input is recorded to, as a script\n"
    "  GEMHOST_REPLAY   a recorded file, played with the settings it names\n"
    "\n"
    "The settings and the best score are kept in REVAZI.INF: installed, in\n"
    "$XDG_CONFIG_HOME/revazi/ (by default ~/.config/revazi/); run where it was\n"
    "built, beside the program.\n"
    "The rules and the keys: man revazi (in the source folder, man docs/revazi.6).\n";

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("revazi " REVAZI_VERSION "\n", stdout);
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "revazi: unknown argument '%s'; revazi --help tells the usage\n", argv[1]);
    return 2;
  }
  return revazi::run();
}
