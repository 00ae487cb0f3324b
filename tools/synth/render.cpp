/*
 * Turns a JSON recipe into finished samples. Settings of the whole sound are checked first, then
 * Renderer walks the tree of nodes, and the mix is trimmed and faded (effects) or folded into a
 * loop (music) and normalised. A node is a voice or a mix of layers and tracks; both place child
 * nodes, which go through the same walk, so filters, shape, gain and echo can apply at each level.
 * Scope links names and tempo from child to parent, while Ctx hands the note, gate, shift and
 * random generator down by value. Bad recipes end in exceptions that name the path of the
 * offending key.
 */
#include "synth/render.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <stdexcept>

#include "synth/notes.h"

namespace synth {

using nlohmann::json;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Serves both as the upper bound of single times such as "dur" and "at" and as the limit on a
// finished node, because sums like "at" plus "dur" plus release can still exceed it.
constexpr double kMaxSeconds = 120.0;  // guards against a recipe that asks for hours

// An empty path stands for the top of the recipe. Being noreturn lets callers end a branch here
// without returning a value or setting a variable, as pitchHz and the choice of dur in voice() do.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw std::runtime_error((where.empty() ? std::string("recipe") : where) + ": " + what);
}

// The top node has an empty path, so its key stands alone: "freq" there, but "layers[0].freq"
// further down.
std::string keyPath(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}

// Unknown keys are errors, so a misspelt parameter never goes unnoticed. Keys that start
// with "_" and the key "comment" are notes for the reader.
void checkKeys(const json& obj, const std::set<std::string>& allowed, const std::string& where) {
    if (!obj.is_object()) fail(where, "expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const std::string& k = it.key();
        if (k == "comment" || (!k.empty() && k[0] == '_')) continue;
        if (!allowed.count(k)) fail(where, "unknown key '" + k + "'");
    }
}

// Reads an optional number. The range applies to values given in the recipe; the fallback is
// returned unchecked, so a computed one may lie outside lo and hi.
double number(const json& obj, const char* key, double fallback, const std::string& where,
              double lo = -1e300, double hi = 1e300) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_number()) fail(keyPath(where, key), "expected a number");
    double v = it->get<double>();
    // The isfinite test is needed because NaN compares false with both bounds and would otherwise
    // pass.
    if (!std::isfinite(v) || v < lo || v > hi) {
        std::ostringstream msg;
        msg << "value " << v << " out of range [" << lo << ", " << hi << "]";
        fail(keyPath(where, key), msg.str());
    }
    return v;
}

// A pitch written as Hz (number) or as a note ("A4"; a string of digits is a MIDI number).
double pitchHz(const json& v, const std::string& where) {
    if (v.is_number()) {
        double hz = v.get<double>();
        // Written as a negated range so that NaN is refused too.
        if (!(hz > 0 && hz < 30000)) fail(where, "frequency out of range");
        return hz;
    }
    if (v.is_string()) {
        try {
            // parseNote reports bad text by throwing; the catch below throws again with the place
            // in the recipe in front.
            return midiToHz(parseNote(v.get<std::string>()));
        } catch (const std::exception& e) {
            fail(where, e.what());
        }
    }
    fail(where, "expected a frequency in Hz or a note name");
}

// Amplitude factor of "gain" (linear) and "db" together.
double gainOf(const json& node, const std::string& where) {
    // The two settings multiply when both are given: gain 0.5 with db 20 is 0.5 * 10 = 5. Without
    // either, the factor is exactly 1, which node() uses to skip the multiplication.
    double g = number(node, "gain", 1.0, where, 0.0, 100.0);
    double db = number(node, "db", 0.0, where, -120.0, 40.0);
    return g * std::pow(10.0, db / 20.0);
}

// One link in a chain of name tables, made on the stack by each node() call. The pointers refer to
// the recipe JSON and to the callers' scopes, so a Scope must not outlive the render or a change
// to the recipe.
struct Scope {
    const json* instruments = nullptr;
    const json* patterns = nullptr;
    double tempo = 0;
    const Scope* parent = nullptr;

    // Searches outwards from the innermost node, so a name defined closer in hides the same name
    // further out. Null means that no level defines it.
    const json* instrument(const std::string& name) const {
        for (const Scope* s = this; s; s = s->parent) {
            if (s->instruments) {
                auto it = s->instruments->find(name);
                if (it != s->instruments->end()) return &*it;
            }
        }
        return nullptr;
    }
    // Same search as instrument(). The result points into the JSON string itself, and null tells
    // the note parser's callback that the name is unknown.
    const std::string* pattern(const std::string& name) const {
        for (const Scope* s = this; s; s = s->parent) {
            if (s->patterns) {
                auto it = s->patterns->find(name);
                if (it != s->patterns->end() && it->is_string()) return it->get_ptr<const std::string*>();
            }
        }
        return nullptr;
    }
    // A tempo of 0 counts as not set, so a node without one takes the nearest tempo above it. The
    // result is 0 if there is none, which tracks() turns into an error.
    double beatTempo() const {
        for (const Scope* s = this; s; s = s->parent) {
            if (s->tempo > 0) return s->tempo;
        }
        return 0;
    }
};

// What a node is rendered with: the note a track plays, its gate, and a pitch shift from
// a repeat (which moves oscillators and filters together, like playing a recording faster).
struct Ctx {
    // 0 when there is no note from a track, or when the track event has no pitch. Voices then need
    // a pitch of their own unless they are noise.
    double noteHz = 0;
    // Seconds the note is held. Negative means no track is playing the node, which is why the test
    // in voice() is for >= 0.
    double gate = -1;
    double shift = 0;  // semitones
    // Replaced by a fork for each note and each placed copy, so their random choices are drawn
    // separately.
    Rng rng;
};

