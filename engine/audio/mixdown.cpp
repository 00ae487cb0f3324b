/*
 * Opens the SDL_mixer device with a limiter on its final output, and renders recorded plays into a
 * float buffer without playing them. renderMix() opens the mixer itself if needed, because
 * Mix_LoadWAV converts files to the open device's format and g_rate sets the number of frames per
 * millisecond. It uses its own Limiter, so the live one's gain is neither read nor changed.
 */
#include "engine/audio/mixdown.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/limiter.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"

namespace eng {

namespace {

bool g_open = false;
// The rate the device reported when opened, which can differ from the one requested.
int g_rate = kMixRate;
// The device's limiter: touched only on the mixer's thread once installed.
std::unique_ptr<Limiter> g_limiter;

// SDL passes the length in bytes. With two channels a frame takes 8 bytes, so 4096 bytes are 512
// frames.
void SDLCALL limitOutput(void* udata, Uint8* stream, int len) {
  auto* limiter = static_cast<Limiter*>(udata);
  limiter->process(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * kMixChannels),
                   kMixChannels);
}

struct ChunkDeleter {
  void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};

}  // namespace

bool openMixer() {
  if (g_open) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
      Mix_OpenAudio(kMixRate, AUDIO_F32SYS, kMixChannels, kMixChunk) != 0) {
    log("audio unavailable: ", SDL_GetError());
    return false;
  }
  Mix_Init(MIX_INIT_OGG);
  int freq = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&freq, &format, &channels);
  g_rate = freq > 0 ? freq : kMixRate;
  // limitOutput() reads the buffer as floats with kMixChannels per frame, so it is installed only
  // when the device really uses that layout.
  if (format == AUDIO_F32SYS && channels == kMixChannels) {
    g_limiter = std::make_unique<Limiter>(g_rate);
    Mix_SetPostMix(limitOutput, g_limiter.get());
  } else {
    log("audio format ", format, " with ", channels, " channels: no limiter");
  }
  g_open = true;
  return true;
}

void closeMixer() {
  if (!g_open) return;
  // The hook is removed and the device closed before the limiter is destroyed, since the audio
  // thread holds a raw pointer to it.
  Mix_SetPostMix(nullptr, nullptr);
  Mix_CloseAudio();
  // The audio thread ends here, not at the process's exit.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_limiter.reset();
  g_open = false;
}

bool mixerOpen() { return g_open; }

std::vector<float> renderMix(const std::vector<PlayedVoice>& voices, double fromMs, double toMs, bool limit) {
  // An unavailable device and an empty or reversed time range both give an empty result.
  if (!openMixer() || toMs <= fromMs) return {};
  const double perMs = g_rate / 1000.0;
  const long frames = static_cast<long>(std::lround((toMs - fromMs) * perMs));
  std::vector<float> out(static_cast<size_t>(frames) * kMixChannels, 0.f);

  // Each file found is decoded once per call, however often it was played. The map owns the chunks
  // until the return, which keeps the raw pointers in Placed valid.
  std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkDeleter>> chunks;
  struct Placed {
    const Mix_Chunk* chunk;
    long start, end;  // frames on the buffer's clock
    long length;      // frames of one play
    int volume;
  };
  std::vector<Placed> placed;
  for (const PlayedVoice& v : voices) {
    auto& c = chunks[v.name];
    if (!c) {
      auto path = resolveAsset(v.name);
      if (!path.empty()) c.reset(Mix_LoadWAV(path.string().c_str()));
      if (!c) continue;
    }
    const long length = static_cast<long>(c->alen / (sizeof(float) * kMixChannels));
    if (length <= 0) continue;
    // Negative for a play that began before the range: at 44100 Hz, one begun 100 ms earlier
    // starts at -4410, so frame 0 of the buffer takes its frame 4410.
    const long start = static_cast<long>(std::lround((v.startMs - fromMs) * perMs));
    // With length 1000 and loops 2 the play covers 3000 frames. A recorded end cuts it short, and
    // the buffer's end limits it in any case.
    long end = v.loops < 0 ? frames : start + length * (v.loops + 1);
    if (v.endMs >= 0) end = std::min(end, static_cast<long>(std::lround((v.endMs - fromMs) * perMs)));
    placed.push_back({c.get(), start, std::min(end, frames), length,
                      std::clamp(static_cast<int>(std::lround(v.volume * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME)});
  }

  // Block by block as the device's callback does: every voice summed into the
  // block by SDL's mixing, then the block through the limiter.
  Limiter limiter(g_rate);
  for (long b = 0; b < frames; b += kMixChunk) {
    const long n = std::min<long>(kMixChunk, frames - b);
    float* block = out.data() + b * kMixChannels;
    for (const Placed& p : placed) {
      const long from = std::max(b, p.start), to = std::min(b + n, p.end);
      for (long f = from; f < to;) {
        const long inPlay = (f - p.start) % p.length;
        // A run stops where the sound repeats. With length 1000 and start 0, frames 900 to 1024
        // are mixed as 100 frames from the sound's end and 24 from its beginning.
        const long run = std::min(to - f, p.length - inPlay);
        const auto* src = reinterpret_cast<const Uint8*>(p.chunk->abuf) + inPlay * sizeof(float) * kMixChannels;
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(block + (f - b) * kMixChannels), src, AUDIO_F32SYS,
                           static_cast<Uint32>(run * sizeof(float) * kMixChannels), p.volume);
        f += run;
      }
    }
    if (limit) limiter.process(block, static_cast<int>(n), kMixChannels);
  }
  return out;
}

// Counts samples, not frames, so one loud frame can count once for each channel.
int countFullScale(const std::vector<float>& mix) {
  // A float sample becomes x * 32767 on a 16-bit output, clamped to the range.
  constexpr float kFull = 32767.f / 32768.f;
  return static_cast<int>(std::count_if(mix.begin(), mix.end(), [](float s) { return std::fabs(s) >= kFull; }));
}

}  // namespace eng
