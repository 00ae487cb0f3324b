/*
 * Plays sounds on numbered channels, through SDL_mixer when a device is open and otherwise by
 * comparing each play's computed end with the clock passed to update(). play() fills a channel
 * entry and adds a record to voices_, linked by index. Stopping, replacing and natural completion
 * all go through finish(), which frees the channel, closes the record and runs the callback. The
 * mixer thread only sets bits in g_finished; update() collects them, so completion callbacks run
 * on the thread that calls update().
 */
#include "engine/audio/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "engine/audio/mixdown.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace eng {

namespace {
// Finished channels posted by the mixer thread, read on the main thread.
std::atomic<uint32_t> g_finished{0};
// Bit ch stands for channel ch, so channel 3 sets the value 8. Channel 0 is left out because 0
// means "no channel" here.
void onChannelFinished(int ch) {
  if (ch > 0 && ch < 32) g_finished.fetch_or(1u << ch);
}
// The entries are weak; keepAlive() holds the strong references, so a lookup keeps succeeding
// until shutdown() clears that list.
std::map<std::string, std::weak_ptr<Sound>>& soundCache() {
  static std::map<std::string, std::weak_ptr<Sound>> c;
  return c;
}
// Keep decoded sounds alive for the run so re-entering a scene loads nothing.
std::vector<SoundPtr>& keepAlive() {
  static std::vector<SoundPtr> k;
  return k;
}
// Returns 0 for a file that does not open or whose length is unknown, for which ov_time_total
// gives a negative value.
double oggDurationMs(const std::string& path) {
  OggVorbis_File vf;
  if (ov_fopen(path.c_str(), &vf) != 0) return 0;
  double t = ov_time_total(&vf, -1);
  ov_clear(&vf);
  return t > 0 ? t * 1000.0 : 0;
}
}  // namespace

Sound::~Sound() {
  if (chunk) Mix_FreeChunk(chunk);
}

Audio& audio() {
  static Audio a;
  return a;
}

// False means that the device failed to open, yet the object stays usable: device_ remains false
// and update() ends sounds by time.
bool Audio::init(bool headless) {
  headless_ = headless;
  if (headless) return true;
  if (!openMixer()) {
    headless_ = true;  // keep going silently, with simulated playback
    return false;
  }
  Mix_AllocateChannels(kChannels);
  Mix_ChannelFinished(onChannelFinished);
  device_ = true;
  return true;
}

// The order matters: stopAll() drops the channels' references and then the keep-alive list goes,
// so a sound nobody else holds frees its chunk while the mixer is still open.
void Audio::shutdown() {
  stopAll();
  keepAlive().clear();
  if (device_) {
    closeMixer();
    device_ = false;
  }
  voices_.clear();
  duckChannel_ = 0;
  ducking_ = false;
}

void Audio::note(const std::string& line) {
  if (log_.size() > 100000) log_.erase(log_.begin(), log_.begin() + 50000);
  log_.push_back(line);
}

// Both kinds are decoded whole by Mix_LoadWAV; the stream flag only decides whether ducking
// applies. A missing file still gives a cached, non-null sound with duration 0, which can be
// played and completes at a following update.
static SoundPtr load(const std::string& logical, bool stream, bool device) {
  auto& cache = soundCache();
  auto it = cache.find(logical);
  if (it != cache.end())
    if (auto s = it->second.lock()) return s;
  auto s = std::make_shared<Sound>();
  s->name = logical;
  s->stream = stream;
  auto path = resolveAsset(logical);
  if (!path.empty()) {
    s->durationMs = oggDurationMs(path.string());
    if (device) s->chunk = Mix_LoadWAV(path.string().c_str());
  }
  if (s->durationMs <= 0 && !s->chunk) log("missing sound ", logical);
  cache[logical] = s;
  keepAlive().push_back(s);
  return s;
}

SoundPtr Audio::loadSound(const std::string& logical) {
  note("load " + logical);
  return load(logical, false, device_);
}

SoundPtr Audio::loadStream(const std::string& logical) {
  note("stream " + logical);
  return load(logical, true, device_);
}

int Audio::pickChannel() const {
  // Channels 9 and 10 are kept for fixed uses.
  for (int c = 1; c < kChannels; ++c) {
    if (c == 9 || c == 10 || c == kVoiceChannel) continue;
    if (!chans_[c].active) return c;
  }
  return 0;
}