// Voices and groups share this list. "at" and "repeat" are read by place(), but they sit in the
// same object that node() checks, so they must be listed here. A new node key is refused until it
// is added.
const std::set<std::string> kNodeKeys = {
    "wave", "freq", "note", "ratio", "dur", "env", "sweep", "pitch", "vibrato", "fm", "duty",
    "unison", "harmonics", "tremolo", "layers", "tracks", "tempo", "instruments", "patterns",
    "filters", "shape", "gain", "db", "echo", "at", "repeat"};
// Built from kNodeKeys at start-up, so it must stay below it: globals in one source file are
// initialised in the order they are written.
const std::set<std::string> kTopKeys = [] {
    std::set<std::string> k = kNodeKeys;
    k.erase("at");  // the whole sound has no place and no repeat
    k.erase("repeat");
    for (const char* extra : {"type", "seed", "bars", "beats_per_bar", "loop_beats", "fade",
                              "peak_db", "length", "quality"}) {
        k.insert(extra);
    }
    return k;
}();

// Control runs in a circle: node() calls layers() or tracks(), these call place(), and place()
// calls node() for the child. The walk ends at voices, which hold no children. The latest note
// start is the one piece of state kept across the walk, so each render needs a fresh Renderer.
class Renderer {
public:
    // The latest start of a track note, in seconds (music checks it against the loop).
    double latestNoteStart = -1;

