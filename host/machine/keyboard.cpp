// The keyboard: the host's US tables (unshifted, shifted, Caps Lock) by GEM
// scan code, the translation of a scan code and keyboard state into a GEM
// key code as TOS makes it, the PC keys' GEM scan codes, and Keytbl.
#include <SDL.h>

#include <cstring>

#include "host/machine/lower.h"
#include "platform/gem.h"
#include "platform/hostsys.h"

namespace host {
namespace {

struct Tables {
  char unshift[128] = {}, shift[128] = {}, caps[128] = {};
  KEYTAB record{};

  Tables() {
    auto row = [&](int scan, const char *lower, const char *upper) {
      for (int i = 0; lower[i]; ++i) {
        unshift[scan + i] = lower[i];
        shift[scan + i] = upper[i];
      }
    };
    row(0x02, "1234567890-=", "!@#$%^&*()_+");
    row(0x10, "qwertyuiop[]", "QWERTYUIOP{}");
    row(0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~");
    row(0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?");
    row(0x39, " ", " ");
    row(0x4A, "-", "-");
    row(0x4E, "+", "+");
    row(0x63, "()/*7894561230.", "()/*7894561230.");
    const int same[][2] = {{SCAN_ESC, 0x1B},    {SCAN_BACKSPACE, 0x08}, {SCAN_TAB, 0x09},
                           {SCAN_RETURN, 0x0D}, {SCAN_DELETE, 0x7F},    {SCAN_ENTER, 0x0D}};
    for (const auto &k : same) unshift[k[0]] = shift[k[0]] = static_cast<char>(k[1]);
    // Shift with the cursor block gives the digits of the keypad's arrows.
    const int cursor[][2] = {{SCAN_HOME, '7'}, {SCAN_UP, '8'},   {SCAN_LEFT, '4'},
                             {SCAN_RIGHT, '6'}, {SCAN_DOWN, '2'}, {SCAN_INSERT, '0'}};
    for (const auto &k : cursor) shift[k[0]] = static_cast<char>(k[1]);
    std::memcpy(caps, unshift, sizeof caps);
    for (char &c : caps)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    record = KEYTAB{unshift, shift, caps};
  }
};

Tables &tables() {
  static Tables t;
  return t;
}

struct SdlKey {
  int sdl;
  int scan;
};

const SdlKey kSdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, SCAN_ESC}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, SCAN_BACKSPACE}, {SDL_SCANCODE_TAB, SCAN_TAB},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, SCAN_RETURN}, {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_F1, SCAN_F1}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, SCAN_F10}, {SDL_SCANCODE_HOME, SCAN_HOME}, {SDL_SCANCODE_UP, SCAN_UP},
    {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_LEFT, SCAN_LEFT}, {SDL_SCANCODE_RIGHT, SCAN_RIGHT},
    {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_DOWN, SCAN_DOWN}, {SDL_SCANCODE_INSERT, SCAN_INSERT},
    {SDL_SCANCODE_DELETE, SCAN_DELETE}, {SDL_SCANCODE_F12, SCAN_UNDO}, {SDL_SCANCODE_UNDO, SCAN_UNDO},
    {SDL_SCANCODE_F11, SCAN_HELP}, {SDL_SCANCODE_HELP, SCAN_HELP}, {SDL_SCANCODE_KP_LEFTPAREN, 0x63},
    {SDL_SCANCODE_KP_RIGHTPAREN, 0x64}, {SDL_SCANCODE_KP_DIVIDE, 0x65},
    {SDL_SCANCODE_KP_MULTIPLY, 0x66}, {SDL_SCANCODE_KP_7, 0x67}, {SDL_SCANCODE_KP_8, 0x68},
    {SDL_SCANCODE_KP_9, 0x69}, {SDL_SCANCODE_KP_4, 0x6A}, {SDL_SCANCODE_KP_5, 0x6B},
    {SDL_SCANCODE_KP_6, 0x6C}, {SDL_SCANCODE_KP_1, 0x6D}, {SDL_SCANCODE_KP_2, 0x6E},
    {SDL_SCANCODE_KP_3, 0x6F}, {SDL_SCANCODE_KP_0, 0x70}, {SDL_SCANCODE_KP_PERIOD, 0x71},
    {SDL_SCANCODE_KP_ENTER, SCAN_ENTER}};

}  // namespace

const char *key_table_unshift() { return tables().unshift; }
const char *key_table_shift() { return tables().shift; }
const char *key_table_caps() { return tables().caps; }

uint16_t key_code(int scan, uint16_t kstate, bool caps) {
  if (scan <= 0 || scan > 127) return 0;
  const Tables &t = tables();
  bool shift = kstate & (K_LSHIFT | K_RSHIFT), ctrl = kstate & K_CTRL, alt = kstate & K_ALT;
  if (shift && scan >= SCAN_F1 && scan <= SCAN_F10)
    return static_cast<uint16_t>((scan - SCAN_F1 + SCAN_SHIFT_F1) << 8);
  if (alt && scan >= 0x02 && scan <= 0x09) return static_cast<uint16_t>((scan + 0x76) << 8);
  if (ctrl && scan == SCAN_LEFT) return SCAN_CTRL_LEFT << 8;
  if (ctrl && scan == SCAN_RIGHT) return SCAN_CTRL_RIGHT << 8;
  if (ctrl && scan == SCAN_HOME) return SCAN_CTRL_HOME << 8;
  unsigned char c = static_cast<unsigned char>(shift ? t.shift[scan] : caps ? t.caps[scan] : t.unshift[scan]);
  if (alt) c = 0;
  else if (ctrl && c >= 0x40 && c < 0x80) c &= 0x1F;
  return static_cast<uint16_t>(scan << 8 | c);
}

int scan_of_sdl(int sdl_scancode) {
  for (const SdlKey &k : kSdlKeys)
    if (k.sdl == sdl_scancode) return k.scan;
  return 0;
}

bool scan_of_char(unsigned char c, int *scan, uint16_t *kstate) {
  const Tables &t = tables();
  if (c == 0) return false;
  // The main block first, unshifted before shifted; then the keypad.
  for (int block = 0; block < 2; ++block)
    for (int pass = 0; pass < 2; ++pass) {
      const char *table = pass == 0 ? t.unshift : t.shift;
      for (int k = block == 0 ? 1 : 0x60; k < (block == 0 ? 0x60 : 128); ++k)
        if (static_cast<unsigned char>(table[k]) == c) {
          *scan = k;
          *kstate = pass == 0 ? 0 : K_LSHIFT;
          return true;
        }
    }
  return false;
}

}  // namespace host

// Replacing the tables is not offered: every call answers the host's record.
extern "C" KEYTAB *Keytbl(void *, void *, void *) { return &host::tables().record; }