int Audio::play(const SoundPtr& s, PlayOptions opt) {
  if (!s) return 0;
  int ch = opt.channel > 0 && opt.channel < kChannels ? opt.channel : pickChannel();
  if (ch == 0) {
    note("no free channel for " + s->name);
    return 0;
  }
  if (chans_[ch].active) finish(ch, false);
  chans_[ch].paused = false;
  std::string line = "played " + s->name + " on channel " + std::to_string(ch);
  if (opt.loops != 0) line += " loops " + std::to_string(opt.loops);
  note(line);
  Chan& c = chans_[ch];
  c.sound = s;
  c.active = true;
  c.onComplete = std::move(opt.onComplete);
  c.startMs = now_;
  // A 500 ms sound with loops 2 started at 1000 ends at 1000 + 500 * 3 = 2500. A negative count
  // gives -1, which the time checks in update() skip.
  c.endMs = opt.loops < 0 ? -1 : now_ + s->durationMs * (opt.loops + 1);
  if (voices_.size() > 20000) clearVoices();
  c.voice = static_cast<int>(voices_.size());
  voices_.push_back({s->name, ch, now_, -1, opt.loops, c.volume});
  if (device_ && s->chunk) {
    // Halting a channel, as stop() does, also posts its bit. Left set, it would make the next
    // update() complete the play that starts here.
    g_finished.fetch_and(~(1u << ch));
    Mix_PlayChannel(ch, s->chunk, opt.loops);
    // Mix_Pause(-1) in pauseAll() reached only the channels playing then, so a sound started
    // during the pause has to be held separately.
    if (paused_) Mix_Pause(ch);
  }
  // The channel's volume is set here because applyDuck() does nothing when the ducking state is
  // unchanged, and this may be a stream started under a running duck.
  applyVolume(ch);
  applyDuck();
  return ch;
}

// Does nothing on a free channel, so a late bit from the mixer cannot run a callback twice.
void Audio::finish(int ch, bool completed) {
  Chan& c = chans_[ch];
  if (!c.active) return;
  c.active = false;
  c.paused = false;
  c.sound.reset();
  if (c.voice >= 0 && c.voice < static_cast<int>(voices_.size())) voices_[c.voice].endMs = now_;
  c.voice = -1;
  // The channel is already free and the callback moved out, so the callback may start another
  // sound on this same channel and store a new onComplete there.
  auto cb = std::move(c.onComplete);
  c.onComplete = nullptr;
  if (cb) cb(completed);
  // After the callback: a clip that chains the next on the duck channel keeps the duck.
  if (ch == duckChannel_) applyDuck();
}

void Audio::stop(int ch) {
  if (ch <= 0 || ch >= kChannels) return;
  note("stop channel " + std::to_string(ch));
  if (device_) Mix_HaltChannel(ch);
  finish(ch, false);
}

void Audio::stopAll() {
  note("stop all");
  if (device_) Mix_HaltChannel(-1);
  for (int c = 1; c < kChannels; ++c) finish(c, false);
}

void Audio::pauseAll() {
  if (paused_) return;
  paused_ = true;
  pausedAt_ = now_;
  if (device_) Mix_Pause(-1);
}

void Audio::resumeAll() {
  if (!paused_) return;
  paused_ = false;
  if (device_) {
    // This resumes every channel, including those paused one by one, so these are paused again
    // below.
    Mix_Resume(-1);
    for (int c = 1; c < kChannels; ++c)
      if (chans_[c].active && chans_[c].paused) Mix_Pause(c);
  }
}

void Audio::pause(int ch) {
  if (!isActive(ch) || chans_[ch].paused) return;
  note("pause channel " + std::to_string(ch));
  chans_[ch].paused = true;
  if (device_) Mix_Pause(ch);
}

void Audio::resume(int ch) {
  if (!isActive(ch) || !chans_[ch].paused) return;
  note("resume channel " + std::to_string(ch));
  chans_[ch].paused = false;
  // During a global pause only the flag changes; resumeAll() then leaves the channel running.
  if (device_ && !paused_) Mix_Resume(ch);
}

bool Audio::isPaused(int ch) const { return isActive(ch) && chans_[ch].paused; }

bool Audio::isActive(int ch) const { return ch > 0 && ch < kChannels && chans_[ch].active; }

bool Audio::isPlaying(int ch, const SoundPtr& s) const {
  return s && ch > 0 && ch < kChannels && chans_[ch].active && chans_[ch].sound == s;
}