    // Renders one node from its own time zero; the caller adds any offset. The context comes by
    // value, so random draws made in here do not advance the caller's generator.
    Buffer node(const json& n, const Scope& outer, Ctx ctx, const std::string& where, bool top = false) {
        checkKeys(n, top ? kTopKeys : kNodeKeys, where);
        Scope scope;
        scope.parent = &outer;
        if (auto it = n.find("instruments"); it != n.end()) {
            if (!it->is_object()) fail(keyPath(where, "instruments"), "expected an object of patches");
            scope.instruments = &*it;
        }
        if (auto it = n.find("patterns"); it != n.end()) {
            if (!it->is_object()) fail(keyPath(where, "patterns"), "expected an object of note strings");
            // Patterns are checked when the node is entered, so a bad one is an error even if no
            // track uses it.
            for (auto p = it->begin(); p != it->end(); ++p) {
                if (!p->is_string()) fail(keyPath(keyPath(where, "patterns"), p.key()), "expected a string of notes");
            }
            scope.patterns = &*it;
        }
        scope.tempo = number(n, "tempo", 0.0, where, 0.0, 400.0);

        const bool hasWave = n.contains("wave");
        const bool hasLayers = n.contains("layers");
        const bool hasTracks = n.contains("tracks");
        if (!hasWave && !hasLayers && !hasTracks) fail(where, "needs 'wave', 'layers' or 'tracks'");
        if (hasWave && (hasLayers || hasTracks)) fail(where, "a voice ('wave') cannot also hold layers or tracks");

        Buffer out;
        double ownHz = 0;
        // ownHz comes back without the repeat's pitch shift, because filters() applies that shift
        // itself.
        if (hasWave) out = voice(n, ctx, where, ownHz);
        if (hasLayers) layers(out, n["layers"], scope, ctx, keyPath(where, "layers"));
        if (hasTracks) tracks(out, n["tracks"], scope, ctx, keyPath(where, "tracks"));

        if (auto it = n.find("filters"); it != n.end()) {
            // What a "follow" filter multiplies. A voice uses its own pitch, a group the note
            // being played: with a 440 Hz note, a voice of ratio 2 gives 880, while the group
            // around it gives 440.
            const double baseHz = hasWave ? ownHz : ctx.noteHz;
            filters(out, *it, baseHz, ctx.shift, keyPath(where, "filters"));
        }
        // The order matters: shape and gain come before the echo, so the echo repeats the shaped
        // sound and its repeats are not shaped themselves.
        if (auto it = n.find("shape"); it != n.end()) shape(out, *it, keyPath(where, "shape"));
        const double g = gainOf(n, where);
        if (g != 1.0) {
            for (float& v : out) v = static_cast<float>(v * g);
        }
        if (auto it = n.find("echo"); it != n.end()) applyEcho(out, echoOf(*it, keyPath(where, "echo")));
        // Checked for each node once it is rendered, so a child that is too long fails before it
        // is mixed into its parent.
        if (out.size() > static_cast<size_t>(kMaxSeconds * kRate)) fail(where, "sound longer than 120 s");
        return out;
    }

private:
    // Works in stages: settle the pitch, the envelope and the length, read the modulators, fill
    // the buffer with raw wave or noise, then apply envelope and tremolo. hzOut receives the pitch
    // before the shift, or 0 for a noise without one.
    Buffer voice(const json& n, Ctx& ctx, const std::string& where, double& hzOut) {
        Wave wave;
        const json& w = n["wave"];
        if (!w.is_string() || !waveFromName(w.get<std::string>().c_str(), wave)) {
            fail(keyPath(where, "wave"), "unknown wave " + w.dump() +
                 " (sine, triangle, square, saw, white, pink, brown)");
        }
        const bool noise = isNoise(wave);
        // Semitones to a frequency ratio: 12 gives 2, -12 gives 0.5.
        const double shiftFactor = std::pow(2.0, ctx.shift / 12.0);

        // "freq" or "note" fixes the pitch whatever the track plays. Otherwise the track's note
        // counts, and only then is "ratio" used: 440 Hz with ratio 1.5 sounds at 660.
        double hz = 0;
        if (n.contains("freq") && n.contains("note")) fail(where, "give 'freq' or 'note', not both");
        if (n.contains("freq")) hz = pitchHz(n["freq"], keyPath(where, "freq"));
        else if (n.contains("note")) hz = pitchHz(n["note"], keyPath(where, "note"));
        else if (ctx.noteHz > 0) hz = ctx.noteHz * number(n, "ratio", 1.0, where, 0.01, 64.0);
        // Noise may go on with a pitch of 0, and a "pitch" list supplies its own reference further
        // down.
        if (!noise && hz <= 0 && !n.contains("pitch")) {
            fail(where, "needs 'freq', 'note' or 'pitch' (or to be played by a track)");
        }
        // Kept unshifted because sweep targets are written as unshifted Hz. Dividing by it gives a
        // plain ratio, and the shift in hz then moves both ends of the sweep.
        const double baseHz = hz;
        hz *= shiftFactor;
        hzOut = baseHz;

        Adsr env;
        if (auto it = n.find("env"); it != n.end()) {
            const std::string p = keyPath(where, "env");
            checkKeys(*it, {"a", "d", "s", "r"}, p);
            env.attack = number(*it, "a", 0.002, p, 0.0, 60.0);
            env.decay = number(*it, "d", 0.1, p, 0.0, 60.0);
            env.sustain = number(*it, "s", 1.0, p, 0.0, 1.0);
            env.release = number(*it, "r", 0.03, p, 0.0, 60.0);
        } else {
            // The same values as the fallbacks above, so an empty "env" object sounds like no
            // "env" at all. Change both together.
            env.attack = 0.002; env.decay = 0.1; env.sustain = 1.0; env.release = 0.03;
        }
        double dur;
        // Its own "dur" wins over the track's gate. With neither, an envelope that decays to zero
        // sets the time: a 0.002 and d 0.3 with s 0 give 0.302 s.
        if (n.contains("dur")) dur = number(n, "dur", 0.0, where, 0.0, kMaxSeconds);
        else if (ctx.gate >= 0) dur = ctx.gate;
        else if (env.sustain <= 0) dur = env.attack + env.decay;
        else fail(where, "a voice that sustains needs 'dur'");
        // The release follows after dur, so 0.5 s with a release of 0.03 fills 0.53 s.
        const double length = dur + env.release;
        const int count = secondsToSamples(length);

        // Pitch over time, as a factor on hz.
        struct Point { double t, factor; };
        std::vector<Point> curve;
        bool linearSweep = false;
        if (n.contains("sweep") && n.contains("pitch")) fail(where, "give 'sweep' or 'pitch', not both");
        if (auto it = n.find("sweep"); it != n.end()) {
            const std::string p = keyPath(where, "sweep");
            checkKeys(*it, {"to", "by", "time", "delay", "curve"}, p);
            double target;
            // The two tests are equal when both keys are given and when neither is, so one
            // comparison refuses both cases.
            if (it->contains("to") == it->contains("by")) fail(p, "needs one of 'to' (Hz or note) or 'by' (semitones)");
            if (it->contains("to")) {
                if (baseHz <= 0) fail(p, "a noise has no pitch to sweep");
                target = pitchHz((*it)["to"], keyPath(p, "to")) / baseHz;
            } else {
                target = std::pow(2.0, number(*it, "by", 0.0, p, -96.0, 96.0) / 12.0);
            }
            const double delay = number(*it, "delay", 0.0, p, 0.0, kMaxSeconds);
            // By default the sweep lasts until the end of the release. A delay longer than the
            // voice makes this fallback negative, which the lower limit in the curve below takes
            // care of.
            const double time = number(*it, "time", length - delay, p, 0.0, kMaxSeconds);
            std::string shapeName = it->value("curve", std::string("exp"));
            if (shapeName != "exp" && shapeName != "linear") fail(keyPath(p, "curve"), "expected \"exp\" or \"linear\"");
            linearSweep = shapeName == "linear";
            // Holds the starting pitch through the delay, then glides to the target. The minimum
            // time keeps the last point after the second, so a time of 0 is a jump and not a
            // division by zero.
            curve = {{0.0, 1.0}, {delay, 1.0}, {delay + std::max(time, 1e-6), target}};
        }
        if (auto it = n.find("pitch"); it != n.end()) {
            const std::string p = keyPath(where, "pitch");
            if (!it->is_array() || it->empty()) fail(p, "expected a list of [seconds, Hz or note]");
            double last = -1;
            for (size_t i = 0; i < it->size(); ++i) {
                const json& pt = (*it)[i];
                const std::string pp = p + "[" + std::to_string(i) + "]";
                if (!pt.is_array() || pt.size() != 2 || !pt[0].is_number()) fail(pp, "expected [seconds, Hz or note]");
                double t = pt[0].get<double>();
                // Equal times are allowed and make a step. pitchFactor never interpolates over
                // such a pair, since no t is before the second point without being before the
                // first.
                if (t < last) fail(pp, "times must not go back");
                last = t;
                curve.push_back({t, pitchHz(pt[1], pp)});
            }
            // Breakpoints are absolute; the voice's own pitch (if any) only transposes them.
            const double ref = baseHz > 0 ? baseHz : curve.front().factor;
            // Without a pitch of its own the voice takes the first breakpoint as reference. Points
            // at 880 and 440 Hz become the factors 1 and 0.5, and following filters use 880.
            if (baseHz <= 0) {
                hz = ref * shiftFactor;
                hzOut = ref;
            }
            for (auto& pt : curve) pt.factor /= ref;
        }
        // Holds the first factor before the curve and the last one after it. In between, the
        // default moves by equal musical intervals: halfway from 1 to 4 is 2, where a linear sweep
        // gives 2.5. The exponential form needs factors above zero, which pitchHz and the powers
        // of two provide.
        auto pitchFactor = [&](double t) {
            if (curve.empty()) return 1.0;
            if (t <= curve.front().t) return curve.front().factor;
            for (size_t i = 1; i < curve.size(); ++i) {
                if (t < curve[i].t) {
                    const Point& a = curve[i - 1];
                    const Point& b = curve[i];
                    double x = (t - a.t) / (b.t - a.t);
                    if (linearSweep) return a.factor + (b.factor - a.factor) * x;
                    return a.factor * std::pow(b.factor / a.factor, x);
                }
            }
            return curve.back().factor;
        };

        // A depth of 0 means off. The fallbacks below count once the object is present, so an
        // empty "vibrato" turns it on at 5 Hz and 0.3 semitones; tremolo and fm work the same way.
        double vibRate = 0, vibDepth = 0, vibDelay = 0;
        if (auto it = n.find("vibrato"); it != n.end()) {
            const std::string p = keyPath(where, "vibrato");
            checkKeys(*it, {"rate", "depth", "delay"}, p);
            vibRate = number(*it, "rate", 5.0, p, 0.0, 2000.0);
            vibDepth = number(*it, "depth", 0.3, p, 0.0, 48.0);
            vibDelay = number(*it, "delay", 0.0, p, 0.0, kMaxSeconds);
        }
        double tremRate = 0, tremDepth = 0;
        if (auto it = n.find("tremolo"); it != n.end()) {
            const std::string p = keyPath(where, "tremolo");
            checkKeys(*it, {"rate", "depth"}, p);
            tremRate = number(*it, "rate", 6.0, p, 0.0, 2000.0);
            tremDepth = number(*it, "depth", 0.5, p, 0.0, 1.0);
        }
        double fmRatio = 0, fmIndex = 0, fmDecay = 0;
        if (auto it = n.find("fm"); it != n.end()) {
            const std::string p = keyPath(where, "fm");
            checkKeys(*it, {"ratio", "index", "decay"}, p);
            fmRatio = number(*it, "ratio", 2.0, p, 0.0, 64.0);
            fmIndex = number(*it, "index", 1.0, p, 0.0, 50.0);
            fmDecay = number(*it, "decay", 0.0, p, 0.0, kMaxSeconds);
            if (noise) fail(p, "a noise cannot be frequency-modulated");
        }
        const double duty = number(n, "duty", 0.5, where, 0.02, 0.98);
        std::vector<double> harmonics;
        if (auto it = n.find("harmonics"); it != n.end()) {
            const std::string p = keyPath(where, "harmonics");
            if (!it->is_array() || it->empty()) fail(p, "expected a list of partial levels");
            if (wave != Wave::Sine) fail(p, "harmonics are partials of a sine voice");
            for (const auto& h : *it) {
                if (!h.is_number()) fail(p, "expected numbers");
                // The position in the list is the partial: the first level belongs to the
                // fundamental, the second to twice its frequency.
                harmonics.push_back(h.get<double>());
            }
        }
        int voices = 1;
        double spreadCents = 0;
        if (auto it = n.find("unison"); it != n.end()) {
            const std::string p = keyPath(where, "unison");
            checkKeys(*it, {"voices", "cents"}, p);
            // A fraction is dropped, so 2.9 gives two voices.
            voices = static_cast<int>(number(*it, "voices", 2, p, 1, 8));
            spreadCents = number(*it, "cents", 8.0, p, 0.0, 100.0);
            if (noise) fail(p, "a noise has no unison");
        }

        Buffer out(static_cast<size_t>(count), 0.0f);
        if (noise) {
            // The noise is seeded from the context's generator, which place() forks for each copy,
            // so repeats do not all reuse one seed.
            Noise gen(wave, ctx.rng.next());
            for (int i = 0; i < count; ++i) out[i] = gen.next();
        } else {
            const double nyquist = 0.5 * kRate;
            for (int v = 0; v < voices; ++v) {
                // Spreads the voices evenly from -spreadCents to +spreadCents: three voices at 8
                // cents get -8, 0 and 8. A single voice is handled apart because voices - 1 would
                // be zero.
                double cents = voices > 1 ? spreadCents * (2.0 * v / (voices - 1) - 1.0) : 0.0;
                double detune = std::pow(2.0, cents / 1200.0);
                // Unison voices start at spread phases so they do not add up to a spike.
                double phase = voices > 1 ? ctx.rng.uniform() : 0.0;
                double modPhase = 0;
                for (int i = 0; i < count; ++i) {
                    const double t = static_cast<double>(i) / kRate;
                    double f = hz * detune * pitchFactor(t);
                    if (vibDepth > 0) {
                        // The delay is used twice, as the wait and as the length of the fade-in.
                        // With 0.5 s there is no vibrato until 0.5 s, half at 0.75 s and the full
                        // depth from 1 s.
                        double fadeIn = vibDelay > 0 ? std::clamp((t - vibDelay) / vibDelay, 0.0, 1.0) : 1.0;
                        f *= std::pow(2.0, vibDepth * fadeIn * std::sin(kTwoPi * vibRate * t) / 12.0);
                    }
                    const double dt = f / kRate;
                    double p = phase;
                    if (fmIndex > 0) {
                        // exp(-6.907755) is about 0.001, so fmDecay is the time in which the
                        // modulation falls to a thousandth.
                        double index = fmDecay > 0 ? fmIndex * std::exp(-6.907755 * t / fmDecay) : fmIndex;
                        // The index is in radians and the phase in cycles, hence the division. The
                        // sum can leave 0 to 1 on either side, and the floor brings it back.
                        p += index * std::sin(kTwoPi * modPhase) / kTwoPi;
                        p -= std::floor(p);
                        // The modulator follows the momentary frequency, so its ratio to the voice
                        // holds through sweeps and vibrato.
                        modPhase += dt * fmRatio;
                        modPhase -= std::floor(modPhase);
                    }
                    float s;
                    if (!harmonics.empty()) {
                        double sum = 0;
                        for (size_t k = 0; k < harmonics.size(); ++k) {
                            // Partials at or above half the sample rate would fold back as false
                            // tones. Frequencies rise with k, so the first one too high ends the
                            // loop: with f at a quarter of kRate only the first partial sounds.
                            if (f * (k + 1) >= nyquist) break;
                            sum += harmonics[k] * std::sin(kTwoPi * std::fmod(p * (k + 1), 1.0));
                        }
                        s = static_cast<float>(sum);
                    } else {
                        s = periodic(wave, p, dt, duty);
                    }
                    // Averages the unison voices, so adding voices does not raise the largest
                    // possible level.
                    out[i] += s / voices;
                    // The phase is summed step by step and not worked out from t, because f may
                    // change at each sample and the wave must go on without a jump.
                    phase += dt;
                    phase -= std::floor(phase);
                }
            }
        }
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            double a = env.at(t, dur);
            // Starts at full level and only dips: a depth of 0.5 swings between 1 and 0.5.
            if (tremDepth > 0) a *= 1.0 - tremDepth * 0.5 * (1.0 - std::cos(kTwoPi * tremRate * t));
            out[i] = static_cast<float>(out[i] * a);
        }
        return out;
    }

    void layers(Buffer& out, const json& list, const Scope& scope, Ctx& ctx, const std::string& where) {
        if (!list.is_array()) fail(where, "expected a list of layers");
        for (size_t i = 0; i < list.size(); ++i) place(out, list[i], scope, ctx, where + "[" + std::to_string(i) + "]");
    }

    // Mixes a child at its "at" offset, once or as its "repeat" asks.
    void place(Buffer& out, const json& child, const Scope& scope, Ctx& ctx, const std::string& where) {
        if (!child.is_object()) fail(where, "expected an object");
        const double at = number(child, "at", 0.0, where, 0.0, kMaxSeconds);
        // Without "repeat" these values place one unchanged copy at "at".
        int count = 1;
        double every = 0, jitter = 0, over = 0, pitchStep = 0, pitchJitter = 0, gainStep = 1, gainJitter = 0;
        if (auto it = child.find("repeat"); it != child.end()) {
            const std::string p = keyPath(where, "repeat");
            checkKeys(*it, {"count", "every", "jitter", "over", "pitch_step", "pitch_jitter", "gain_step",
                            "gain_jitter"}, p);
            count = static_cast<int>(number(*it, "count", 1, p, 1, 2000));
            every = number(*it, "every", 0.0, p, 0.0, kMaxSeconds);
            jitter = number(*it, "jitter", 0.0, p, 0.0, kMaxSeconds);
            over = number(*it, "over", 0.0, p, 0.0, kMaxSeconds);
            pitchStep = number(*it, "pitch_step", 0.0, p, -48.0, 48.0);
            pitchJitter = number(*it, "pitch_jitter", 0.0, p, 0.0, 48.0);
            gainStep = number(*it, "gain_step", 1.0, p, 0.0, 4.0);
            gainJitter = number(*it, "gain_jitter", 0.0, p, 0.0, 1.0);
            if (every > 0 && over > 0) fail(p, "give 'every' (regular) or 'over' (scattered), not both");
        }
        for (int i = 0; i < count; ++i) {
            Ctx c = ctx;
            // Each copy gets its own fork, used for its offset, pitch and gain and then for the
            // child itself.
            c.rng = ctx.rng.fork();
            // Scattered copies draw a random place scaled by "over"; regular ones are "every"
            // apart, so i = 3 at 0.1 s starts at 0.3 s. With both at 0 the copies lie on top of
            // each other.
            double offset = over > 0 ? c.rng.uniform() * over : i * every;
            // The limit applies before "at" is added, so jitter can't move a copy ahead of its
            // "at" time.
            if (jitter > 0) offset = std::max(0.0, offset + jitter * c.rng.bipolar());
            // Adds to the inherited shift, so nested repeats build up: an outer shift of 2 and a
            // step of 3 give 8 for the third copy.
            c.shift = ctx.shift + i * pitchStep + (pitchJitter > 0 ? pitchJitter * c.rng.bipolar() : 0.0);
            // The first copy has factor 1 whatever the step, even 0, since pow(0, 0) is 1. A step
            // of 0.5 gives 1, 0.5, 0.25.
            double g = std::pow(gainStep, i) * (gainJitter > 0 ? 1.0 - gainJitter * c.rng.uniform() : 1.0);
            // Rendered anew for each copy, because the shift and the random draws go into the
            // synthesis itself.
            Buffer b = node(child, scope, c, where);
            mixInto(out, b, secondsToSamples(at + offset), static_cast<float>(g));
        }
    }

    // Turns note text into events and plays the instrument once for each pitch. Times in the track
    // are in beats and become seconds through spb.
    void tracks(Buffer& out, const json& list, const Scope& scope, Ctx& ctx, const std::string& where) {
        if (!list.is_array()) fail(where, "expected a list of tracks");
        const double tempo = scope.beatTempo();
        if (tempo <= 0) fail(where, "tracks need a 'tempo' (beats per minute) here or above");
        // At 120 beats per minute a beat is 0.5 s.
        const double spb = 60.0 / tempo;
        for (size_t ti = 0; ti < list.size(); ++ti) {
            const json& tr = list[ti];
            const std::string p = where + "[" + std::to_string(ti) + "]";
            checkKeys(tr, {"instrument", "notes", "transpose", "gain", "db", "gate", "beats", "start", "repeat",
                           "humanize"}, p);
            const json* inst = nullptr;
            if (auto it = tr.find("instrument"); it == tr.end()) {
                fail(p, "needs an 'instrument' (a name or a patch)");
            } else if (it->is_string()) {
                inst = scope.instrument(it->get<std::string>());
                if (!inst) fail(keyPath(p, "instrument"), "unknown instrument '" + it->get<std::string>() + "'");
            } else {
                // A patch written in place. Its contents are checked when a note plays it, in
                // place() and node().
                inst = &*it;
            }
            std::string text;
            if (auto it = tr.find("notes"); it == tr.end()) {
                fail(p, "needs 'notes'");
            } else if (it->is_string()) {
                text = it->get<std::string>();
            } else if (it->is_array()) {
                for (const auto& part : *it) {
                    if (!part.is_string()) fail(keyPath(p, "notes"), "expected strings of notes");
                    // The added space keeps the last note of one string from running into the
                    // first of the next.
                    text += part.get<std::string>() + " ";
                }
            } else {
                fail(keyPath(p, "notes"), "expected a string or a list of strings");
            }
            NoteLine line;
            try {
                line = parseNotes(text, [&](const std::string& name) { return scope.pattern(name); },
                                  number(tr, "beats", 1.0, p, 1e-3, 1000.0));
            } catch (const std::exception& e) {
                fail(keyPath(p, "notes"), e.what());
            }
            const double transpose = number(tr, "transpose", 0.0, p, -48.0, 48.0);
            const double gain = gainOf(tr, p);
            // The part of the written length that a note is held: a beat of 0.5 s at 0.9 gives a
            // gate of 0.45 s. Above 1 the notes overlap.
            const double gateFrac = number(tr, "gate", 0.9, p, 0.01, 4.0);
            // In beats, unlike "at", which is in seconds: 4 at 120 beats per minute is 2 s.
            const double start = number(tr, "start", 0.0, p, 0.0, 10000.0);
            // A plain count that plays the whole line again, not the "repeat" object that layers
            // and instruments take.
            const int repeat = static_cast<int>(number(tr, "repeat", 1, p, 1, 1000));
            double humanTime = 0, humanVel = 0;
            if (auto it = tr.find("humanize"); it != tr.end()) {
                const std::string hp = keyPath(p, "humanize");
                checkKeys(*it, {"time", "velocity"}, hp);
                humanTime = number(*it, "time", 0.0, hp, 0.0, 0.1);
                humanVel = number(*it, "velocity", 0.0, hp, 0.0, 1.0);
            }
            for (int r = 0; r < repeat; ++r) {
                for (const NoteEvent& ev : line.events) {
                    Ctx c = ctx;
                    c.rng = ctx.rng.fork();
                    // For example start 4, second pass (r = 1) of an 8-beat line, event at beat 2:
                    // beat 14, or 7 s at 120 beats per minute.
                    double t = (start + r * line.length + ev.beat) * spb;
                    // A note at time 0 is left exactly there, and later ones can't be moved before
                    // 0.
                    if (humanTime > 0 && t > 0) t = std::max(0.0, t + humanTime * c.rng.bipolar());
                    double vel = ev.velocity * gain * (humanVel > 0 ? 1.0 - humanVel * c.rng.uniform() : 1.0);
                    c.gate = ev.beats * spb * gateFrac;
                    if (t > kMaxSeconds) fail(p, "a note starts after 120 s");
                    // Taken after the random timing, so the loop check in renderRecipe sees the
                    // time at which the note is really placed.
                    latestNoteStart = std::max(latestNoteStart, t);
                    const std::string ip = keyPath(p, "instrument");
                    // An instrument may have its own "at" and "repeat" (a flam, a trill).
                    auto play = [&](double noteHz) {
                        // The pitches of a chord share c, so they keep the same start, gate and
                        // velocity. The instrument is rendered into its own buffer from time 0,
                        // which makes its "at" count from the start of the note.
                        c.noteHz = noteHz;
                        Buffer b;
                        place(b, *inst, scope, c, ip);
                        mixInto(out, b, secondsToSamples(t), static_cast<float>(vel));
                    };
                    // An event without pitches still plays the instrument, with noteHz 0. That
                    // suits noise and voices with a fixed pitch; a voice that depends on the note
                    // fails with an error.
                    if (ev.pitches.empty()) play(0);
                    for (int pitch : ev.pitches) play(midiToHz(pitch + transpose));
                }
            }
        }
    }

    // The filters work in place and in list order, each on the result of the one before.
    void filters(Buffer& out, const json& list, double baseHz, double shift, const std::string& where) {
        if (!list.is_array()) fail(where, "expected a list of filters");
        const double shiftFactor = std::pow(2.0, shift / 12.0);
        for (size_t i = 0; i < list.size(); ++i) {
            const json& f = list[i];
            const std::string p = where + "[" + std::to_string(i) + "]";
            checkKeys(f, {"type", "freq", "follow", "to", "time", "q", "gain_db", "poles"}, p);
            FilterType type;
            if (!f.contains("type") || !f["type"].is_string() ||
                !filterFromName(f["type"].get<std::string>().c_str(), type)) {
                fail(keyPath(p, "type"), "expected lowpass, highpass, bandpass, notch or peak");
            }
            if (f.contains("freq") == f.contains("follow")) fail(p, "needs one of 'freq' (Hz) or 'follow' (times the note)");
            double f0;
            double scale = shiftFactor;
            if (f.contains("follow")) {
                // The base is 0 for a noise without a pitch, for a group outside a track and for
                // events without pitches.
                if (baseHz <= 0) fail(keyPath(p, "follow"), "there is no note to follow here");
                // With a base of 220 Hz, "follow" 4 gives 880 Hz, and a shift of 12 semitones then
                // raises it to 1760.
                f0 = number(f, "follow", 1.0, p, 0.01, 200.0) * baseHz;
            } else {
                f0 = pitchHz(f["freq"], keyPath(p, "freq"));
            }
            // The end of a glide is in Hz (or a note) for a fixed filter, and a multiple of
            // the note for a following one.
            double f1 = 0;
            // f1 stays 0 when there is no glide. A real target is always above 0, so the two can't
            // be confused.
            if (f.contains("to")) {
                f1 = f.contains("follow") ? number(f, "to", 1.0, p, 0.01, 200.0) * baseHz
                                          : pitchHz(f["to"], keyPath(p, "to"));
            }
            // By default the glide lasts as long as the buffer does at this point, before any echo
            // is applied.
            const double glide = number(f, "time", static_cast<double>(out.size()) / kRate, p, 0.0, kMaxSeconds);
            const double q = number(f, "q", 0.7071, p, 0.05, 40.0);
            const double gainDb = number(f, "gain_db", 0.0, p, -48.0, 48.0);
            const int poles = static_cast<int>(number(f, "poles", 2, p, 2, 4));
            // The range check above lets 3 through, so it is refused here.
            if (poles != 2 && poles != 4) fail(keyPath(p, "poles"), "expected 2 or 4");
            filterBuffer(out, type, f0 * scale, f1 > 0 ? f1 * scale : 0.0, glide, q, gainDb, poles);
        }
    }

    // Multiplies the sound by a level curve in seconds from the node's own start, holding the
    // first level before the curve and the last one after it.
    void shape(Buffer& out, const json& pts, const std::string& where) {
        if (!pts.is_array() || pts.empty()) fail(where, "expected a list of [seconds, level]");
        std::vector<std::pair<double, double>> curve;
        for (size_t i = 0; i < pts.size(); ++i) {
            const json& pt = pts[i];
            const std::string p = where + "[" + std::to_string(i) + "]";
            if (!pt.is_array() || pt.size() != 2 || !pt[0].is_number() || !pt[1].is_number()) {
                fail(p, "expected [seconds, level]");
            }
            double t = pt[0].get<double>(), v = pt[1].get<double>();
            // Equal times are allowed and make a sudden change of level.
            if (!curve.empty() && t < curve.back().first) fail(p, "times must not go back");
            if (v < 0 || v > 100) fail(p, "level out of range");
            curve.emplace_back(t, v);
        }
        // Time only goes forward in the loop below, so seg never has to go back and the curve is
        // walked once.
        size_t seg = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            while (seg + 1 < curve.size() && t >= curve[seg + 1].first) ++seg;
            double v;
            if (t <= curve.front().first) v = curve.front().second;
            else if (seg + 1 >= curve.size()) v = curve.back().second;
            else {
                const auto& a = curve[seg];
                const auto& b = curve[seg + 1];
                // A straight line, unlike the pitch curve, so levels may reach 0. From [0, 1] to
                // [2, 0] the level at 0.5 s is 0.75.
                v = a.second + (b.second - a.second) * (t - a.first) / std::max(1e-9, b.first - a.first);
            }
            out[i] = static_cast<float>(out[i] * v);
        }
    }

    Echo echoOf(const json& e, const std::string& where) {
        checkKeys(e, {"delay", "feedback", "mix", "damp"}, where);
        Echo echo;
        echo.delay = number(e, "delay", 0.2, where, 0.001, 4.0);
        // Kept below 1 so that each repeat is weaker than the last and the echo dies out.
        echo.feedback = number(e, "feedback", 0.3, where, 0.0, 0.95);
        echo.mix = number(e, "mix", 0.35, where, 0.0, 2.0);
        echo.damp = number(e, "damp", 6000.0, where, 20.0, 20000.0);
        return echo;
    }
};

