// Configuration and the machine's life: the GEMHOST_ variables, read once,
// and the boot that starts clock, framebuffer, font, workstations, input,
// screen backend and script in that order. While booted, config() is the
// configuration the machine runs with and screen() its backend. A replayed
// recording (GEMHOST_REPLAY) brings the few settings that make it the same
// run, and no others; they decide over the environment's. The program's
// name on the screen is kept here too.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>

#include "host/machine/display_fit.h"
#include "host/machine/lower.h"
#include "platform/hostsys.h"

namespace host {
namespace {

struct State {
  bool booted = false;
  Config config;
  const ScreenBackend *screen = nullptr;
  std::string title;  // registered by the program; empty until then
} s;

// A whole decimal number within [lo, hi].
bool parse_int(const std::string &text, long long lo, long long hi, long long *out) {
  if (text.empty() || text.size() > 18) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Splits "AxB" or "AxBxC" into count decimal parts.
bool parse_dims(const std::string &text, int count, long long lo, long long hi, long long *out) {
  size_t start = 0;
  for (int k = 0; k < count; ++k) {
    size_t end = k + 1 < count ? text.find('x', start) : text.size();
    if (end == std::string::npos) return false;
    if (!parse_int(text.substr(start, end - start), lo, hi, &out[k])) return false;
    start = end + 1;
  }
  return true;
}

bool parse_aes(const std::string &text, Config *c, std::string *why) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    if (item == "single") {
      c->single = true;
    } else if (item == "agi=yes" || item == "agi=no") {
      c->agi = item == "agi=yes";
    } else if (item == "iconify=0" || item == "iconify=1") {
      c->iconify = item == "iconify=1";
    } else if (item.rfind("version=0x", 0) == 0 && item.size() > 10 && item.size() <= 14) {
      char *stop = nullptr;
      unsigned long v = std::strtoul(item.c_str() + 10, &stop, 16);
      if (*stop != '\0' || item[10] == '-' || item[10] == '+') {
        *why = "'" + item + "' is not version=0xNNNN";
        return false;
      }
      c->aes_version = static_cast<uint16_t>(v);
    } else {
      *why = "'" + item + "' is none of version=0xNNNN, single, agi=yes, agi=no, iconify=0, iconify=1";
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string program_file() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  return std::string(buf, static_cast<size_t>(n));
}

namespace {

bool is_dir(const std::string &path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The user's configuration folder, ending with '/'; empty when there is no
// home folder to put it in. *home: the home folder it lies in, empty when
// XDG_CONFIG_HOME names it.
std::string config_home(std::string *home) {
  home->clear();
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/";
  const char *env = std::getenv("HOME");
  std::string h = env && env[0] == '/' ? env : "";
  if (h.empty()) {
    const passwd *pw = getpwuid(getuid());
    if (pw && pw->pw_dir && pw->pw_dir[0] == '/') h = pw->pw_dir;
  }
  *home = h;
  return h.empty() ? "" : h + "/.config/";
}

// mkdir -p, the folders made private (0700) as the XDG rules ask; true when
// the folder is there at the end.
bool make_dirs(const std::string &path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return is_dir(path);
}

// The settings a recording names in its "#= NAME=VALUE" lines, among the
// comments it starts with: only those that make the replay the same run.
// false with *why naming the line of any other.
bool replay_settings(const std::string &path, std::map<std::string, std::string> *out,
                     std::string *why) {
  static const char *const kTaken[] = {"GEMHOST_CLOCK", "GEMHOST_TIME", "GEMHOST_SCREEN",
                                       "GEMHOST_PIXEL", "GEMHOST_AES"};
  std::FILE *f = sys_open_regular(path.c_str());
  if (!f) {
    *why = "cannot read it as a recording";
    return false;
  }
  char buf[4098];
  bool ok = true;
  for (int line = 1; ok && std::fgets(buf, sizeof buf, f) && buf[0] == '#'; ++line) {
    std::string text(buf);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.rfind("#= ", 0) != 0) continue;
    const size_t eq = text.find('=', 3);
    const std::string name = text.substr(3, eq == std::string::npos ? std::string::npos : eq - 3);
    ok = eq != std::string::npos &&
         std::find(std::begin(kTaken), std::end(kTaken), name) != std::end(kTaken);
    if (ok) (*out)[name] = text.substr(eq + 1);
    else *why = "line " + std::to_string(line) + ": a replay takes only the settings GEMHOST_CLOCK, "
                "GEMHOST_TIME, GEMHOST_SCREEN, GEMHOST_PIXEL and GEMHOST_AES, not '" + name + "'";
  }
  std::fclose(f);
  return ok;
}

// The screen backend of a display; headless only when asked for; nullptr
// for a display this build has not (the window in the browser, the page
// on Linux).
const ScreenBackend *backend(Display display) {
  switch (display) {
    case Display::Headless: return &screen_headless();
#ifdef __EMSCRIPTEN__
    case Display::Web: return &screen_web();
#else
    case Display::Window: return &screen_window();
#endif
    default: return nullptr;
  }
}

}  // namespace

bool program_places(const std::string &executable, Places *out, std::string *error) {
  const size_t slash = executable.rfind('/');
  Places p;
  p.appdir = slash == std::string::npos ? "./" : executable.substr(0, slash + 1);
  const std::string name = executable.substr(slash + 1);
  // PREFIX/bin/ or, as Debian keeps games, PREFIX/games/.
  size_t bin = 0;
  for (const std::string folder : {"/bin/", "/games/"})
    if (p.appdir.size() >= folder.size() &&
        p.appdir.compare(p.appdir.size() - folder.size(), folder.size(), folder) == 0)
      bin = folder.size();
  if (bin > 0 && !name.empty()) {
    std::string share = p.appdir.substr(0, p.appdir.size() - bin) + "/share/" + name + "/";
    if (is_dir(share)) {
      const std::string home = config_home(&p.home);
      p.installed = true;
      p.datadir = share;
      p.appdir = home.empty() ? "" : home + name + "/";
      if (home.empty()) {
        *out = p;
        *error = "no home folder for the settings of " + name + ": set HOME or GEMHOST_APPDIR";
        return false;
      }
    }
  }
  *out = p;
  return true;
}

bool parse_config(Config *out, std::string *error) {
  Config c;
  // A recording replayed brings its own settings, which decide over the
  // environment's: they make it the same run.
  std::map<std::string, std::string> replayed;
  const char *replay = std::getenv("GEMHOST_REPLAY");
  if (replay) {
    std::string why;
    if (!*replay) why = "must name a recording";
    else if (std::getenv("GEMHOST_SCRIPT")) why = "plays a recording in place of GEMHOST_SCRIPT: set one of them";
    if (why.empty()) replay_settings(replay, &replayed, &why);
    if (!why.empty()) {
      *error = std::string("GEMHOST_REPLAY=") + replay + ": " + why;
      return false;
    }
    c.script = replay;
    c.replay = true;
  }
  auto var = [&replayed](const char *name, std::string *value) {
    if (auto r = replayed.find(name); r != replayed.end()) {
      *value = r->second;
      return true;
    }
    const char *v = std::getenv(name);
    if (!v) return false;
    *value = v;
    return true;
  };
  auto fail = [&](const char *name, const std::string &value, const std::string &why) {
    *error = std::string(name) + "=" + value + ": " + why;
    return false;
  };
  std::string v;
  if (var("GEMHOST_DISPLAY", &v)) {
#ifdef __EMSCRIPTEN__
    if (v == "web") c.display = Display::Web;
    else if (v == "headless") c.display = Display::Headless;
    else return fail("GEMHOST_DISPLAY", v, "must be web or headless");
#else
    if (v == "window") c.display = Display::Window;
    else if (v == "headless") c.display = Display::Headless;
    else return fail("GEMHOST_DISPLAY", v, "must be window or headless");
#endif
  }
  c.fit_display = c.display != Display::Headless && !std::getenv("GEMHOST_SCREEN");
  if (var("GEMHOST_SCREEN", &v)) {
    long long d[3];
    if (!parse_dims(v, 3, 1, 8192, d))
      return fail("GEMHOST_SCREEN", v, "must be WIDTHxHEIGHTxPLANES, e.g. 640x400x1");
    if (d[0] < 64 || d[1] < 64)
      return fail("GEMHOST_SCREEN", v, "the screen must be at least 64 x 64 pixels");
    if (d[2] != 1 && d[2] != 2 && d[2] != 4 && d[2] != 8)
      return fail("GEMHOST_SCREEN", v, "planes must be 1, 2, 4 or 8");
    c.width = static_cast<int>(d[0]);
    c.height = static_cast<int>(d[1]);
    c.planes = static_cast<int>(d[2]);
  }
  if (var("GEMHOST_PIXEL", &v)) {
    long long d[2];
    if (!parse_dims(v, 2, 1, 32767, d))
      return fail("GEMHOST_PIXEL", v, "must be WxH in micrometres, 1 to 32767 each, e.g. 278x278");
    c.pix_w = static_cast<int>(d[0]);
    c.pix_h = static_cast<int>(d[1]);
  }
  if (var("GEMHOST_AES", &v)) {
    std::string why;
    if (!parse_aes(v, &c, &why)) return fail("GEMHOST_AES", v, why);
  }
  Places places;
  std::string why;
  const bool placed = program_places(program_file(), &places, &why);
  if (var("GEMHOST_APPDIR", &v)) {
    if (v.empty() || !is_dir(v)) return fail("GEMHOST_APPDIR", v, "is not a directory");
    places.appdir = v.back() == '/' ? v : v + "/";
  } else if (!placed) {
    *error = why;
    return false;
  } else if (places.installed && (places.home.empty() || is_dir(places.home))) {
    // A folder that cannot be made shows later as settings that cannot be
    // written, which the program reports itself; so does a home folder that
    // is not there, which is not ours to make.
    make_dirs(places.appdir);
  }
  c.appdir = places.appdir;
  c.datadir = places.datadir;
  if (var("GEMHOST_CLOCK", &v)) {
    if (v == "real") c.virtual_clock = false;
    else if (v == "virtual") c.virtual_clock = true;
    else return fail("GEMHOST_CLOCK", v, "must be real or virtual");
  }
  if (var("GEMHOST_TIME", &v)) {
    long long t;
    if (!parse_int(v, 0, 1LL << 40, &t))
      return fail("GEMHOST_TIME", v, "must be a whole number of seconds, 0 or more");
    c.start_time = t;
  }
  if (!c.replay && var("GEMHOST_SCRIPT", &v)) c.script = v;
  if (var("GEMHOST_RECORD", &v)) {
    // A recorded run keeps the virtual clock, started where the wall clock
    // stands unless GEMHOST_TIME says where: the game's seed as in any run.
    if (v.empty()) return fail("GEMHOST_RECORD", v, "must name a file");
    std::string clock;
    if (var("GEMHOST_CLOCK", &clock) && clock == "real")
      return fail("GEMHOST_RECORD", v, "a run is recorded under the virtual clock, not GEMHOST_CLOCK=real");
    c.record = v;
    c.virtual_clock = true;
    std::string t;
    if (!var("GEMHOST_TIME", &t)) c.start_time = static_cast<int64_t>(std::time(nullptr));
  }
  if (var("GEMHOST_SCALE", &v)) {
    long long k;
    if (!parse_int(v, 1, 32, &k)) return fail("GEMHOST_SCALE", v, "must be a whole number from 1 to 32");
    c.scale = static_cast<int>(k);
  }
  *out = c;
  return true;
}

bool try_boot(const Config &given, std::string *error) {
  if (s.booted) shutdown();
  Config config = given;
#ifdef __EMSCRIPTEN__
  if (config.display == Display::Web && config.fit_display) {
    DisplayArea room;
    web_display(&room);
    const ScreenFit fit = fit_display(room, pixel_shape(config.pix_w, config.pix_h), config.scale);
    config.width = fit.width;
    config.height = fit.height;
    config.planes = 8;
  }
#else
  if (config.display == Display::Window && config.fit_display) {
    DisplayArea display;
    if (!window_display(&display, error)) return false;
    const ScreenFit fit = fit_display(display, pixel_shape(config.pix_w, config.pix_h), config.scale);
    config.width = fit.width;
    config.height = fit.height;
    config.planes = 8;
    config.scale = fit.scale;
  }
#endif
  s.config = config;
  clock_start(config);
  if (!framebuffer_open(config.width, config.height, config.planes)) {
    *error = "GEMHOST_SCREEN: cannot make a screen of " + std::to_string(config.width) + " x " +
             std::to_string(config.height) + " x " + std::to_string(config.planes);
    return false;
  }
  font_select(config.height >= 400 ? 16 : 8);
  vdi_reset();
  input_reset();
  script_reset();
  s.screen = backend(config.display);
  if (!s.screen) {
    *error = "GEMHOST_DISPLAY: this build has no such display";
    framebuffer_close();
    return false;
  }
  if (!s.screen->open(config, error)) {
    s.screen = nullptr;
    framebuffer_close();
    return false;
  }
  install_signal_handlers();
  s.booted = true;
  if (!config.script.empty()) {
    std::string why;
    if (!script_load(config.script, &why, config.replay)) {
      *error = (config.replay ? "GEMHOST_REPLAY=" : "GEMHOST_SCRIPT=") + config.script + ": " + why;
      shutdown();
      return false;
    }
  }
  if (!record_start(config, error)) {
    shutdown();
    return false;
  }
  return true;
}

void boot_with(const Config &config) {
  std::string error;
  if (!try_boot(config, &error)) {
    std::fprintf(stderr, "gemhost: %s\n", error.c_str());
    std::exit(2);
  }
}

void boot() {
  if (s.booted) return;
  Config c;
  std::string error;
  if (!parse_config(&c, &error)) {
    std::fprintf(stderr, "gemhost: %s\n", error.c_str());
    std::exit(2);
  }
  boot_with(c);
}

void shutdown() {
  record_stop();
  if (s.screen) s.screen->close();
  s.screen = nullptr;
  script_reset();
  framebuffer_close();
  s.booted = false;
  s.title.clear();
}

std::string program_title() {
  if (!s.title.empty()) return s.title;
  const std::string exe = program_file();
  std::string name = exe.substr(exe.rfind('/') + 1);
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name.empty() ? "GEM" : name;
}

void set_program_title(const std::string &name) {
  s.title = name;
  if (s.screen && s.screen->title) s.screen->title(program_title());
}

bool booted() { return s.booted; }
const Config &config() { return s.config; }

const ScreenBackend &screen() { return s.screen ? *s.screen : screen_headless(); }

}  // namespace host
