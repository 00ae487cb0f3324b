/*
 * Turns phases, seeds and settings into samples, then shapes whole buffers. The oscillator keeps
 * no state, so its caller advances the phase, while the noise and biquad classes carry state from
 * one sample to the next and must be fed in playing order. An envelope is a pure function of time
 * and gate length. The buffer functions filter in place, lengthen a sound by its echo tail, or add
 * one sound into another. Lengths in seconds become sample counts through secondsToSamples.
 */
#include "synth/dsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace synth {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kFall60 = 6.907755278982137;  // ln(1000): an exponential that falls 60 dB

// Correction of the step discontinuity of a naive square or saw (PolyBLEP).
double polyBlep(double t, double dt) {
    // Without a phase step there is no width to smooth over, and the divisions below would be by
    // zero.
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        // Just after the edge: t = 0 gives -1, which pulls a wave that has jumped to +1 back to 0,
        // the middle of the step. Half a sample later it gives -0.25, and after a full sample
        // nothing.
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        // The mirror image for the last sample before the edge, rising from 0 to +1 as the phase
        // nears the wrap.
        return t * t + t + t + 1.0;
    }
    return 0;
}
}  // namespace

uint64_t Rng::next() {
    // The state only steps by a constant; the lines below scramble a copy of it. Changing any
    // constant or shift changes every noise made from a given seed.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the largest
// result is just below 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

// "noise" is a second name for white. An unknown name returns false and leaves out as it was.
bool waveFromName(const char* name, Wave& out) {
    static const struct { const char* name; Wave wave; } kWaves[] = {
        {"sine", Wave::Sine},   {"triangle", Wave::Triangle}, {"square", Wave::Square},
        {"saw", Wave::Saw},     {"white", Wave::White},       {"noise", Wave::White},
        {"pink", Wave::Pink},   {"brown", Wave::Brown},
    };
    for (const auto& w : kWaves) {
        if (std::strcmp(w.name, name) == 0) {
            out = w.wave;
            return true;
        }
    }
    return false;
}

bool isNoise(Wave w) { return w == Wave::White || w == Wave::Pink || w == Wave::Brown; }

float periodic(Wave w, double p, double dt, double duty) {
    switch (w) {
        case Wave::Sine:
            return static_cast<float>(std::sin(kTwoPi * p));
        case Wave::Triangle:
            // Starts at zero and rises, like the sine, so a note begins without a step.
            if (p < 0.25) return static_cast<float>(4.0 * p);
            if (p < 0.75) return static_cast<float>(2.0 - 4.0 * p);
            return static_cast<float>(4.0 * p - 4.0);
        case Wave::Square: {
            // Keeps both levels of the square present, so that it has a rising and a falling edge
            // in each period.
            duty = std::clamp(duty, 0.02, 0.98);
            double v = p < duty ? 1.0 : -1.0;
            v += polyBlep(p, dt);
            // Phase measured from the falling edge, wrapped into [0, 1): duty 0.25 and p 0.1 give
            // 0.85. The same correction then serves both edges, added at the rise and subtracted
            // at the fall.
            double q = p - duty;
            if (q < 0) q += 1.0;
            v -= polyBlep(q, dt);
            return static_cast<float>(v);
        }
        case Wave::Saw: {
            // Shifted half a period so that it also starts at zero.
            double q = p + 0.5;
            if (q >= 1.0) q -= 1.0;
            return static_cast<float>(2.0 * q - 1.0 - polyBlep(q, dt));
        }
        default:
            return 0.0f;
    }
}

float Noise::next() {
    double white = rng_.bipolar();
    switch (colour_) {
        case Wave::Pink: {
            // Paul Kellet's pink filter, scaled to about the loudness of white noise.
            b0_ = 0.99886 * b0_ + white * 0.0555179;
            b1_ = 0.99332 * b1_ + white * 0.0750759;
            b2_ = 0.96900 * b2_ + white * 0.1538520;
            b3_ = 0.86650 * b3_ + white * 0.3104856;
            b4_ = 0.55000 * b4_ + white * 0.5329522;
            b5_ = -0.7616 * b5_ - white * 0.0168980;
            double pink = b0_ + b1_ + b2_ + b3_ + b4_ + b5_ + b6_ + white * 0.5362;
            // Stored after the sum, so this term adds the white value of the previous call.
            b6_ = white * 0.115926;
            return static_cast<float>(pink * 0.2);
        }
        case Wave::Brown:
            // A leaky sum: dividing by 1.02 pulls it back to zero, so with white in [-1, 1] it
            // cannot leave [-1, 1] or drift away.
            brown_ = (brown_ + 0.02 * white) / 1.02;
            return static_cast<float>(brown_ * 5.0);
        default:
            return static_cast<float>(white);
    }
}

double Adsr::levelBeforeRelease(double t) const {
    // Without an attack the note starts at full level.
    if (t <= 0) return attack <= 0 ? 1.0 : 0.0;
    if (t < attack) return t / attack;
    double dt = t - attack;
    if (decay <= 0) return sustain;
    // After `decay` seconds a thousandth of the distance to sustain is left: with sustain 0.5 the
    // level is then 0.5005.
    return sustain + (1.0 - sustain) * std::exp(-kFall60 * dt / decay);
}

double Adsr::at(double t, double gate) const {
    if (t < 0) return 0;
    if (t < gate) return levelBeforeRelease(t);
    double rt = t - gate;
    // Also keeps a zero release out of the division below.
    if (release <= 0 || rt >= release) return 0;
    double x = rt / release;
    // Exponential fall, shifted so that it lands on zero at the release time.
    double fall = (std::exp(-kFall60 * x) - 0.001) / 0.999;
    // The release starts from the level reached when the gate closed, even inside the attack: with
    // attack 0.1 and gate 0.05 it falls from 0.5, without a jump to full level.
    return levelBeforeRelease(gate) * fall;
}

bool filterFromName(const char* name, FilterType& out) {
    static const struct { const char* name; FilterType type; } kTypes[] = {
        {"lowpass", FilterType::Lowpass}, {"highpass", FilterType::Highpass},
        {"bandpass", FilterType::Bandpass}, {"notch", FilterType::Notch},
        {"peak", FilterType::Peak},
    };
    for (const auto& t : kTypes) {
        if (std::strcmp(t.name, name) == 0) {
            out = t.type;
            return true;
        }
    }
    return false;
}

// Computes coefficients only and leaves z1_ and z2_ alone, so a running filter can be retuned
// without losing its signal.
void Biquad::set(FilterType type, double freq, double q, double gainDb) {
    // The upper bound is 19845 Hz, below half the sample rate, where sin(w0) would reach zero. The
    // floor on q keeps alpha finite.
    freq = std::clamp(freq, 10.0, 0.45 * kRate);
    q = std::max(q, 0.05);
    double w0 = kTwoPi * freq / kRate;
    double c = std::cos(w0);
    double alpha = std::sin(w0) / (2.0 * q);
    double b0, b1, b2, a0, a1, a2;
    switch (type) {
        case FilterType::Lowpass:
            b0 = (1 - c) / 2; b1 = 1 - c; b2 = (1 - c) / 2;
            a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha;
            break;
        case FilterType::Highpass:
            b0 = (1 + c) / 2; b1 = -(1 + c); b2 = (1 + c) / 2;
            a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha;
            break;
        case FilterType::Bandpass:
            b0 = alpha; b1 = 0; b2 = -alpha;
            a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha;
            break;
        case FilterType::Notch:
            b0 = 1; b1 = -2 * c; b2 = 1;
            a0 = 1 + alpha; a1 = -2 * c; a2 = 1 - alpha;
            break;
        case FilterType::Peak:
        default: {
            // Divided by 40, not 20, because the gain at the centre is a squared: 6 dB gives a =
            // 1.41 and a peak gain of about 2.
            double a = std::pow(10.0, gainDb / 40.0);
            b0 = 1 + alpha * a; b1 = -2 * c; b2 = 1 - alpha * a;
            a0 = 1 + alpha / a; a1 = -2 * c; a2 = 1 - alpha / a;
            break;
        }
    }
    // process() assumes a leading feedback coefficient of 1, so everything is divided by a0.
    b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0; a1_ = a1 / a0; a2_ = a2 / a0;
}

void filterBuffer(Buffer& buf, FilterType type, double f0, double f1, double glide, double q,
                  double gainDb, int poles) {
    // Four poles are two equal stages in series; any smaller number gives one two-pole stage.
    const int stages = poles >= 4 ? 2 : 1;
    Biquad bq[2];
    const bool gliding = f1 > 0 && glide > 0 && f0 > 0 && std::abs(f1 - f0) > 1e-9;
    const int glideSamples = gliding ? std::max(1, secondsToSamples(glide)) : 0;
    const double ratio = gliding ? std::log(f1 / f0) : 0.0;
    auto freqAt = [&](size_t i) {
        if (!gliding) return f0;
        if (static_cast<int>(i) >= glideSamples) return f1;
        // Equal times give equal frequency ratios: from 200 to 800 Hz the halfway point is 400 Hz.
        return f0 * std::exp(ratio * static_cast<double>(i) / glideSamples);
    };
    for (int s = 0; s < stages; ++s) bq[s].set(type, f0, q, gainDb);
    constexpr size_t kBlock = 16;  // coefficients are refreshed this often during a glide
    for (size_t i = 0; i < buf.size(); ++i) {
        // Runs up to one block past the end so that the last refresh lands on f1 exactly: a glide
        // of 100 samples is refreshed at 96 and again at 112.
        if (gliding && i % kBlock == 0 && static_cast<int>(i) <= glideSamples + static_cast<int>(kBlock)) {
            for (int s = 0; s < stages; ++s) bq[s].set(type, freqAt(i), q, gainDb);
        }
        float v = buf[i];
        for (int s = 0; s < stages; ++s) v = bq[s].process(v);
        buf[i] = v;
    }
}

double echoTail(const Echo& e) {
    if (e.delay <= 0 || e.mix <= 0) return 0;
    double fb = std::clamp(e.feedback, 0.0, 0.95);
    double repeats = 1;
    // Solves mix * fb^(n-1) = 0.001 for n. Mix 0.35 and feedback 0.3 give 5.87, rounded up to 6
    // repeats, or 1.2 s at a delay of 0.2 s. A mix of 0.001 or less is already at the floor and
    // counts as one repeat.
    if (fb > 0 && e.mix > 0.001) repeats = 1 + std::log(0.001 / e.mix) / std::log(fb);
    return std::min(8.0, std::ceil(repeats) * e.delay);
}

void applyEcho(Buffer& buf, const Echo& e) {
    const int d = secondsToSamples(e.delay);
    if (d <= 0 || e.mix <= 0 || buf.empty()) return;
    const size_t n = buf.size();
    const size_t total = n + static_cast<size_t>(secondsToSamples(echoTail(e)));
    // Must be the same clamp as in echoTail, or the tail would not fit the decay. Staying below 1
    // makes the loop die out.
    const double fb = std::clamp(e.feedback, 0.0, 0.95);
    const double a = 1.0 - std::exp(-kTwoPi * std::clamp(e.damp, 20.0, 20000.0) / kRate);
    // As long as the output and indexed by absolute time, so the delay line needs no wrapping.
    Buffer line(total, 0.0f);
    Buffer out(total, 0.0f);
    double lp = 0;
    for (size_t i = 0; i < total; ++i) {
        double x = i < n ? buf[i] : 0.0;
        double delayed = i >= static_cast<size_t>(d) ? line[i - d] : 0.0;
        lp += a * (delayed - lp);
        // The filtered signal is fed back, so the second repeat passes the low-pass twice, the
        // third three times. Feedback does not scale the first repeat, which is heard at mix.
        line[i] = static_cast<float>(x + fb * lp);
        out[i] = static_cast<float>(x + e.mix * lp);
    }
    buf.swap(out);
}

void mixInto(Buffer& dst, const Buffer& src, int offset, float gain) {
    // A negative offset moves the whole sound to the start; its beginning is not cut off.
    if (offset < 0) offset = 0;
    const size_t end = static_cast<size_t>(offset) + src.size();
    if (dst.size() < end) dst.resize(end, 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[offset + i] += src[i] * gain;
}

float peakOf(const Buffer& buf) {
    float p = 0;
    for (float v : buf) p = std::max(p, std::abs(v));
    return p;
}

}  // namespace synth