// Settings that belong to the whole sound. loopSeconds stays 0 for effects, and maxSeconds 0 means
// no limit.
struct TopInfo {
    bool music = false;
    double loopSeconds = 0;
    double peakDb = kEffectPeakDb;
    double fade = 0.012;
    double maxSeconds = 0;
    double quality = 0.4;
    uint64_t seed = 1;
};

// Runs before any sound is rendered, so a mistake in these settings is reported at once. Unknown
// keys are left to node().
TopInfo topInfo(const json& r) {
    if (!r.is_object()) fail("", "a recipe is a JSON object");
    TopInfo info;
    std::string type = "effect";
    if (auto it = r.find("type"); it != r.end()) {
        if (!it->is_string()) fail("type", "expected \"effect\" or \"music\"");
        type = it->get<std::string>();
    }
    if (type != "effect" && type != "music") fail("type", "expected \"effect\" or \"music\"");
    info.music = type == "music";
    info.peakDb = number(r, "peak_db", info.music ? kMusicPeakDb : kEffectPeakDb, "", -60.0, 0.0);
    info.fade = number(r, "fade", 0.012, "", 0.0, 10.0);
    info.maxSeconds = number(r, "length", 0.0, "", 0.0, kMaxSeconds);
    info.quality = number(r, "quality", info.music ? 0.4 : 0.6, "", -0.1, 1.0);
    // Read as a double, which holds whole numbers up to this limit exactly; a fraction is dropped.
    info.seed = static_cast<uint64_t>(number(r, "seed", 1, "", 0, 4294967295.0));
    if (info.music) {
        const double tempo = number(r, "tempo", 0.0, "", 0.0, 400.0);
        if (tempo <= 0) fail("tempo", "music needs a tempo");
        double beats = number(r, "loop_beats", 0.0, "", 0.0, 100000.0);
        // "loop_beats" wins and "bars" is then not read. Otherwise 8 bars of 4 make 32 beats,
        // which is 16 s at 120 beats per minute.
        if (beats <= 0) {
            const double bars = number(r, "bars", 0.0, "", 0.0, 10000.0);
            const double perBar = number(r, "beats_per_bar", 4.0, "", 1.0, 64.0);
            beats = bars * perBar;
        }
        if (beats <= 0) fail("", "music needs 'bars' (with 'beats_per_bar') or 'loop_beats' for its loop");
        info.loopSeconds = beats * 60.0 / tempo;
        if (info.loopSeconds > kMaxSeconds) fail("", "loop longer than 120 s");
        if (r.contains("length")) fail("length", "music takes its length from its loop");
    } else {
        // Refused by name here, because kTopKeys allows these keys for both types and node() would
        // let them pass.
        for (const char* k : {"bars", "beats_per_bar", "loop_beats"}) {
            if (r.contains(k)) fail(k, "only music has a loop");
        }
    }
    return info;
}

