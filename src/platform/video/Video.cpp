/*
 * Holds the one VideoMemory, built on first use, and the display hooks.
 */
#include "platform/video/Video.h"

namespace platform {

bool (*ScreenOpen)(VideoMemory& video) = nullptr;
std::string ScreenFailure;
void (*ScreenClose)() = nullptr;

VideoMemory& Video() {
  static VideoMemory video;
  return video;
}

}  // namespace platform
