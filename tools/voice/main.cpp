// cmvoice TABLE.json TAG OUTDIR GAMESDIR MANIFEST.json
// Speaks one language's clips with espeak-ng (numbers, the words of a calculation,
// and the sentence each game states in its values under GAMESDIR/<scene>/*.cpp),
// then finishes them as the synthesizer finishes an effect (trimmed, faded,
// high-passed, levelled) and encodes them to OUTDIR/<stem>.ogg. A clip whose text
// and settings are unchanged since the last run is kept as it is, and clips no
// longer asked for are removed, so a rebuild only speaks what changed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "synth/ogg.h"
#include "synth/render.h"
#include "voice/voice.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs espeak-ng with its arguments (no shell) and returns what it wrote to stdout.
std::string speak(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string bytes;
    char buf[65536];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("espeak-ng failed (is it installed? ./setup.sh installs it)");
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: cmvoice TABLE.json TAG OUTDIR GAMESDIR MANIFEST.json\n");
        return 2;
    }
    // The manifest (each clip's text and settings, to know what changed) lives
    // in the build tree, not among the assets the app ships.
    const fs::path tablePath = argv[1], outDir = fs::path(argv[3]), gamesDir = argv[4], manifestPath = argv[5];
    const std::string tag = argv[2];
    try {
        const json table = synth::loadRecipe(tablePath.string());  // JSON with comments
        std::map<std::string, std::vector<std::string>> sentences;
        std::vector<fs::path> sources;
        for (const auto& e : fs::recursive_directory_iterator(gamesDir))
            if (e.is_regular_file() && e.path().extension() == ".cpp") sources.push_back(e.path());
        std::sort(sources.begin(), sources.end());
        for (const auto& p : sources) {
            auto texts = voice::sentenceIn(readFile(p), p.string());
            if (texts.empty()) continue;
            const std::string scene = p.parent_path().filename().string();
            if (sentences.count(scene)) throw std::runtime_error(p.string() + ": a second sentence for " + scene);
            sentences[scene] = texts;
        }
        const json& s = table.at("settings");
        const json& lang = table.at("languages").at(tag);
        const std::vector<std::string> base = {
            "espeak-ng", "--stdout", "-v", lang.at("espeak").get<std::string>() + "+" + s.at("variant").get<std::string>(),
            "-s", std::to_string(s.at("rate").get<int>()), "-p", std::to_string(s.at("pitch").get<int>()),
            "-g", std::to_string(s.at("word_gap").get<int>())};
        const double peakDb = s.at("peak_db").get<double>(), quality = s.at("quality").get<double>();
        std::string settingsKey;
        for (const auto& a : base) settingsKey += a + " ";
        settingsKey += std::to_string(peakDb) + " " + std::to_string(quality);

        fs::create_directories(outDir);
        json manifest = json::object();
        if (fs::exists(manifestPath)) {
            try {
                manifest = json::parse(readFile(manifestPath));
            } catch (const std::exception&) {
                manifest = json::object();  // remade whole below
            }
        }
        json next = json::object();
        int spoken = 0;
        for (const auto& clip : voice::clipsFor(table, tag, sentences)) {
            const std::string key = settingsKey + "|" + std::to_string(clip.pauseAfter) + "|" + clip.text;
            const fs::path out = outDir / (clip.stem + ".ogg");
            next[clip.stem] = key;
            if (manifest.contains(clip.stem) && manifest[clip.stem] == key && fs::exists(out)) continue;
            std::vector<std::string> args = base;
            args.push_back(clip.text);
            try {
                int rate = 0;
                const synth::Buffer spoken = voice::parseWav(speak(args), &rate);
                synth::Buffer samples = voice::resample(spoken, rate, synth::kRate);
                synth::finishEffect(samples, peakDb, 0.02, 0);
                samples.resize(samples.size() + static_cast<size_t>(synth::secondsToSamples(clip.pauseAfter)), 0.f);
                synth::writeOggAtPeak(out.string(), samples, quality);
            } catch (const std::exception& e) {
                throw std::runtime_error("clip " + clip.stem + " (\"" + clip.text + "\"): " + e.what());
            }
            ++spoken;
        }
        // Clips no longer asked for (a game's sentence gone) go.
        for (const auto& e : fs::directory_iterator(outDir)) {
            const auto& p = e.path();
            if (p.extension() == ".ogg" && !next.contains(p.stem().string())) fs::remove(p);
        }
        std::ofstream(manifestPath.string() + ".part") << next.dump(1);
        fs::rename(manifestPath.string() + ".part", manifestPath);
        std::printf("voice/%s: %d clips spoken, %zu kept\n", tag.c_str(), spoken, next.size() - spoken);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cmvoice %s: %s\n", tag.c_str(), e.what());
        return 1;
    }
    return 0;
}