Buffer renderTop(const json& recipe, const TopInfo& info, double* latestStart) {
    Renderer r;
    // An empty scope that ends the parent chain. It must live until node() returns.
    Scope root;
    Ctx ctx;
    // The product wraps around at 64 bits, which spreads neighbouring seeds far apart. The added 7
    // keeps seed 0 from giving the generator a zero.
    ctx.rng = Rng(info.seed * 0x2545F4914F6CDD1Dull + 7);
    Buffer out = r.node(recipe, root, ctx, "", true);
    // Still -1 if no track played a note.
    if (latestStart) *latestStart = r.latestNoteStart;
    return out;
}

}  // namespace

// Only reads and parses; whether the content makes sense is checked when it is rendered. Comments
// in the JSON are accepted, and a parse error is thrown again with the file's path in front.
json loadRecipe(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return json::parse(ss.str(), nullptr, true, /*ignore_comments=*/true);
    } catch (const json::parse_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

// Gives the mix as rendered, without trimming, fading, loop folding or normalising. The top
// settings are still checked, so a recipe refused here is refused by renderRecipe too.
Buffer renderRaw(const json& recipe) {
    TopInfo info = topInfo(recipe);
    return renderTop(recipe, info, nullptr);
}

void normalise(Buffer& buf, double peakDb) {
    const float peak = peakOf(buf);
    // Silence is left as it is, since there is no peak to divide by.
    if (peak <= 0) return;
    // With a peak of 0.25 and peakDb 0 the factor is 4, which brings the peak to 1.
    const double k = std::pow(10.0, peakDb / 20.0) / peak;
    for (float& v : buf) v = static_cast<float>(v * k);
}

// Trims, filters, fades and normalises an effect in place. The cut points are found before the
// filter runs but applied after it, so both must refer to the same untrimmed buffer.
void finishEffect(Buffer& buf, double peakDb, double fade, double maxSeconds) {
    const float peak = peakOf(buf);
    if (peak <= 0) throw std::runtime_error("the recipe renders silence");
    // Where the sound starts and ends is judged on the mix itself...
    const float startLevel = peak * 0.003f;  // -50 dB under the peak
    const float endLevel = peak * 0.001f;    // -60 dB
    size_t first = 0;
    while (first < buf.size() && std::abs(buf[first]) < startLevel) ++first;
    size_t last = buf.size();
    while (last > first && std::abs(buf[last - 1]) < endLevel) --last;
    // The limit counts from the first audible sample, not from the start of the buffer.
    if (maxSeconds > 0) last = std::min(last, first + static_cast<size_t>(secondsToSamples(maxSeconds)));
    // ...then a gentle 20 Hz high-pass takes out any offset, which would click at the ends;
    // its slow ringing after the end is cut away with the quiet tail.
    filterBuffer(buf, FilterType::Highpass, 20.0, 0, 0, 0.7071, 0, 2);
    // The end is cut first because last is an index into the untrimmed buffer; erasing the front
    // first would shift it.
    buf.resize(last);
    buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(first));
    // A sound shorter than the fade is faded over its whole length, and a fade of 0 skips the
    // loop.
    const size_t fadeSamples = std::min(buf.size(), static_cast<size_t>(secondsToSamples(fade)));
    for (size_t i = 0; i < fadeSamples; ++i) {
        // Raised-cosine fade, landing on zero at the last sample.
        const double x = static_cast<double>(i + 1) / fadeSamples;
        buf[buf.size() - fadeSamples + i] *= static_cast<float>(0.5 * (1.0 + std::cos(std::numbers::pi * x)));
    }
    // Comes last because the filter, the cut and the fade can each change the peak.
    normalise(buf, peakDb);
}

