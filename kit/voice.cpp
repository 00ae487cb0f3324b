/*
 * Turns a number, a calculation or a scene name into a list of clip paths for the device's
 * language and plays that list as one utterance on the voice channel. The builders give an empty
 * list when a needed clip is missing, and an empty list leaves whatever is being said undisturbed.
 * Playback chains from clip to clip through completion callbacks, and a shared utterance counter
 * tells a callback whether its utterance is still the current one.
 */
#include "kit/voice.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>

#include "app/globals.h"
#include "app/language.h"
#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/device.h"

namespace cm::voice {

namespace {

const std::array<const char*, 7> kTags = {"es", "en", "fr", "it", "pt", "ru", "de"};

std::string clipName(const std::string& tag, const std::string& stem) { return "voice/" + tag + "/" + stem + ".mp3"; }

// Whether the build made that clip (asked once per clip for the run).
bool hasClip(const std::string& name) {
  static std::map<std::string, bool> known;
  auto it = known.find(name);
  if (it != known.end()) return it->second;
  std::error_code ec;
  const auto path = eng::resolveAsset(name);
  // The error_code overload makes a failed file query count as "no clip" instead of throwing.
  const bool there = !path.empty() && std::filesystem::is_regular_file(path, ec);
  known[name] = there;
  return there;
}

std::string deviceTag() { return tagFor(languageIndex(eng::device().language)); }

// Counts utterances, so that the end of a stopped one chains nothing.
unsigned& generation() {
  static unsigned g = 0;
  return g;
}

// Starts the first readable clip from i on and returns; its callback goes on with i + 1. Each
// callback holds the shared list, which keeps it alive between clips.
void playFrom(std::shared_ptr<const std::vector<std::string>> clips, size_t i, unsigned gen) {
  auto& a = eng::audio();
  for (; i < clips->size(); ++i) {
    auto s = a.loadSound((*clips)[i]);
    if (s->durationMs <= 0 && !s->chunk) continue;  // a clip that could not be read is skipped
    a.play(s, {.channel = eng::Audio::kVoiceChannel, .onComplete = [clips, i, gen](bool completed) {
                 if (completed && gen == generation()) playFrom(clips, i + 1, gen);
               }});
    return;
  }
}

void say(std::vector<std::string> clips) {
  if (!on() || clips.empty()) return;
  auto& a = eng::audio();
  a.setDuckChannel(eng::Audio::kVoiceChannel, kDuckGain);
  // Raised before the stop below, so a callback of the older utterance already finds its number
  // out of date.
  const unsigned gen = ++generation();
  // The newer utterance replaces the older at once.
  if (a.isActive(eng::Audio::kVoiceChannel)) a.stop(eng::Audio::kVoiceChannel);
  playFrom(std::make_shared<const std::vector<std::string>>(std::move(clips)), 0, gen);
}

}  // namespace

bool on() { return G().SoundOn && G().VoiceOn; }

std::string tagFor(int languageIndex) { return inLanguage(kTags, languageIndex); }

// With no clip for 12 itself, the result is the clips of "1" and "2", in that order.
std::vector<std::string> numberClips(long n, const std::string& tag) {
  if (n < 0) return {};
  const std::string whole = clipName(tag, std::to_string(n));
  if (hasClip(whole)) return {whole};
  std::vector<std::string> digits;
  for (char d : std::to_string(n)) {
    const std::string name = clipName(tag, std::string(1, d));
    if (!hasClip(name)) return {};  // never a part of the number only
    digits.push_back(name);
  }
  return digits;
}

// "3+4" gives the clips 3, plus, 4; "5+?=8" gives 5, plus, equals, 8. One unknown character or
// missing clip empties the whole result.
std::vector<std::string> calcClips(const std::string& text, const std::string& tag) {
  std::vector<std::string> out;
  bool sawOp = false;
  size_t i = 0;
  auto add = [&](std::vector<std::string> part) {
    if (part.empty()) return false;
    out.insert(out.end(), part.begin(), part.end());
    return true;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ') {
      ++i;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      // Nine digits at most keep std::stol in range even where long has 32 bits.
      if (j - i > 9 || !add(numberClips(std::stol(text.substr(i, j - i)), tag))) return {};
      i = j;
    } else if (c == '?') {
      ++i;  // the missing number the child is to find
    } else {
      const char* word = c == '+' ? "plus" : c == '-' ? "minus" : (c == 'x' || c == '*') ? "times" : c == '=' ? "equals" : nullptr;
      if (!word || !hasClip(clipName(tag, word))) return {};
      out.push_back(clipName(tag, word));
      sawOp = true;
      ++i;
    }
  }
  // A number with no operator, such as "7", is not a calculation and gives nothing.
  return sawOp ? out : std::vector<std::string>{};
}

void sayNumber(long n) {
  if (on()) say(numberClips(n, deviceTag()));
}

void sayCalc(const Calc& c) { sayCalc(c.text()); }

void sayCalc(const std::string& text) {
  if (on()) say(calcClips(text, deviceTag()));
}

void saySentence(const std::string& scene) {
  if (!on()) return;
  const std::string name = clipName(deviceTag(), "say_" + scene);
  if (hasClip(name)) say({name});
}

void stop() {
  // Raised even when the channel is idle, so a callback still to come cannot start the next clip.
  ++generation();
  auto& a = eng::audio();
  if (a.isActive(eng::Audio::kVoiceChannel)) a.stop(eng::Audio::kVoiceChannel);
}

}  // namespace cm::voice
