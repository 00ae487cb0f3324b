#pragma once
// The master limiter on the mixed output: however many sounds play at once,
// no sample reaches full scale. A mix whose peaks stay under the ceiling
// passes untouched (a single effect plays as loud as it was made); above it
// the gain drops at once to what keeps the peak on the ceiling (no look-ahead,
// so nothing is delayed) and comes back slowly, so a loud moment is turned
// down as a whole instead of being clipped wave by wave.
namespace eng {

class Limiter {
 public:
  // About -1 dBFS: the loudest single effects are made near -3 dBFS.
  static constexpr float kCeiling = 0.89f;
  static constexpr float kReleaseMs = 250;

  explicit Limiter(int rate = 44100, float ceiling = kCeiling, float releaseMs = kReleaseMs);
  // Limits interleaved float frames in place.
  void process(float* samples, int frames, int channels);
  float gain() const { return gain_; }
  float ceiling() const { return ceiling_; }

 private:
  float ceiling_;
  float release_;  // how much of the gap to the needed gain remains after one frame
  float gain_ = 1;
};

}  // namespace eng
