#pragma once
// Audio: sound effects and music streams on numbered channels. Every request is
// also written to an in-memory play log that tests read. In headless runs no
// device is opened: playback is simulated on the engine's clock, so channel
// completion is as repeatable as everything else.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/forever.h"

struct Mix_Chunk;

namespace eng {

struct Sound {
  std::string name;
  Mix_Chunk* chunk = nullptr;
  double durationMs = 0;  // 0 when unknown (missing file)
  bool stream = false;
  ~Sound();
};
using SoundPtr = std::shared_ptr<Sound>;

struct PlayOptions {
  int channel = 0;  // 0: any free channel; 1..31 a fixed channel
  int loops = 0;    // extra repeats after the first play; kForever for ever
  std::function<void(bool completed)> onComplete;
};

// One play of a sound on a channel, on the engine's clock: what the mix held
// and when. endMs is -1 while it plays; volume is the loudest its channel was
// set to while it played.
struct PlayedVoice {
  std::string name;
  int channel = 0;
  double startMs = 0, endMs = -1;
  int loops = 0;
  float volume = 1;
};

class Audio {
 public:
  static constexpr int kChannels = 32;
  // Kept, like 9 and 10, for plays that ask for it by number: the voice.
  static constexpr int kVoiceChannel = 11;
  // headless: no device, simulated playback.
  bool init(bool headless);
  void shutdown();
  SoundPtr loadSound(const std::string& logical);
  SoundPtr loadStream(const std::string& logical);
  // Returns the channel used, or 0 when nothing played.
  int play(const SoundPtr& s, PlayOptions opt = {});
  void stop(int channel);
  void stopAll();
  void pauseAll();
  void resumeAll();
  // One channel: a paused channel holds its place until resumed.
  void pause(int channel);
  void resume(int channel);
  bool isPaused(int channel) const;
  bool isActive(int channel) const;
  // Whether that channel is playing that very sound (a channel is reused once it is free).
  bool isPlaying(int channel, const SoundPtr& s) const;
  void setVolume(float v, int channel = 0);
  // Ducking: while `channel` plays, every stream on another channel (the music,
  // the birds) plays at `gain` times its own volume. Channel 0 turns it off.
  void setDuckChannel(int channel, float gain);
  bool ducking() const { return ducking_; }
  // The volume the mixer gives a channel now: its own, ducked for a stream.
  float effectiveVolume(int channel) const;
  // How many times ducking has begun in this run.
  int ducks() const { return ducks_; }
  // Called every tick by the engine with the current time.
  void update(double nowMs);
  // Called from SDL_mixer's thread: only records the channel; see update().
  void channelFinished(int channel);

  const std::vector<std::string>& playLog() const { return log_; }
  // Every play since the last clearVoices(), with its times (see renderMix).
  const std::vector<PlayedVoice>& voices() const { return voices_; }
  // Forgets the plays that have ended; those still playing stay.
  void clearVoices();
  void clearLog() { log_.clear(); }
  bool headless() const { return headless_; }

 private:
  struct Chan {
    SoundPtr sound;
    double startMs = 0, endMs = 0;  // simulated end (headless); <0 for ever
    std::function<void(bool)> onComplete;
    bool active = false;
    bool paused = false;
    float volume = 1;  // the channel's volume, kept from play to play as the mixer does
    int voice = -1;    // its entry in voices_ while it plays
  };
  int pickChannel() const;
  void finish(int channel, bool completed);
  void note(const std::string& line);
  void applyDuck();
  void applyVolume(int channel);
  int duckChannel_ = 0;
  float duckGain_ = 1;
  bool ducking_ = false;
  int ducks_ = 0;
  bool headless_ = true;
  bool device_ = false;
  bool paused_ = false;
  double now_ = 0, pausedAt_ = 0;
  Chan chans_[kChannels];
  std::vector<std::string> log_;
  std::vector<PlayedVoice> voices_;
};

Audio& audio();

}  // namespace eng
