/*
 * Turns mono samples into a Vorbis file and back, and uses that round trip to hold the peak level.
 * Encoding feeds chunks of samples through the Vorbis analysis into packets, gathers these into
 * Ogg pages and writes them to a .part file that replaces the target once the stream is complete.
 * writeOggAtPeak encodes, decodes the file just written, compares peaks and encodes again at
 * another gain, so one call can replace the target several times.
 */
#include "synth/ogg.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace synth {

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

void writePage(FILE* f, const ogg_page& page, const std::string& path) {
    if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) != static_cast<size_t>(page.header_len) ||
        std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) != static_cast<size_t>(page.body_len)) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

void writeOgg(const std::string& path, const Buffer& samples, double quality) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    const std::string temp = path + ".part";

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kRate, static_cast<float>(quality)) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("the Vorbis encoder refused quality " + std::to_string(quality));
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "cmsynth");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x636d7331);  // fixed serial: the same recipe gives the same bytes

    // Teardown runs in the reverse order of setup, since vb points to vd and vd to vi.
    auto cleanup = [&] {
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    };

    try {
        // The file is closed when this try block ends, or by unwinding before the catch body runs,
        // so it is no longer open when it is renamed or removed.
        std::unique_ptr<FILE, FileCloser> f(std::fopen(temp.c_str(), "wb"));
        if (!f) throw std::runtime_error("cannot create " + temp);

        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &codebooks);
        // Flushing also emits pages that are not yet full. The audio must start on a fresh page
        // after the headers, as Vorbis in Ogg requires.
        ogg_page page;
        while (ogg_stream_flush(&os, &page) != 0) writePage(f.get(), page, temp);

        // One write may complete no block or several, so this empties the encoder each time;
        // packets that do not fill a page wait in os.
        auto drain = [&] {
            ogg_packet packet;
            while (vorbis_analysis_blockout(&vd, &vb) == 1) {
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                    ogg_stream_packetin(&os, &packet);
                    while (ogg_stream_pageout(&os, &page) != 0) writePage(f.get(), page, temp);
                }
            }
        };
        constexpr size_t kChunk = 4096;
        for (size_t pos = 0; pos < samples.size(); pos += kChunk) {
            const size_t n = std::min(kChunk, samples.size() - pos);
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) buf[0][i] = samples[pos + i];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            drain();
        }
        // Writing zero samples marks the end of the stream and makes the encoder release its last
        // blocks.
        vorbis_analysis_wrote(&vd, 0);
        drain();
        while (ogg_stream_flush(&os, &page) != 0) writePage(f.get(), page, temp);
        if (std::fflush(f.get()) != 0) throw std::runtime_error("cannot write " + temp);
    } catch (...) {
        cleanup();
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
    cleanup();
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw std::runtime_error("cannot move the sound to " + path);
    }
}

Buffer readOgg(const std::string& path, int* rate) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) throw std::runtime_error("cannot open " + path + " as Ogg Vorbis");
    vorbis_info* vi = ov_info(&vf, -1);
    if (rate) *rate = vi ? static_cast<int>(vi->rate) : 0;
    Buffer out;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0) {
            ov_clear(&vf);
            throw std::runtime_error("corrupt Ogg Vorbis data in " + path);
        }
        // pcm belongs to the decoder and is only valid until the next read, so the samples are
        // copied now.
        out.insert(out.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);
    return out;
}

void writeOggAtPeak(const std::string& path, const Buffer& samples, double quality) {
    // Silence maps to -200 dB, because minus infinity on both sides would make the error NaN.
    auto toDb = [](double v) { return v > 0 ? 20.0 * std::log10(v) : -200.0; };
    const double wanted = toDb(peakOf(samples));
    // Lossy coding moves the peak of a short transient by up to a decibel or so, and not
    // smoothly with the gain. Measure the decoded file, correct the gain a few times and
    // keep the closest result.
    Buffer scaled = samples;
    double gainDb = 0, bestGainDb = 0, bestError = 1e9;
    for (int pass = 0; pass < 6; ++pass) {
        const float k = static_cast<float>(std::pow(10.0, gainDb / 20.0));
        for (size_t i = 0; i < samples.size(); ++i) scaled[i] = samples[i] * k;
        writeOgg(path, scaled, quality);
        const double got = toDb(peakOf(readOgg(path)));
        const double error = got - wanted;
        if (std::abs(error) < std::abs(bestError)) {
            bestError = error;
            bestGainDb = gainDb;
        }
        if (std::abs(error) < 0.25) break;
        // A peak wanted at -3 dB but measured at -3.8 gives an error of -0.8, so the gain rises by
        // 0.8 dB. From the fourth pass on, half steps damp any swinging around the goal.
        gainDb -= error * (pass < 3 ? 1.0 : 0.5);
        gainDb = std::min(gainDb, -wanted);  // never ask for more than full scale
    }
    // The file on disk comes from the last pass, which need not be the best. After a break both
    // tests are false and it stays. After six misses gainDb holds a value not yet encoded; the
    // error test covers the case where the clamp brings it back to the best gain.
    if (bestGainDb != gainDb || std::abs(bestError) >= 0.25) {
        const float k = static_cast<float>(std::pow(10.0, bestGainDb / 20.0));
        for (size_t i = 0; i < samples.size(); ++i) scaled[i] = samples[i] * k;
        writeOgg(path, scaled, quality);
    }
}

}  // namespace synth
