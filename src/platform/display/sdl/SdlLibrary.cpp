#include "platform/display/sdl/SdlLibrary.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace platform {

namespace sdl_stand_in {

void Delay(Uint32 ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Uint64 GetTicks64() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<Uint64>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

int InitSubSystem(Uint32 flags) {
  std::string error;
  return LoadSdl(error) ? SDL_InitSubSystem(flags) : -1;
}

char* GetEnv(const char* name) {
  return std::getenv(name);
}

}  // namespace sdl_stand_in

bool LoadSdl(std::string& error) {
  static bool loaded = false;
  if (loaded) return true;
  // The library of SDL 2's run-time package; kept for the rest of the process.
  void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "libSDL2-2.0.so.0";
    return false;
  }
  // Every function is found before any pointer changes: a library without one of them (older
  // than the SDL the program was built for) is not used at all.
  struct Found {
#define PLOTIX_SDL_FIELD(name, ...) decltype(&::name) name = nullptr;
    PLOTIX_SDL_FUNCTIONS(PLOTIX_SDL_FIELD)
    PLOTIX_SDL_STAND_INS(PLOTIX_SDL_FIELD)
#undef PLOTIX_SDL_FIELD
  } found;
  bool complete = true;
#define PLOTIX_SDL_LOOK_UP(name, ...)                                            \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(lib, #name));        \
  if (found.name == nullptr && complete) {                                       \
    complete = false;                                                            \
    error = std::string("libSDL2-2.0.so.0: нет функции ") + #name;               \
  }
  PLOTIX_SDL_FUNCTIONS(PLOTIX_SDL_LOOK_UP)
  PLOTIX_SDL_STAND_INS(PLOTIX_SDL_LOOK_UP)
#undef PLOTIX_SDL_LOOK_UP
  if (!complete) {
    dlclose(lib);
    return false;
  }
#define PLOTIX_SDL_SET(name, ...) platform::name = found.name;
  PLOTIX_SDL_FUNCTIONS(PLOTIX_SDL_SET)
  PLOTIX_SDL_STAND_INS(PLOTIX_SDL_SET)
#undef PLOTIX_SDL_SET
  loaded = true;
  return true;
}

}  // namespace platform
