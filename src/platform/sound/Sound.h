#pragma once
// The PC speaker: a square wave at a frequency until switched off. The SDL display plays it
// through the audio device; headless runs (and machines without audio) stay silent. Delay,
// which the key clicks and beeps use for their length, is the clock's (platform/clock).
#include <cstdint>

namespace platform {

// Starts the tone (the speaker keeps sounding until NoSound). hz 0 is silence.
void Sound(unsigned hz);
void NoSound();
// The frequency sounding now, 0 for none.
unsigned SoundFrequency();

// Installed by the display backend that can play the tone; called on every change.
extern void (*SpeakerHook)(unsigned hz);

}  // namespace platform
