#include "engine/audio/limiter.h"

#include <cmath>

namespace eng {

Limiter::Limiter(int rate, float ceiling, float releaseMs)
    : ceiling_(ceiling), release_(std::exp(-1.f / (releaseMs * 0.001f * static_cast<float>(rate > 0 ? rate : 44100)))) {}

void Limiter::process(float* s, int frames, int channels) {
  for (int f = 0; f < frames; ++f, s += channels) {
    float peak = 0;
    for (int c = 0; c < channels; ++c) peak = std::fmax(peak, std::fabs(s[c]));
    const float need = peak > ceiling_ ? ceiling_ / peak : 1.f;
    // Down at once; back up toward what is needed, slowly and from below, so
    // the output never passes the ceiling.
    gain_ = need < gain_ ? need : need + (gain_ - need) * release_;
    if (gain_ < 1.f)
      for (int c = 0; c < channels; ++c) s[c] *= gain_;
  }
}

}  // namespace eng
