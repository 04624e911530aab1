// SDL2, loaded at run time: the window backend is the only user of SDL, and
// a headless machine never loads it. The executable has no load-time
// dependency on libSDL2; the first call of sdl_library() opens
// libSDL2-2.0.so.0 with dlopen and resolves every function of the table.
// The SDL headers give the types and the constants only.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

// Every SDL function the host (and its tests and benchmarks: GetWindowFromID,
// SetWindowSize) calls,
// without its SDL_ prefix.
#define GEMHOST_SDL_FUNCTIONS(X)                                                        \
  X(SetHint) X(WasInit) X(InitSubSystem) X(QuitSubSystem) X(GetError)                   \
  X(GetCurrentVideoDriver) X(GetNumVideoDisplays) X(GetDisplayBounds)                   \
  X(GetDisplayUsableBounds) X(CreateWindow) X(DestroyWindow) X(GetWindowSize)           \
  X(GetWindowFlags) X(SetWindowFullscreen) X(GetWindowSurface) X(MapRGB) X(FillRect)    \
  X(LockSurface) X(UnlockSurface) X(UpdateWindowSurface) X(UpdateWindowSurfaceRects)    \
  X(ShowCursor) X(PushEvent) X(PollEvent) X(WaitEventTimeout) X(RegisterEvents)         \
  X(CreateThread) X(WaitThread) X(GetWindowFromID) X(SetWindowSize)                     \
  X(SetWindowTitle) X(SetWindowIcon) X(SetWindowMinimumSize) X(CreateRGBSurfaceWithFormatFrom) \
  X(FreeSurface)

struct SdlLibrary {
#define GEMHOST_SDL_ENTRY(name) decltype(&::SDL_##name) name;
  GEMHOST_SDL_FUNCTIONS(GEMHOST_SDL_ENTRY)
#undef GEMHOST_SDL_ENTRY
};

// The library's soname, as Debian's libsdl2-2.0-0 installs it.
inline constexpr const char *kSdlLibraryName = "libSDL2-2.0.so.0";

// The table, loaded on the first call; nullptr when the library or one of
// its functions cannot be found, with *error saying which (later calls
// answer the same).
const SdlLibrary *sdl_library(std::string *error);
// As sdl_library, from a given file name; for tests. Does not touch the
// table sdl_library() keeps; a library it opens stays open.
bool sdl_library_load(const char *file, SdlLibrary *out, std::string *error);
// Whether libSDL2 is mapped into this process, by whomever.
bool sdl_library_mapped();

}  // namespace host
