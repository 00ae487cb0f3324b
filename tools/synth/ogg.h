// Ogg Vorbis files: mono, kRate.
#pragma once

#include <string>

#include "synth/dsp.h"

namespace synth {

// Encodes samples (mono, kRate) at a Vorbis quality (-0.1 .. 1.0) into an Ogg stream.
// Writes to a temporary file beside `path` and renames it, so an interrupted build never
// leaves a half-written sound. Throws std::runtime_error on failure.
void writeOgg(const std::string& path, const Buffer& samples, double quality);

// Encodes like writeOgg, then measures the decoded file and corrects the gain a few times,
// so the decoded peak lands within about 0.25 dB of the peak of `samples`.
void writeOggAtPeak(const std::string& path, const Buffer& samples, double quality);

// Decodes an Ogg Vorbis file to mono samples (the first channel); sets rate. Throws on failure.
Buffer readOgg(const std::string& path, int* rate = nullptr);

}  // namespace synth
