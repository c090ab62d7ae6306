#include "platform/sound/Sound.h"

namespace platform {

void (*SpeakerHook)(unsigned hz) = nullptr;

namespace {
unsigned frequency = 0;
}

void Sound(unsigned hz) {
  // The timer chip divides 1 193 182 Hz by a 16-bit count: nothing below 19 Hz is possible.
  if (hz != 0 && hz < 19) hz = 19;
  frequency = hz;
  if (SpeakerHook) SpeakerHook(hz);
}

void NoSound() {
  Sound(0);
}

unsigned SoundFrequency() {
  return frequency;
}

}  // namespace platform
