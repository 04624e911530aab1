// The headless screen: the framebuffer lives in memory only. Presenting
// forgets the damage; pumping waits, without CPU, on the pipe that signals
// write to.
#include <poll.h>

#include "host/machine/lower.h"

namespace host {
namespace {

bool open_headless(const Config &, std::string *) { return true; }

void present_headless() {
  Rect r[1];
  while (damage_pending()) take_damage(r, 1);
}

void pump_headless(int timeout_ms) {
  pollfd p{signal_fd(), POLLIN, 0};
  poll(&p, p.fd >= 0 ? 1 : 0, timeout_ms);
  drain_signals();
}

void close_headless() {}

const ScreenBackend kHeadless{"headless", open_headless, present_headless, pump_headless,
                              close_headless, nullptr};

}  // namespace

const ScreenBackend &screen_headless() { return kHeadless; }

}  // namespace host