// Adds whatever rings past the end of the loop onto its beginning, as it would sound on the next
// pass. With a loop of 4 samples, samples 4 and 5 are added to 0 and 1. A length of 0 returns
// early, before the division by it.
Buffer foldLoop(const Buffer& rendered, size_t loopSamples) {
    Buffer loop(loopSamples, 0.0f);
    if (loopSamples == 0) return loop;
    for (size_t i = 0; i < rendered.size(); ++i) loop[i % loopSamples] += rendered[i];
    return loop;
}

Rendered renderRecipe(const json& recipe) {
    TopInfo info = topInfo(recipe);
    double latestStart = -1;
    Buffer raw = renderTop(recipe, info, &latestStart);
    Rendered out;
    out.music = info.music;
    out.quality = info.quality;
    if (info.music) {
        // Tails may run past the loop and are folded in, but a note that starts there would be
        // heard at the beginning instead, so the render is refused.
        const size_t loop = static_cast<size_t>(secondsToSamples(info.loopSeconds));
        // One sample of slack for rounding of beat times to samples.
        if (latestStart >= 0 && secondsToSamples(latestStart) >= static_cast<int>(loop)) {
            std::ostringstream msg;
            msg << "a note starts at " << latestStart << " s, past the end of the " << info.loopSeconds << " s loop";
            fail("tracks", msg.str());
        }
        out.samples = foldLoop(raw, loop);
        if (peakOf(out.samples) <= 0) throw std::runtime_error("the recipe renders silence");
        // Done after folding, because tails added onto the beginning can raise the peak. Music
        // gets no trimming or fade, which would change the loop's length or leave a dip at the
        // seam.
        normalise(out.samples, info.peakDb);
        out.loopSamples = loop;
    } else {
        // Works on raw in place, so the finished buffer can be moved out without a copy.
        finishEffect(raw, info.peakDb, info.fade, info.maxSeconds);
        out.samples = std::move(raw);
    }
    return out;
}

}  // namespace synth