// A channel of 0 or less means all of them. The mixer first gets the plain volume; while ducking,
// the last loop lowers the streams again.
void Audio::setVolume(float v, int ch) {
  if (device_) Mix_Volume(ch > 0 ? ch : -1, static_cast<int>(v * MIX_MAX_VOLUME));
  for (int c = 1; c < kChannels; ++c) {
    if (ch > 0 && c != ch) continue;
    chans_[c].volume = v;
    const int i = chans_[c].voice;
    if (i >= 0 && i < static_cast<int>(voices_.size())) voices_[i].volume = std::max(voices_[i].volume, v);
  }
  if (ducking_)
    for (int c = 1; c < kChannels; ++c) applyVolume(c);
}

void Audio::setDuckChannel(int ch, float gain) {
  duckChannel_ = ch > 0 && ch < kChannels ? ch : 0;
  duckGain_ = std::clamp(gain, 0.f, 1.f);
  applyDuck();
  // Needed even after applyDuck(), which returns early if the ducking state stays the same
  // although the gain has changed.
  for (int c = 1; c < kChannels; ++c) applyVolume(c);
}

// The mixer's volume of a channel: its own, times the duck's gain for a stream
// while the duck channel plays.
float Audio::effectiveVolume(int ch) const {
  if (ch <= 0 || ch >= kChannels) return 0;
  const Chan& c = chans_[ch];
  float v = c.volume;
  // With volume 0.8 and gain 0.25 a stream gets 0.2, which applyVolume() turns into 25 of the
  // mixer's 128 steps.
  if (ducking_ && ch != duckChannel_ && c.active && c.sound && c.sound->stream) v *= duckGain_;
  return v;
}

void Audio::applyVolume(int ch) {
  if (!device_ || ch <= 0 || ch >= kChannels) return;
  Mix_Volume(ch, static_cast<int>(effectiveVolume(ch) * MIX_MAX_VOLUME));
}

// Acts only when the state flips, so ducks_ counts beginnings. A paused duck channel is still
// active and keeps the duck.
void Audio::applyDuck() {
  const bool want = duckChannel_ > 0 && chans_[duckChannel_].active;
  if (want == ducking_) return;
  ducking_ = want;
  if (want) ++ducks_;
  for (int c = 1; c < kChannels; ++c) applyVolume(c);
}

// Rebuilds the list in channel order and renumbers each playing channel's index. If channel 2 held
// entry 4 and channel 5 entry 1, they become entries 0 and 1.
void Audio::clearVoices() {
  std::vector<PlayedVoice> kept;
  for (int c = 1; c < kChannels; ++c) {
    int& i = chans_[c].voice;
    if (i < 0 || i >= static_cast<int>(voices_.size())) continue;
    kept.push_back(voices_[i]);
    i = static_cast<int>(kept.size()) - 1;
  }
  voices_ = std::move(kept);
}

void Audio::channelFinished(int ch) { onChannelFinished(ch); }

void Audio::update(double nowMs) {
  if (paused_) {
    // Time spent paused does not count toward the simulated ends.
    double d = nowMs - now_;
    // An end at 1500 moves to 1900 if the clock goes from 1000 to 1400 while paused.
    for (auto& c : chans_)
      if (c.active && c.endMs >= 0) c.endMs += d;
    now_ = nowMs;
    return;
  }
  // Time a channel spends paused does not count toward its simulated end.
  for (auto& c : chans_)
    if (c.active && c.paused && c.endMs >= 0) c.endMs += nowMs - now_;
  now_ = nowMs;
  if (device_) {
    // Reads and clears in one atomic step, so a bit posted while the loop runs is kept for the
    // next update.
    uint32_t done = g_finished.exchange(0);
    for (int ch = 1; ch < kChannels; ++ch)
      if ((done >> ch) & 1u) finish(ch, true);
    // A sound without a chunk (missing file) ends by its simulated time.
    for (int ch = 1; ch < kChannels; ++ch) {
      Chan& c = chans_[ch];
      if (c.active && (!c.sound || !c.sound->chunk) && c.endMs >= 0 && now_ >= c.endMs) finish(ch, true);
    }
    return;
  }
  for (int ch = 1; ch < kChannels; ++ch) {
    Chan& c = chans_[ch];
    if (c.active && c.endMs >= 0 && now_ >= c.endMs) finish(ch, true);
  }
}

}  // namespace eng
