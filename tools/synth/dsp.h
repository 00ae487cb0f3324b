// Signal building blocks of the sound synthesizer: random numbers, oscillators,
// noise colours, envelopes, biquad filters and an echo line. Everything works on
// mono float samples at kRate.
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

constexpr int kRate = 44100;
using Buffer = std::vector<float>;

// Saturates at an hour of samples: callers bound their times well below that, and a time
// past it must not overflow the conversion.
inline int secondsToSamples(double s) {
    constexpr double kMaxSamples = 3600.0 * kRate;
    if (!(s > 0)) return 0;
    const double n = s * kRate + 0.5;
    return n >= kMaxSamples ? static_cast<int>(kMaxSamples) : static_cast<int>(n);
}

// Small deterministic generator (splitmix64), so a recipe renders the same on every machine.
class Rng {
public:
    explicit Rng(uint64_t seed = 1) : state_(seed) {}
    uint64_t next();
    double uniform();                       // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double bipolar() { return range(-1.0, 1.0); }
    Rng fork() { return Rng(next()); }      // an independent stream for a sub-part
private:
    uint64_t state_;
};

enum class Wave { Sine, Triangle, Square, Saw, White, Pink, Brown };

bool waveFromName(const char* name, Wave& out);
bool isNoise(Wave w);

// One sample of a periodic wave at phase p in [0, 1), band-limited with PolyBLEP for the
// square and saw (dt is the phase step per sample).
float periodic(Wave w, double p, double dt, double duty);

// Coloured noise generator; white is uniform in [-1, 1], pink falls 3 dB per octave,
// brown 6 dB per octave. All are scaled to a comparable loudness.
class Noise {
public:
    Noise(Wave colour, uint64_t seed) : colour_(colour), rng_(seed) {}
    float next();
private:
    Wave colour_;
    Rng rng_;
    double b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0;
    double brown_ = 0;
};

// Attack (linear rise), decay (exponential fall to the sustain level), sustain until the
// gate closes, release (exponential fall). A decay or release time is the time to fall by
// 60 dB; the release ends at exactly zero after its time.
struct Adsr {
    double attack = 0.002, decay = 0.1, sustain = 0.0, release = 0.05;
    // Level at time t (seconds) for a gate that stays open for `gate` seconds.
    double at(double t, double gate) const;
    double levelBeforeRelease(double gate) const;
};

enum class FilterType { Lowpass, Highpass, Bandpass, Notch, Peak };
bool filterFromName(const char* name, FilterType& out);

// Transposed direct form II biquad with the usual cookbook coefficients.
class Biquad {
public:
    void set(FilterType type, double freq, double q, double gainDb = 0.0);
    float process(float x) {
        double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return static_cast<float>(y);
    }
    void reset() { z1_ = z2_ = 0; }
private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// Filter a buffer in place with a cutoff that glides exponentially from f0 to f1 over
// `glide` seconds (no glide when f1 <= 0 or glide <= 0).
void filterBuffer(Buffer& buf, FilterType type, double f0, double f1, double glide, double q,
                  double gainDb, int poles);

struct Echo {
    double delay = 0.2;     // seconds between repeats
    double feedback = 0.3;  // each repeat's level relative to the one before
    double mix = 0.35;      // level of the first repeat
    double damp = 6000;     // low-pass cutoff inside the loop; repeats grow darker
};
// Seconds the echo rings on after its input ends (to -60 dB, capped).
double echoTail(const Echo& e);
// Returns the input followed by its echoes; the buffer grows by the tail.
void applyEcho(Buffer& buf, const Echo& e);

// Add src * gain into dst starting at sample offset; dst grows as needed.
void mixInto(Buffer& dst, const Buffer& src, int offset, float gain = 1.0f);

float peakOf(const Buffer& buf);

}  // namespace synth
