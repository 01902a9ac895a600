/*
 * Renders speech with eSpeak NG, trims and resamples it to StoredRate, and encodes it into an
 * in-memory sound file. Start initialises eSpeak in synchronous mode and registers CollectSamples,
 * so Initialise or InitialiseWithPhonemeEvents must run before Speak. Synthesise and SpeakPhonemes
 * point the file-scope CurrentSamples and CurrentEvents at local vectors for one espeak_Synth call
 * only, so calls must not overlap. Encode has libsndfile write through the Memory* callbacks into
 * a string.
 */
#include "EspeakRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <espeak-ng/speak_lib.h>
#include <samplerate.h>
#include <sndfile.h>

namespace EspeakRender {

namespace {

// Samples quieter than this (of 32767) count as silence at the ends of a piece.
// A piece starts at its first sound, so that it is heard as soon as it plays;
// a short tail keeps the fading end of the word, and the words of a phrase
// follow each other without a pause between them.
constexpr int SilenceLevel = 300;
// For example, at an eSpeak rate of 22050 Hz the tail is 220 samples.
constexpr double TailSeconds = 0.010;
constexpr int EspeakBufferMs = 500;
// eSpeak hands its samples to this callback while espeak_Synth runs.
std::vector<short>* CurrentSamples = nullptr;
std::vector<PhonemeEvent>* CurrentEvents = nullptr;
int Rate = 0;
constexpr double MsPerSecond = 1000;
// Returning 0 tells eSpeak to go on synthesising. A phoneme's audio_position is in milliseconds
// and becomes a sample index: 120 ms at 22050 Hz gives lround(2646.0) = 2646.
int CollectSamples(short* wav, int count, espeak_EVENT* events) {
    if (wav && CurrentSamples)
        CurrentSamples->insert(CurrentSamples->end(), wav, wav + count);
    // The id string is a fixed array that may lack a terminator, hence strnlen bounded by its
    // size.
    for (; CurrentEvents && events && events->type != espeakEVENT_LIST_TERMINATED; ++events)
        if (events->type == espeakEVENT_PHONEME)
            CurrentEvents->push_back(
                {std::string(events->id.string,
                             strnlen(events->id.string, sizeof events->id.string)),
                 std::lround(events->audio_position * Rate / MsPerSecond)});
    return 0;
}

int Start(const char* voice, int options) {
    // Rate is kept file-wide because CollectSamples needs it to turn event times into samples.
    Rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, EspeakBufferMs, nullptr, options);
    if (Rate <= 0 || espeak_SetVoiceByName(voice) != EE_OK)
        return 0;
    espeak_SetSynthCallback(CollectSamples);
    return Rate;
}

std::vector<short> Synthesise(const std::string& text, unsigned flags) {
    std::vector<short> samples;
    CurrentSamples = &samples;
    // The length includes the terminating null, and espeakPHONEMES makes text in [[ ]] be read as
    // phoneme mnemonics.
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | flags,
                 nullptr, nullptr);
    // Reset, so a later callback cannot write into the returned local vector.
    CurrentSamples = nullptr;
    return samples;
}

} // namespace

int Initialise(const char* voice) {
    return Start(voice, 0);
}

int InitialiseWithPhonemeEvents(const char* voice) {
    return Start(voice, espeakINITIALIZE_PHONEME_EVENTS);
}

void Terminate() {
    espeak_Terminate();
}

std::vector<short> Speak(const std::string& textUtf8) {
    return Synthesise(textUtf8, espeakPHONEMES);
}

std::vector<short> SpeakPhonemes(const std::string& mnemonics, std::vector<PhonemeEvent>& events) {
    CurrentEvents = &events;
    // When eSpeak was started without phoneme events, no events arrive and events keeps what it
    // held.
    std::vector<short> samples = Speak("[[" + mnemonics + "]]");
    CurrentEvents = nullptr;
    return samples;
}

std::vector<float> TrimmedAndResampled(const std::vector<short>& samples, int rate) {
    const auto loud = [](short s) { return std::abs(static_cast<int>(s)) > SilenceLevel; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end())
        return {};
    // base() of the reverse iterator is one past the last loud sample.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    const auto tail = static_cast<long>(TailSeconds * rate);
    const long begin = first - samples.begin();
    // The tail is clipped to the buffer: with 1000 samples, sound ending at 900 and a 220-sample
    // tail, end is min(1000, 1120) = 1000.
    const long end =
        std::min<long>(static_cast<long>(samples.size()), (last - samples.begin()) + tail);
    std::vector<float> in(end - begin);
    src_short_to_float_array(samples.data() + begin, in.data(), static_cast<int>(in.size()));
    const double ratio = static_cast<double>(StoredRate) / rate;
    // The extra 16 frames leave room for the converter rounding its output length up.
    std::vector<float> out(static_cast<std::size_t>(std::ceil(in.size() * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = static_cast<long>(in.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    // A failed conversion gives the same empty result as an all-silent input.
    if (src_simple(&data, SRC_SINC_FASTEST, 1) != 0)
        return {};
    out.resize(data.output_frames_gen);
    return out;
}

namespace {

// libsndfile writing into a byte string.
struct MemoryFile {
    std::string Bytes;
    sf_count_t Position = 0;
};
sf_count_t MemoryLength(void* user) {
    return static_cast<MemoryFile*>(user)->Bytes.size();
}
// Any whence other than SEEK_CUR or SEEK_END counts from 0. Negative results clamp to 0, and a
// position past the end is allowed.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? file->Position
                            : whence == SEEK_END ? static_cast<sf_count_t>(file->Bytes.size())
                                                 : 0;
    file->Position = std::max<sf_count_t>(0, base + offset);
    return file->Position;
}
// Reading at or past the end copies nothing and returns 0.
sf_count_t MemoryRead(void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t available =
        std::max<sf_count_t>(0, static_cast<sf_count_t>(file->Bytes.size()) - file->Position);
    const sf_count_t n = std::min(count, available);
    std::memcpy(ptr, file->Bytes.data() + file->Position, n);
    file->Position += n;
    return n;
}
sf_count_t MemoryWrite(const void* ptr, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    // Writing past the end grows the string, so any gap left by a seek is zero-filled.
    if (file->Position + count > static_cast<sf_count_t>(file->Bytes.size()))
        file->Bytes.resize(file->Position + count);
    std::memcpy(file->Bytes.data() + file->Position, ptr, count);
    file->Position += count;
    return count;
}
sf_count_t MemoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->Position;
}

} // namespace

std::string Encode(const std::vector<float>& samples, int format) {
    SF_VIRTUAL_IO io{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = StoredRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sound)
        return {};
    const bool written =
        sf_writef_float(sound, samples.data(), static_cast<sf_count_t>(samples.size())) ==
        static_cast<sf_count_t>(samples.size());
    // Closing lets libsndfile finish the file's header and trailer, so Bytes is only complete
    // after this.
    sf_close(sound);
    return written ? file.Bytes : std::string();
}

} // namespace EspeakRender
