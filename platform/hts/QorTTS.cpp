#include "QorTTS.h"

extern "C" {
#include <HTS_engine.h>
}
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <samplerate.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qortts {
namespace {

constexpr char kMagic[4] = {'H', 'T', 'S', 'V'};
constexpr std::size_t kSlotOffset = 4;
constexpr int kMinFrequency = 8000;
constexpr int kMaxFrequency = 96000;
constexpr double kMinRate = 0.25;
constexpr double kMaxRate = 4.0;
constexpr double kMinAlpha = 0.0;
constexpr double kMaxAlpha = 0.9;             // the warping filter stays stable below 1
constexpr std::size_t kMaxLabelLength = 1000; // the engine's line buffer is 1024
constexpr char kFirstLabelByte = '!';
constexpr char kLastLabelByte = '~';
constexpr int kWaveHeaderBytes = 44;
constexpr int kBitsPerSample = 16;
constexpr double kSampleLimit = 32767.0;
constexpr int kTrialLimitMs = 10000; // a sound voice loads in well under a second
constexpr int kTrialPollMs = 5;
constexpr char kTrialLabel[] =
    "x^x-pau+pau=x@x_x/A:0_0_0/B:x-x-x@x-x&x-x#x-x$x-x!x-x;x-x|x/C:0+0+0/"
    "D:0_0/E:x+x@x+x&x+x#x+x/F:0_0/G:0_0/H:x=x@1=1|0/I:0=0/J:0+0-1";

// A voice as init opened it: what every thread needs to load and use it.
struct TVoice {
    std::string Path;
    double Alpha = 0;
    int Rate = 0;
};

// A loaded voice: the engine and its state, used by one thread only.
struct TEngine {
    HTS_Engine Engine{};
    TEngine() { HTS_Engine_initialize(&Engine); }
    ~TEngine() { HTS_Engine_clear(&Engine); }
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;
};

std::mutex gVoicesMutex; // guards gVoices; a slot never changes once added
std::vector<TVoice> gVoices;
std::uint8_t gBlock[kParamBlockSize];
std::string gImage;
// This thread's engines, by voice file: each thread that synthesises loads
// the voice once for itself, so that threads never share engine state.
thread_local std::map<std::string, std::unique_ptr<TEngine>> tEngines;

void Report(const std::string& path, const char* why) {
    std::fprintf(stderr, "QorTTS: %s: %s\n", path.c_str(), why);
}

// The checks the engine leaves out: the header's layout and every section
// inside the file, so that a cut or foreign file is refused before loading.
bool LooksLikeVoiceFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string dataTag = "[DATA]\n";
    const std::size_t data = text.find(dataTag);
    if (text.rfind("[GLOBAL]\n", 0) != 0 || data == std::string::npos)
        return false;
    const std::size_t dataSize = text.size() - data - dataTag.size();
    const std::size_t positions = text.find("[POSITION]\n");
    if (positions == std::string::npos || positions > data)
        return false;
    std::istringstream lines(text.substr(positions, data - positions));
    bool anySection = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream ranges(line.substr(colon + 1));
        for (std::string range; std::getline(ranges, range, ',');) {
            unsigned long first = 0;
            unsigned long last = 0;
            if (std::sscanf(range.c_str(), "%lu-%lu", &first, &last) != 2 || first > last ||
                last >= dataSize)
                return false;
            anySection = true;
        }
    }
    return anySection;
}

// A trial in a child process: the engine trusts the numbers and texts inside a
// voice file, and a damaged one can overrun its buffers. The child loads the
// voice and synthesises a pause; only when it comes back cleanly within the
// time limit is the voice loaded here.
bool LoadsInAChildProcess(const std::string& path) {
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        HTS_Engine engine;
        HTS_Engine_initialize(&engine);
        std::string file = path;
        char* files[] = {file.data()};
        std::string pause = kTrialLabel;
        char* lines[] = {pause.data()};
        const bool ok = HTS_Engine_load(&engine, files, 1) &&
                        HTS_Engine_synthesize_from_strings(&engine, lines, 1);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTrialLimitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        usleep(kTrialPollMs * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

// This thread's engine for a voice that init checked, loading it on first
// use; nullptr when it cannot be loaded.
HTS_Engine* ThreadEngine(const std::string& path) {
    std::unique_ptr<TEngine>& loaded = tEngines[path];
    if (loaded)
        return &loaded->Engine;
    auto engine = std::make_unique<TEngine>();
    std::string file = path;
    char* files[] = {file.data()};
    if (!HTS_Engine_load(&engine->Engine, files, 1)) {
        tEngines.erase(path);
        return nullptr;
    }
    loaded = std::move(engine);
    return &loaded->Engine;
}

// The voice's slot, loading it on first use; -1 when it cannot be loaded.
int OpenVoice(const std::string& path) {
    {
        const std::lock_guard lock(gVoicesMutex);
        for (std::size_t slot = 0; slot < gVoices.size(); ++slot)
            if (gVoices[slot].Path == path)
                return static_cast<int>(slot);
    }
    if (!LooksLikeVoiceFile(path)) {
        Report(path, "missing, or not an HTS voice file");
        return -1;
    }
    HTS_Engine* engine = LoadsInAChildProcess(path) ? ThreadEngine(path) : nullptr;
    if (engine == nullptr) {
        Report(path, "the engine cannot load this voice file");
        return -1;
    }
    const std::lock_guard lock(gVoicesMutex);
    gVoices.push_back({path, HTS_Engine_get_alpha(engine),
                       static_cast<int>(HTS_Engine_get_sampling_frequency(engine))});
    return static_cast<int>(gVoices.size()) - 1;
}

// The voice of a block made by init, or false.
bool BlockVoice(const std::uint8_t* params, TVoice& voice) {
    if (params == nullptr || std::memcmp(params, kMagic, sizeof kMagic) != 0)
        return false;
    const auto slot = GetParam<std::int32_t>(params, kSlotOffset);
    const std::lock_guard lock(gVoicesMutex);
    if (slot < 0 || static_cast<std::size_t>(slot) >= gVoices.size())
        return false;
    voice = gVoices[static_cast<std::size_t>(slot)];
    return true;
}

// The lines the engine is given: printable, without blanks, not too long.
std::vector<std::string> LabelLines(const char* labels) {
    std::vector<std::string> lines;
    std::istringstream text(labels);
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool printable = std::all_of(line.begin(), line.end(), [](char c) {
            return c >= kFirstLabelByte && c <= kLastLabelByte;
        });
        if (!line.empty() && printable && line.size() <= kMaxLabelLength)
            lines.push_back(line);
    }
    return lines;
}

std::vector<float> Synthesise(HTS_Engine& engine, std::vector<std::string>& lines, double rate,
                              double alpha) {
    HTS_Engine_set_speed(&engine, rate);
    HTS_Engine_set_alpha(&engine, alpha);
    std::vector<char*> pointers;
    for (std::string& line : lines)
        pointers.push_back(line.data());
    std::vector<float> samples;
    if (HTS_Engine_synthesize_from_strings(&engine, pointers.data(), pointers.size())) {
        const std::size_t count = HTS_Engine_get_nsamples(&engine);
        samples.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            samples[i] =
                static_cast<float>(HTS_Engine_get_generated_speech(&engine, i) / kSampleLimit);
    }
    HTS_Engine_refresh(&engine);
    return samples;
}

std::vector<float> Resample(const std::vector<float>& samples, int from, int to) {
    if (from == to || samples.empty())
        return samples;
    const double ratio = static_cast<double>(to) / from;
    std::vector<float> out(static_cast<std::size_t>(samples.size() * ratio) + 1);
    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = static_cast<long>(samples.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_FASTEST, 1) != 0)
        return {};
    out.resize(static_cast<std::size_t>(data.output_frames_gen));
    return out;
}

void AppendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A mono 16-bit PCM image.
std::string WaveImage(const std::vector<float>& samples, int rate) {
    const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    std::string image = "RIFF";
    AppendLittleEndian(image, dataSize + kWaveHeaderBytes - 8, 4);
    image += "WAVEfmt ";
    AppendLittleEndian(image, 16, 4); // format chunk size
    AppendLittleEndian(image, 1, 2);  // PCM
    AppendLittleEndian(image, 1, 2);  // mono
    AppendLittleEndian(image, static_cast<std::uint32_t>(rate), 4);
    AppendLittleEndian(image, static_cast<std::uint32_t>(rate) * 2, 4);
    AppendLittleEndian(image, 2, 2); // block align
    AppendLittleEndian(image, kBitsPerSample, 2);
    image += "data";
    AppendLittleEndian(image, dataSize, 4);
    for (float sample : samples) {
        const double scaled =
            std::clamp(std::round(sample * kSampleLimit), -kSampleLimit - 1, kSampleLimit);
        AppendLittleEndian(image, static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled)), 2);
    }
    return image;
}

} // namespace

const std::uint8_t* init(const char* path, int length) {
    if (path == nullptr || length <= 0)
        return nullptr;
    const std::string name(path, strnlen(path, static_cast<std::size_t>(length)));
    const int slot = OpenVoice(name);
    if (slot < 0)
        return nullptr;
    std::memset(gBlock, 0, sizeof gBlock);
    std::memcpy(gBlock, kMagic, sizeof kMagic);
    SetParam<std::int32_t>(gBlock, kSlotOffset, slot);
    TVoice voice;
    BlockVoice(gBlock, voice);
    SetParam<std::int32_t>(gBlock, kFrequencyOffset, voice.Rate);
    SetParam<std::int32_t>(gBlock, kSpeedOffset, kNeutralSpeed);
    SetParam<double>(gBlock, kPitchOffset, kNeutralPitch);
    return gBlock;
}

std::string SynthesiseImage(const std::uint8_t* params, const char* labels) {
    TVoice voice;
    if (labels == nullptr || !BlockVoice(params, voice))
        return {};
    HTS_Engine* engine = ThreadEngine(voice.Path);
    if (engine == nullptr)
        return {};
    const int frequency =
        std::clamp(GetParam<std::int32_t>(params, kFrequencyOffset), kMinFrequency, kMaxFrequency);
    const int speed = std::max(GetParam<std::int32_t>(params, kSpeedOffset), 1);
    const double rate = std::clamp(static_cast<double>(kNeutralSpeed) / speed, kMinRate, kMaxRate);
    double pitch = GetParam<double>(params, kPitchOffset);
    if (!std::isfinite(pitch))
        pitch = kNeutralPitch;
    const double alpha = std::clamp(voice.Alpha + pitch - kNeutralPitch, kMinAlpha, kMaxAlpha);

    std::vector<std::string> lines = LabelLines(labels);
    std::vector<float> samples;
    if (!lines.empty())
        samples = Resample(Synthesise(*engine, lines, rate, alpha), voice.Rate, frequency);
    return WaveImage(samples, frequency);
}

const std::uint8_t* PlayGetData(const std::uint8_t* params, int /*mode*/, const char* labels,
                                std::int32_t* size) {
    if (size != nullptr)
        *size = 0;
    if (size == nullptr)
        return nullptr;
    gImage = SynthesiseImage(params, labels);
    if (gImage.empty())
        return nullptr;
    *size = static_cast<std::int32_t>(gImage.size());
    return reinterpret_cast<const std::uint8_t*>(gImage.data());
}

} // namespace qortts
