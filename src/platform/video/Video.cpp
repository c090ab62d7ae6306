#include "platform/video/Video.h"

namespace platform {

VideoMemory& Video() {
  static VideoMemory video;
  return video;
}

}  // namespace platform
