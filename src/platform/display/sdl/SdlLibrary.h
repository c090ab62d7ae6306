#pragma once
// SDL2 loaded when the first window opens, not with the program: batch runs, headless runs and
// the command-line answers never map SDL and the many libraries it brings. SDL's headers give
// the types; every function the window uses is a pointer of the same name in this namespace,
// which hides the library's declaration, so the window's code calls SDL as usual. The pointers
// are filled by LoadSdl; until then the few that run without a window (the clock, the pause,
// the environment, the sound's start) have stand-ins, and the others are empty.
#include <SDL.h>

#include <string>

namespace platform {

#define PLOTIX_SDL_FUNCTIONS(X)                                                                                  \
  X(SDL_CloseAudioDevice)                                                                                        \
  X(SDL_CreateRGBSurfaceWithFormat)                                                                              \
  X(SDL_CreateRenderer)                                                                                          \
  X(SDL_CreateTexture)                                                                                           \
  X(SDL_CreateWindow)                                                                                            \
  X(SDL_DestroyRenderer)                                                                                         \
  X(SDL_DestroyTexture)                                                                                          \
  X(SDL_DestroyWindow)                                                                                           \
  X(SDL_FillRect)                                                                                                \
  X(SDL_FreeSurface)                                                                                             \
  X(SDL_GetCurrentAudioDriver)                                                                                   \
  X(SDL_GetDisplayUsableBounds)                                                                                  \
  X(SDL_GetError)                                                                                                \
  X(SDL_GetHint)                                                                                                 \
  X(SDL_GetModState)                                                                                             \
  X(SDL_GetNumVideoDrivers)                                                                                      \
  X(SDL_GetRendererOutputSize)                                                                                   \
  X(SDL_GetVideoDriver)                                                                                          \
  X(SDL_GetWindowFlags)                                                                                          \
  X(SDL_GetWindowSize)                                                                                           \
  X(SDL_GetWindowSurface)                                                                                        \
  X(SDL_LockAudioDevice)                                                                                         \
  X(SDL_LockSurface)                                                                                             \
  X(SDL_MapRGB)                                                                                                  \
  X(SDL_OpenAudioDevice)                                                                                         \
  X(SDL_PauseAudioDevice)                                                                                        \
  X(SDL_PollEvent)                                                                                               \
  X(SDL_RenderClear)                                                                                             \
  X(SDL_RenderCopy)                                                                                              \
  X(SDL_RenderPresent)                                                                                           \
  X(SDL_SetHint)                                                                                                 \
  X(SDL_SetRenderDrawColor)                                                                                      \
  X(SDL_SetWindowFullscreen)                                                                                     \
  X(SDL_SetWindowSize)                                                                                           \
  X(SDL_ShowCursor)                                                                                              \
  X(SDL_StartTextInput)                                                                                          \
  X(SDL_UnlockAudioDevice)                                                                                       \
  X(SDL_UnlockSurface)                                                                                           \
  X(SDL_UpdateTexture)                                                                                           \
  X(SDL_UpdateWindowSurface)                                                                                     \
  X(SDL_UpperBlitScaled) /* SDL_BlitScaled */                                                                    \
  X(SDL_WaitEventTimeout)                                                                                        \
  X(SDL_strcasecmp)

// The functions with a stand-in until the library is loaded.
#define PLOTIX_SDL_STAND_INS(X)                                                                                  \
  X(SDL_Delay, Delay)                                                                                            \
  X(SDL_GetTicks64, GetTicks64)                                                                                  \
  X(SDL_InitSubSystem, InitSubSystem)                                                                            \
  X(SDL_getenv, GetEnv)

// The pause and the clock as SDL has them; the sound's start loads the library first;
// the environment is the process's.
namespace sdl_stand_in {
void Delay(Uint32 ms);
Uint64 GetTicks64();
int InitSubSystem(Uint32 flags);
char* GetEnv(const char* name);
}  // namespace sdl_stand_in

#define PLOTIX_SDL_POINTER(name) inline decltype(&::name) name = nullptr;
PLOTIX_SDL_FUNCTIONS(PLOTIX_SDL_POINTER)
#undef PLOTIX_SDL_POINTER
#define PLOTIX_SDL_POINTER(name, stand_in) inline decltype(&::name) name = &sdl_stand_in::stand_in;
PLOTIX_SDL_STAND_INS(PLOTIX_SDL_POINTER)
#undef PLOTIX_SDL_POINTER

// Loads the SDL library once and fills the pointers; false with the loader's message in error
// when the library or one of its functions is missing (the pointers are then left as they were).
bool LoadSdl(std::string& error);

}  // namespace platform
