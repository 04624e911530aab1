// Fuzz target: the toolkit's windowed alert with a text from a file, on a
// headless 320 x 200 screen in 16 colours (smaller than the largest alert).
// The first bytes choose the default and Undo buttons and the answer given:
// a key and a click anywhere; the rest is the alert text, then, after a zero
// byte, the window title. Whatever the text, the alert opens, is drawn,
// answers with one of its buttons and leaves no window behind.
#include <cstring>
#include <string>

#include "fuzz_host.h"
#include "platform/aesfix.h"
#include "platform/toolkit.h"

namespace {

short top_window() {
  short top = -1, a, b, c;
  mt_wind_get(0, WF_TOP, &top, &a, &b, &c, aes_global);
  return top;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  const std::string dir = fuzz::make_dir("fuzz_alert");
  std::filesystem::copy_file(FUZZ_RSC, dir + "REVAZI.RSC");
  fuzz::boot(320, 200, 4, false, dir);
  char rsc_name[] = "REVAZI.RSC";  // the binding takes a char *
  init_app(rsc_name);
  if (gl_apid < 0) fuzz::fail("fuzz_alert", "no registration");
  aesfix_userdefs(cf_alert_box);  // as the program does
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 6) return 0;
  const short def_button = data[0] % 5, undo_button = data[1] % 5;
  const uint16_t keys[] = {0x1C0D, 0x720D, 0x011B, 0x6100, 0x3920, 0x4800};
  fuzz::push_key(keys[data[2] % 6]);
  fuzz::push_click(data[3] * 320 / 256, data[4] * 200 / 256);
  if (data[5] & 1) fuzz::push_key(keys[(data[5] >> 1) % 6]);
  const std::string rest(reinterpret_cast<const char *>(data) + 6, size - 6);
  std::string text = rest.c_str();
  std::string title = text.size() < rest.size() ? rest.c_str() + text.size() + 1 : "";

  // Without an answer that ends it, the end of the headless input does (AP_TERM).
  const short answer = do_walert(def_button, undo_button, text.data(), title.data());
  if (answer < 1 || answer > 3) fuzz::fail("fuzz_alert", "answer " + std::to_string(answer));
  if (top_window() != 0) fuzz::fail("fuzz_alert", "a window stays open");
  fuzz::forget_input();
  return 0;
}
