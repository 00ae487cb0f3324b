#pragma once
// The output mix: how the device is opened (float samples, so the sum of the
// channels is not clipped before the master limiter sees it), and the same
// mix rendered into a buffer from a record of what played when, for tests
// and tools that measure what a moment sounds like.
#include <vector>

#include "engine/audio/audio.h"

namespace eng {

inline constexpr int kMixRate = 44100;
inline constexpr int kMixChannels = 2;
inline constexpr int kMixChunk = 1024;

// Opens SDL's audio and SDL_mixer with the app's format and puts the master
// limiter on the mixed output. False (and logged) when no device opens.
bool openMixer();
void closeMixer();
bool mixerOpen();

// The mix of the voices between fromMs and toMs on the engine's clock, as the
// device mixes it: each sound decoded by SDL_mixer into the mixer's format,
// summed at its channel's volume by SDL's own mixing, then (with `limit`) the
// master limiter. Interleaved stereo floats at the mixer's rate. Opens the
// mixer if it is not open (closeMixer() when done); empty when it cannot.
std::vector<float> renderMix(const std::vector<PlayedVoice>& voices, double fromMs, double toMs, bool limit);

// Samples that would reach full scale on a 16-bit output.
int countFullScale(const std::vector<float>& mix);

}  // namespace eng
