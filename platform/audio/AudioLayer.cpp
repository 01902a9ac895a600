/*
 * A process-wide audio layer keeping a table of streams under integer handles. Decoder streams
 * read a sound file or memory image, push streams take samples a producer hands over, and tempo
 * streams run a decode-only decoder stream through SoundTouch. One State, created on first use and
 * guarded by one mutex, holds the streams, the output device and the tap; the device calls Mix
 * each period, which pulls every playing stream through Render, converts it to the device rate,
 * sums it into clamped stereo and passes it to the tap. End notifications and automatic frees run
 * after the mutex is released, so a notification may call back into the layer. Streams flagged
 * kDecode are never mixed; their owner drains them with ChannelGetData.
 */
#include "AudioLayer.h"

#include "OutputDevice.h"
#include "PolyphaseResampler.h"
#include "SoundSource.h"

#include <SoundTouch.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <samplerate.h>
#include <vector>

namespace audio {
namespace {

constexpr int kFloatBytes = 4;
constexpr int kPcm16Bytes = 2;
// Dividing 16-bit PCM by this maps it into [-1, 1): -32768 becomes -1.0 and 32767 becomes about
// 0.99997.
constexpr float kPcm16Scale = 32768.0f;
// Frames read from a source per refill of the tempo processor or of a converter's input.
constexpr std::int64_t kChunkFrames = 1024;
// The tempo processor accepts speeds from a twentieth to fifty-one times.
constexpr float kMinTempoPercent = -95.0f;
constexpr float kMaxTempoPercent = 5000.0f;
// Bounds on playRate divided by the source rate checked by TempoSet; a 22050 Hz source accepts
// play rates from 1102.5 to 1102500 Hz.
constexpr float kMinRateFactor = 0.05f;
constexpr float kMaxRateFactor = 50.0f;
// Limit in semitones either way; kPitchUnchanged is accepted beside it.
constexpr float kMaxPitchSemitones = 60.0f;
constexpr double kPercent = 100.0;
// Rate conversion needs room to drain its filter at the end of a sound.
constexpr int kResamplerDrainTurns = 64;
// The widest conversion libsamplerate performs.
constexpr double kMaxResampleRatio = 256.0;

// Per thread, so each caller reads the outcome of its own last call through LastError.
thread_local Error lastError = Error::None;

// Returns false so a bool function can return it directly; functions returning handles or sizes
// pair it with the comma operator to return 0 or -1.
bool Fail(Error error) {
    lastError = error;
    return false;
}

enum class Kind { Decoder, Push, Tempo };

// Rate conversion of one playing stream onto the device's rate: downwards by
// the layer's own polyphase filter where it applies, otherwise libsamplerate.
struct Resampler {
    // libsamplerate converter, created lazily by Render only when no polyphase filter exists for
    // the stream.
    SRC_STATE* state = nullptr;
    std::unique_ptr<PolyphaseResampler> polyphase;
    // Interleaved frames pulled for libsamplerate; inputFrames counts those held, inputUsed those
    // consumed, and inputDone marks that the stream gave its last frame, which sets end_of_input.
    std::vector<float> input;
    std::int64_t inputFrames = 0;
    std::int64_t inputUsed = 0;
    bool inputDone = false;

    ~Resampler() {
        if (state != nullptr)
            src_delete(state);
    }
    // Called by RewindStream so a restarted stream drops frames buffered before the restart;
    // converters keep their rates and channel counts.
    void Reset() {
        if (state != nullptr)
            src_reset(state);
        if (polyphase)
            polyphase->Reset();
        inputFrames = inputUsed = 0;
        inputDone = false;
    }
};

struct Stream {
    AudioHandle id = 0;
    Kind kind = Kind::Decoder;
    // kDecode streams are read by their owner and never mixed; kFloat chooses 4-byte float samples
    // over 16-bit PCM at the API boundary.
    std::uint32_t flags = 0;
    // Rate of the decoded data; Render compares it with the device rate to choose conversion.
    int rate = 0;
    int channels = 0;                        // of the decoded data (1 with kMono)
    std::unique_ptr<SoundSource> source;     // Decoder, Push
    std::unique_ptr<std::string> ownedImage; // the system sound's own copy

    // Tempo streams.
    AudioHandle decoder = 0;
    // Set from kFreeSource; EraseStream then erases the decoder together with the tempo stream.
    bool freeSource = false;
    std::unique_ptr<soundtouch::SoundTouch> touch;
    // touchActive says whether frames go through SoundTouch or straight from the decoder;
    // touchFlushed records that flush was called after the decoder ran out, so it is called once.
    bool touchActive = false;
    bool touchFlushed = false;
    float tempoPercent = 0;
    // Play rate in Hz, starting at the decoder's rate; pitch holds semitones or kPitchUnchanged.
    float playRate = 0;
    float pitch = kPitchUnchanged;

    // Frames read from the source so far, and the frames that have left for
    // the mixer (for tempo streams, counted in source frames).
    std::int64_t positionFrames = 0;
    // A double because conversion and tempo advance it by fractional source frames per output
    // frame.
    double heardFrames = 0;

    // Set by ChannelPlay, cleared by ChannelStop and Finish; stalled is set by Mix when a stream
    // gave fewer frames than asked without ending, as a push stream awaiting data does.
    bool playing = false;
    bool stalled = false;
    Resampler resampler;
    // Reused buffer: the interleaved read when ReadSource mixes down, or the chunk PullTempo feeds
    // to SoundTouch.
    std::vector<float> scratch;
    std::vector<std::pair<SyncHandle, EndProc>> syncs;

    int BytesPerSample() const { return (flags & kFloat) != 0 ? kFloatBytes : kPcm16Bytes; }
    // Stereo 16-bit gives 2 × 2 = 4 bytes a frame; stereo float gives 8.
    std::int64_t FrameBytes() const { return std::int64_t{channels} * BytesPerSample(); }
};

// A notification gathered under the lock and called after Mix releases it.
struct FiredSync {
    AudioHandle stream;
    EndProc proc;
};

// Everything the layer owns; one per process, guarded by one mutex. The audio
// thread holds it while mixing; end notifications run after it is released.
struct State {
    std::mutex mutex;
    std::map<AudioHandle, std::unique_ptr<Stream>> streams;
    // Starts at 1 so that 0 can serve as the failure value of every stream creator.
    AudioHandle nextHandle = 1;
    SyncHandle nextSync = 1;
    std::unique_ptr<OutputDevice> device;
    // Handle of the stream PlaySystemSound started, 0 when there is none.
    AudioHandle systemSound = 0;
    OutputTap tap;
    // Reused for each playing stream in turn within one period.
    std::vector<float> mixBuffer;
};

State& Layer() {
    // Never destroyed: the audio thread may still run while the process exits.
    static State* state = new State;
    return *state;
}

Stream* Find(State& layer, AudioHandle handle) {
    const auto it = layer.streams.find(handle);
    return it == layer.streams.end() ? nullptr : it->second.get();
}

// Sets Error::Handle on a miss but leaves lastError as it was on a hit.
Stream* FindOrFail(State& layer, AudioHandle handle) {
    Stream* stream = Find(layer, handle);
    if (stream == nullptr)
        lastError = Error::Handle;
    return stream;
}

// nextHandle only grows, so a freed handle is not handed out again.
AudioHandle Register(State& layer, std::unique_ptr<Stream> stream) {
    const AudioHandle handle = layer.nextHandle++;
    stream->id = handle;
    layer.streams[handle] = std::move(stream);
    lastError = Error::None;
    return handle;
}

// Reads frames of a decoder or push stream in its decoded shape (mixing down
// to mono when asked).
std::int64_t ReadSource(Stream& stream, float* out, std::int64_t frames) {
    if (!stream.source)
        return 0;
    SoundSource& source = *stream.source;
    std::int64_t got = 0;
    // Equal channel counts read straight into out; otherwise the stream is a kMono one, and each
    // interleaved frame is averaged, so a stereo frame of 0.5 and -0.1 becomes 0.2.
    if (stream.channels == source.Channels()) {
        got = source.Read(out, frames);
    } else {
        const int sourceChannels = source.Channels();
        stream.scratch.resize(static_cast<std::size_t>(frames * sourceChannels));
        got = source.Read(stream.scratch.data(), frames);
        for (std::int64_t f = 0; f < got; ++f) {
            float sum = 0;
            for (int c = 0; c < sourceChannels; ++c)
                sum += stream.scratch[f * sourceChannels + c];
            out[f] = sum / static_cast<float>(sourceChannels);
        }
    }
    // Counts source frames read; it is the position of decode-only streams and the cap on
    // heardFrames.
    stream.positionFrames += got;
    return got;
}

// A stream without a source, such as a tempo stream, counts as exhausted.
bool SourceExhausted(const Stream& stream) {
    return !stream.source || stream.source->Exhausted();
}

// Declared ahead because Finish needs it.
std::int64_t LengthFrames(const State& layer, const Stream& stream);

// Source frames consumed per output frame of a tempo stream.
double SpeedFactor(const Stream& tempo) {
    // Tempo +50 % at the source's own rate gives 1.5 source frames per output frame; a playRate of
    // twice the rate doubles that to 3.
    const double rateFactor = tempo.playRate / static_cast<double>(tempo.rate);
    return (1.0 + tempo.tempoPercent / kPercent) * rateFactor;
}

std::int64_t PullTempo(State& layer, Stream& tempo, float* out, std::int64_t frames) {
    Stream* decoder = Find(layer, tempo.decoder);
    if (decoder == nullptr)
        return 0;
    // A bypassed processor passes frames straight from the decoder.
    if (!tempo.touchActive) {
        return ReadSource(*decoder, out, frames);
    }
    soundtouch::SoundTouch& touch = *tempo.touch;
    std::int64_t produced = 0;
    std::vector<float>& chunk = tempo.scratch;
    // Takes what SoundTouch has ready, then feeds it another chunk; when the decoder is exhausted
    // it flushes once to get the tail out, and after that flush an empty processor ends the loop
    // with fewer frames than asked.
    while (produced < frames) {
        produced += touch.receiveSamples(out + produced * tempo.channels,
                                         static_cast<unsigned>(frames - produced));
        if (produced == frames)
            break;
        if (SourceExhausted(*decoder)) {
            if (tempo.touchFlushed)
                break;
            touch.flush();
            tempo.touchFlushed = true;
            continue;
        }
        chunk.resize(static_cast<std::size_t>(kChunkFrames * tempo.channels));
        const std::int64_t got = ReadSource(*decoder, chunk.data(), kChunkFrames);
        if (got > 0)
            touch.putSamples(chunk.data(), static_cast<unsigned>(got));
    }
    return produced;
}

// No frame will ever come from this stream any more (before rate conversion).
bool PullDone(State& layer, const Stream& stream) {
    // A tempo stream is done only when its decoder is exhausted and the processor is bypassed or
    // flushed and empty; a decoder already erased counts as done, so the stream can still finish.
    if (stream.kind != Kind::Tempo)
        return SourceExhausted(stream);
    const Stream* decoder = Find(layer, stream.decoder);
    if (decoder == nullptr)
        return true;
    if (!SourceExhausted(*decoder))
        return false;
    return !stream.touchActive || (stream.touchFlushed && stream.touch->numSamples() == 0);
}

// Counts frames (at the stream's rate) that have left for the mixer; a tempo
// stream counts them in source frames, never beyond what it has read.
void AdvanceHeard(State& layer, Stream& stream, double frames) {
    // With factor 1.5, 1000 output frames count as 1500 source frames, yet never more than
    // positionFrames read from the source.
    const Stream* source = stream.kind == Kind::Tempo ? Find(layer, stream.decoder) : &stream;
    const double read = source != nullptr ? static_cast<double>(source->positionFrames) : 0;
    const double factor = stream.touchActive ? SpeedFactor(stream) : 1.0;
    stream.heardFrames = std::min(stream.heardFrames + frames * factor, read);
}

// Frames of the stream at its own rate.
std::int64_t Pull(State& layer, Stream& stream, float* out, std::int64_t frames) {
    if (stream.kind == Kind::Tempo)
        return PullTempo(layer, stream, out, frames);
    return ReadSource(stream, out, frames);
}

// Frames of the stream converted by the polyphase filter; done is set once
// it has ended.
std::int64_t RenderPolyphase(State& layer, Stream& stream, float* out, std::int64_t frames,
                             bool& done) {
    Resampler& rs = stream.resampler;
    PolyphaseResampler& converter = *rs.polyphase;
    std::int64_t produced = 0;
    // Alternates reading converted frames and writing pulled chunks; End tells the converter no
    // input follows, and Drained then reports done.
    for (;;) {
        const std::int64_t got =
            converter.Read(out + produced * stream.channels, frames - produced);
        // Output frames are counted at the stream's own rate by dividing by the converter's Ratio.
        AdvanceHeard(layer, stream, static_cast<double>(got) / converter.Ratio());
        produced += got;
        done = converter.Drained();
        if (produced == frames || done)
            return produced;
        rs.input.resize(static_cast<std::size_t>(kChunkFrames * stream.channels));
        const std::int64_t pulled = Pull(layer, stream, rs.input.data(), kChunkFrames);
        if (pulled > 0)
            converter.Write(rs.input.data(), pulled);
        else if (PullDone(layer, stream))
            converter.End();
        else
            return produced; // a push stream ran dry: stalled
    }
}

// Frames of the stream converted by libsamplerate; done is set once it has
// ended.
std::int64_t RenderLibsamplerate(State& layer, Stream& stream, float* out, std::int64_t frames,
                                 bool& done) {
    Resampler& rs = stream.resampler;
    // A 22050 Hz stream on a 44100 Hz device gives 2.0 output frames per input frame.
    const double ratio = static_cast<double>(layer.device->Rate()) / stream.rate;
    std::int64_t produced = 0;
    // The turn limit bounds work per period when a call of the converter produces nothing.
    for (int turn = 0; produced < frames && turn < kResamplerDrainTurns; ++turn) {
        // Refills only once libsamplerate has used every held frame and input has not ended.
        if (rs.inputUsed == rs.inputFrames && !rs.inputDone) {
            rs.input.resize(static_cast<std::size_t>(kChunkFrames * stream.channels));
            rs.inputFrames = Pull(layer, stream, rs.input.data(), kChunkFrames);
            rs.inputUsed = 0;
            // No frames pulled means either the end, after which end_of_input lets libsamplerate
            // drain its filter, or a dry push stream, which breaks off and lets Mix mark it
            // stalled.
            if (rs.inputFrames == 0) {
                if (!PullDone(layer, stream))
                    break; // a push stream ran dry: stalled
                rs.inputDone = true;
            }
        }
        SRC_DATA data{};
        data.data_in = rs.input.data() + rs.inputUsed * stream.channels;
        data.input_frames = static_cast<long>(rs.inputFrames - rs.inputUsed);
        data.data_out = out + produced * stream.channels;
        data.output_frames = static_cast<long>(frames - produced);
        // Kept between 1/256 and 256, the widest conversion libsamplerate performs.
        data.src_ratio = std::clamp(ratio, 1.0 / kMaxResampleRatio, kMaxResampleRatio);
        data.end_of_input = rs.inputDone ? 1 : 0;
        // A converter error ends the stream instead of failing again each period.
        if (src_process(rs.state, &data) != 0) {
            done = true;
            break;
        }
        rs.inputUsed += data.input_frames_used;
        AdvanceHeard(layer, stream, data.output_frames_gen / data.src_ratio);
        produced += data.output_frames_gen;
        // After the end of input, a call that generates nothing means the filter is drained.
        if (rs.inputDone && data.output_frames_gen == 0) {
            done = true;
            break;
        }
    }
    return produced;
}

// Frames of the stream at the device's rate; done is set once it has ended.
std::int64_t Render(State& layer, Stream& stream, float* out, std::int64_t frames, bool& done) {
    const int deviceRate = layer.device->Rate();
    done = false;
    // Equal rates need no conversion, and done follows the source directly.
    if (stream.rate == deviceRate) {
        const std::int64_t got = Pull(layer, stream, out, frames);
        AdvanceHeard(layer, stream, static_cast<double>(got));
        done = PullDone(layer, stream);
        return got;
    }
    Resampler& rs = stream.resampler;
    // Once a polyphase filter exists it is kept for the stream's life; libsamplerate with
    // SRC_SINC_FASTEST is the fallback, and failing to create it ends the stream.
    if (!rs.polyphase && PolyphaseResampler::Supports(stream.rate, deviceRate))
        rs.polyphase =
            std::make_unique<PolyphaseResampler>(stream.rate, deviceRate, stream.channels);
    if (rs.polyphase)
        return RenderPolyphase(layer, stream, out, frames, done);
    if (rs.state == nullptr) {
        int error = 0;
        rs.state = src_new(SRC_SINC_FASTEST, stream.channels, &error);
        if (rs.state == nullptr) {
            done = true;
            return 0;
        }
    }
    return RenderLibsamplerate(layer, stream, out, frames, done);
}

// Mono is copied to both sides; with more than two channels only the first two are mixed, so at 6
// channels frame f uses samples 6f and 6f + 1.
void MixInto(float* stereo, const float* samples, std::int64_t frames, int channels) {
    for (std::int64_t f = 0; f < frames; ++f) {
        const float left = samples[f * channels];
        const float right = channels > 1 ? samples[f * channels + 1] : left;
        stereo[2 * f] += left;
        stereo[2 * f + 1] += right;
    }
}

// The end of a stream: it stops where it ended and its notifications are due.
void Finish(State& layer, Stream& stream, std::vector<FiredSync>& fired,
            std::vector<AudioHandle>& autoFreed) {
    stream.playing = false;
    stream.stalled = false;
    // Position jumps to the full length, so a finished stream reports its end even when rounding
    // left heardFrames short.
    stream.heardFrames = static_cast<double>(LengthFrames(layer, stream));
    // Notifications are only collected here; Mix calls them once the lock is released, and
    // kAutoFree streams are erased after that.
    for (const auto& [sync, proc] : stream.syncs)
        fired.push_back({stream.id, proc});
    if ((stream.flags & kAutoFree) != 0)
        autoFreed.push_back(stream.id);
}

void EraseStream(State& layer, AudioHandle handle);

// The device's render proc: mixes every playing stream into one period.
bool Mix(float* stereo, int frames) {
    State& layer = Layer();
    std::vector<FiredSync> fired;
    std::vector<AudioHandle> autoFreed;
    bool active = false;
    {
        std::lock_guard lock(layer.mutex);
        std::fill(stereo, stereo + 2 * frames, 0.0f);
        // With no device, as during Free, the period is silence.
        if (!layer.device)
            return false;
        for (auto& [handle, stream] : layer.streams) {
            if (!stream->playing)
                continue;
            active = true;
            layer.mixBuffer.resize(static_cast<std::size_t>(frames) * stream->channels);
            bool done = false;
            const std::int64_t got = Render(layer, *stream, layer.mixBuffer.data(), frames, done);
            MixInto(stereo, layer.mixBuffer.data(), got, stream->channels);
            // A stream counts as stalled when it gave fewer frames than the period without ending.
            stream->stalled = !done && got < frames;
            if (done)
                Finish(layer, *stream, fired, autoFreed);
        }
        // Clamped after summing, so several loud streams saturate at full scale.
        for (int i = 0; i < 2 * frames; ++i)
            stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
        // The tap sees only periods in which some stream was playing.
        if (active && layer.tap)
            layer.tap(stereo, frames);
    }
    for (const FiredSync& sync : fired)
        sync.proc(sync.stream);
    // The lock is taken again for the frees; EraseStream ignores a handle already gone, for
    // instance one a notification freed.
    if (!autoFreed.empty()) {
        std::lock_guard lock(layer.mutex);
        for (AudioHandle handle : autoFreed)
            EraseStream(layer, handle);
    }
    return active;
}

void EraseStream(State& layer, AudioHandle handle) {
    const auto it = layer.streams.find(handle);
    if (it == layer.streams.end())
        return;
    // Fields are read before erase destroys the Stream; a tempo stream with freeSource then erases
    // its decoder too.
    const bool freeSource = it->second->kind == Kind::Tempo && it->second->freeSource;
    const AudioHandle decoder = it->second->decoder;
    layer.streams.erase(it);
    if (freeSource)
        EraseStream(layer, decoder);
}

std::int64_t LengthFrames(const State& layer, const Stream& stream) {
    if (stream.kind == Kind::Tempo) {
        const auto it = layer.streams.find(stream.decoder);
        return it == layer.streams.end() ? 0 : LengthFrames(layer, *it->second);
    }
    // A negative total from the source falls back to the frames read so far; a tempo stream takes
    // its decoder's length.
    const std::int64_t total = stream.source ? stream.source->TotalFrames() : 0;
    return total < 0 ? stream.positionFrames : total;
}

// Decode-only streams need no device; any other fails with NoDevice until Init has opened one.
bool NeedsDeviceFor(std::uint32_t flags, State& layer) {
    if ((flags & kDecode) != 0 || layer.device)
        return true;
    return Fail(Error::NoDevice);
}

AudioHandle AddDecoderStream(State& layer, std::unique_ptr<SoundSource> source, std::uint32_t flags,
                             std::unique_ptr<std::string> ownedImage = nullptr) {
    auto stream = std::make_unique<Stream>();
    stream->kind = Kind::Decoder;
    stream->flags = flags;
    stream->rate = source->Rate();
    // kMono gives one channel, which ReadSource fills by averaging the source's channels.
    stream->channels = (flags & kMono) != 0 ? 1 : source->Channels();
    stream->source = std::move(source);
    stream->ownedImage = std::move(ownedImage);
    return Register(layer, std::move(stream));
}

// The tempo stream plays its source at the source's own rate and pitch.
bool KeepsRateAndPitch(const Stream& tempo) {
    const bool sameRate = tempo.playRate == static_cast<float>(tempo.rate);
    // A pitch of 0 semitones counts the same as unchanged.
    const bool samePitch = tempo.pitch == kPitchUnchanged || tempo.pitch == 0.0f;
    return sameRate && samePitch;
}

bool IsNeutral(const Stream& tempo) {
    return tempo.tempoPercent == 0.0f && KeepsRateAndPitch(tempo);
}

void ApplyTempo(Stream& tempo) {
    soundtouch::SoundTouch& touch = *tempo.touch;
    touch.setTempoChange(tempo.tempoPercent);
    // A playRate of 44100 on a 22050 Hz source sets a rate of 2.0.
    touch.setRate(tempo.playRate / static_cast<double>(tempo.rate));
    touch.setPitchSemiTones(tempo.pitch == kPitchUnchanged ? 0.0 : double{tempo.pitch});
    // Only a change of rate or pitch needs the anti-alias filter; for a tempo
    // change alone it would be an identity costing most of the processor's time.
    touch.setSetting(SETTING_USE_AA_FILTER, KeepsRateAndPitch(tempo) ? 0 : 1);
    // Neutral settings bypass the processor, once it holds nothing any more.
    const bool empty = touch.numSamples() == 0 && touch.numUnprocessedSamples() == 0;
    // The bypass starts only when settings are neutral and the processor is empty, so frames
    // already inside it are still played; this is evaluated only by ApplyTempo, on creation,
    // TempoSet and rewind.
    tempo.touchActive = !(IsNeutral(tempo) && empty);
}

void RewindStream(State& layer, Stream& stream) {
    Stream* source = stream.kind == Kind::Tempo ? Find(layer, stream.decoder) : &stream;
    // positionFrames returns to 0 only when the source's Rewind succeeds; heard frames and
    // converter state are reset in every case.
    if (source != nullptr && source->source && source->source->Rewind())
        source->positionFrames = 0;
    stream.heardFrames = 0;
    stream.resampler.Reset();
    if (stream.touch) {
        // Clearing first means ApplyTempo finds the processor empty, so neutral settings go
        // straight to bypass.
        stream.touch->clear();
        stream.touchFlushed = false;
        ApplyTempo(stream);
    }
}

} // namespace

// --- Device ---

bool Init(int device, int rate) {
    // kNoSoundDevice succeeds without opening anything, and streams needing a device then fail
    // with NoDevice.
    if (device == kNoSoundDevice)
        return true;
    if (device != kDefaultDevice && device != kFirstDevice && device != kRenderDevice)
        return Fail(Error::Parameter);
    if (rate <= 0 || rate > kMaxRate)
        return Fail(Error::Parameter);
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    if (layer.device)
        return Fail(Error::Already);
    // Mix becomes the device's render proc and runs on the audio thread.
    layer.device =
        device == kRenderDevice ? OpenRenderDevice(rate, Mix) : OpenOutputDevice(rate, Mix);
    lastError = Error::None;
    return true;
}

void Free() {
    State& layer = Layer();
    std::unique_ptr<OutputDevice> device;
    {
        std::lock_guard lock(layer.mutex);
        // The device leaves the table under the lock but is destroyed outside it, as its callback
        // Mix takes the same mutex.
        device = std::move(layer.device);
    }
    device.reset(); // stops the card's callback, which takes the lock
    std::lock_guard lock(layer.mutex);
    std::vector<AudioHandle> playable;
    // Playable streams are erased; decode-only streams stay because they need no device.
    for (const auto& [handle, stream] : layer.streams)
        if ((stream->flags & kDecode) == 0)
            playable.push_back(handle);
    for (AudioHandle handle : playable)
        EraseStream(layer, handle);
    layer.systemSound = 0;
}

bool IsInitialised() {
    std::lock_guard lock(Layer().mutex);
    return Layer().device != nullptr;
}

int DeviceRate() {
    std::lock_guard lock(Layer().mutex);
    return Layer().device ? Layer().device->Rate() : 0;
}

int DevicePeriodFrames() {
    std::lock_guard lock(Layer().mutex);
    return Layer().device ? Layer().device->PeriodFrames() : 0;
}

std::string DeviceName() {
    std::lock_guard lock(Layer().mutex);
    return Layer().device ? Layer().device->Name() : std::string();
}

Error LastError() {
    return lastError;
}

void SetOutputTap(OutputTap tap) {
    std::lock_guard lock(Layer().mutex);
    Layer().tap = std::move(tap);
}

// --- Streams ---

AudioHandle StreamCreateFile(const std::string& path, std::uint32_t flags) {
    State& layer = Layer();
    bool fileMissing = false;
    // The file is opened before the lock is taken, so a slow open does not hold up Mix.
    auto source = OpenSoundFile(path, fileMissing);
    std::lock_guard lock(layer.mutex);
    if (!NeedsDeviceFor(flags, layer))
        return 0;
    // fileMissing separates a file that could not be opened from one that was not a readable
    // sound.
    if (!source)
        return Fail(fileMissing ? Error::FileOpen : Error::Format), 0;
    return AddDecoderStream(layer, std::move(source), flags);
}

AudioHandle StreamCreateMemory(const void* data, std::size_t length, std::uint32_t flags) {
    State& layer = Layer();
    auto source = OpenSoundMemory(data, length);
    std::lock_guard lock(layer.mutex);
    if (!NeedsDeviceFor(flags, layer))
        return 0;
    if (!source)
        return Fail(Error::Format), 0;
    return AddDecoderStream(layer, std::move(source), flags);
}

AudioHandle StreamCreatePush(int rate, int channels, std::uint32_t flags) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    if (!NeedsDeviceFor(flags, layer))
        return 0;
    if (rate < kMinRate || rate > kMaxRate || channels < 1 || channels > kMaxChannels)
        return Fail(Error::Parameter), 0;
    auto stream = std::make_unique<Stream>();
    stream->kind = Kind::Push;
    // kMono is dropped: pushed samples are kept in the producer's channel count.
    stream->flags = flags & ~kMono;
    stream->rate = rate;
    stream->channels = channels;
    stream->source = std::make_unique<PushSource>(rate, channels);
    return Register(layer, std::move(stream));
}

bool PushData(AudioHandle handle, const void* data, std::size_t bytes) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr || stream->kind != Kind::Push)
        return Fail(Error::Handle);
    auto& push = static_cast<PushSource&>(*stream->source);
    // After PushEnd no more data is taken; null data is accepted only with zero bytes.
    if (push.Ended() || (data == nullptr && bytes > 0))
        return Fail(Error::Parameter);
    // Whole frames only: 10 bytes of stereo 16-bit, 4 bytes a frame, make 2 frames and 4 samples,
    // and the last 2 bytes are ignored.
    const std::size_t frames = bytes / static_cast<std::size_t>(stream->FrameBytes());
    const std::size_t count = frames * static_cast<std::size_t>(stream->channels);
    std::vector<float> samples(count);
    if ((stream->flags & kFloat) != 0) {
        std::copy_n(static_cast<const float*>(data), count, samples.begin());
    } else {
        const auto* pcm = static_cast<const std::int16_t*>(data);
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = static_cast<float>(pcm[i]) / kPcm16Scale;
    }
    push.Push(samples.data(), samples.size());
    // Samples waiting to be heard: the stream is no longer dry, even before
    // the mixer's next turn takes them. A producer that has handed over its
    // last samples must not see the stall of a turn that came before them.
    if (count > 0)
        stream->stalled = false;
    lastError = Error::None;
    return true;
}

bool PushEnd(AudioHandle handle) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr || stream->kind != Kind::Push)
        return Fail(Error::Handle);
    // The stream still plays what it holds; PullDone reports it done once the source is exhausted.
    static_cast<PushSource&>(*stream->source).End();
    return true;
}

bool StreamFree(AudioHandle handle) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    if (FindOrFail(layer, handle) == nullptr)
        return false;
    EraseStream(layer, handle);
    // Clears the system sound handle so StopSystemSound and SystemSoundBusy stop using a freed
    // handle.
    if (layer.systemSound == handle)
        layer.systemSound = 0;
    return true;
}

AudioHandle TempoCreate(AudioHandle decoderHandle, std::uint32_t flags) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    Stream* decoder = FindOrFail(layer, decoderHandle);
    // The decoder must be decode-only, so the mixer does not pull it a second time.
    if (decoder == nullptr || decoder->kind != Kind::Decoder || (decoder->flags & kDecode) == 0)
        return Fail(Error::Handle), 0;
    if (!layer.device)
        return Fail(Error::NoDevice), 0;
    auto stream = std::make_unique<Stream>();
    stream->kind = Kind::Tempo;
    // The tempo stream itself is playable and not auto-freed, so it needs a device.
    stream->flags = decoder->flags & ~(kDecode | kAutoFree);
    stream->rate = decoder->rate;
    stream->channels = decoder->channels;
    stream->decoder = decoderHandle;
    stream->freeSource = (flags & kFreeSource) != 0;
    // Starts neutral, at the decoder's own rate, so ApplyTempo sets up the bypass.
    stream->playRate = static_cast<float>(decoder->rate);
    stream->touch = std::make_unique<soundtouch::SoundTouch>();
    stream->touch->setSampleRate(static_cast<unsigned>(decoder->rate));
    stream->touch->setChannels(static_cast<unsigned>(decoder->channels));
    ApplyTempo(*stream);
    return Register(layer, std::move(stream));
}

bool TempoSet(AudioHandle handle, float tempoPercent, float rate, float pitch) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr || stream->kind != Kind::Tempo)
        return Fail(Error::Handle);
    // All values are checked before any is stored, so a rejected call leaves the stream as it was;
    // the negated comparisons also reject NaN. A 22050 Hz stream asked for 2000000 Hz has a factor
    // near 90.7 and fails with Parameter.
    const float playRate = rate == kRateUnchanged ? stream->playRate : rate;
    const float rateFactor = playRate / static_cast<float>(stream->rate);
    const bool pitchValid = pitch == kPitchUnchanged || std::fabs(pitch) <= kMaxPitchSemitones;
    if (!(tempoPercent >= kMinTempoPercent && tempoPercent <= kMaxTempoPercent) ||
        !(rateFactor >= kMinRateFactor && rateFactor <= kMaxRateFactor) || !pitchValid)
        return Fail(Error::Parameter);
    stream->tempoPercent = tempoPercent;
    stream->playRate = playRate;
    stream->pitch = pitch;
    ApplyTempo(*stream);
    lastError = Error::None;
    return true;
}

bool TempoGet(AudioHandle handle, float* tempoPercent, float* rate, float* pitch) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr || stream->kind != Kind::Tempo)
        return Fail(Error::Handle);
    // Null pointers are skipped, so a caller asks only for the values it wants.
    if (tempoPercent != nullptr)
        *tempoPercent = stream->tempoPercent;
    if (rate != nullptr)
        *rate = stream->playRate;
    if (pitch != nullptr)
        *pitch = stream->pitch;
    return true;
}

// --- Channels ---

bool ChannelPlay(AudioHandle handle, bool restart) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    Stream* stream = FindOrFail(layer, handle);
    // Decode-only streams cannot be played; restart rewinds, and without it a stopped stream
    // resumes where ChannelStop left it.
    if (stream == nullptr || (stream->flags & kDecode) != 0)
        return Fail(Error::Handle);
    if (!layer.device)
        return Fail(Error::NoDevice);
    if (restart)
        RewindStream(layer, *stream);
    stream->playing = true;
    stream->stalled = false;
    // Wake lets the device start calling Mix for the new stream.
    layer.device->Wake();
    lastError = Error::None;
    return true;
}

bool ChannelStop(AudioHandle handle) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr)
        return false;
    stream->playing = false;
    stream->stalled = false;
    return true;
}

ChannelState ChannelIsActive(AudioHandle handle) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    const Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr)
        return ChannelState::Stopped;
    // A decode-only stream counts as playing until its source is exhausted.
    if ((stream->flags & kDecode) != 0)
        return SourceExhausted(*stream) ? ChannelState::Stopped : ChannelState::Playing;
    if (!stream->playing)
        return ChannelState::Stopped;
    return stream->stalled ? ChannelState::Stalled : ChannelState::Playing;
}

std::int64_t ChannelGetLength(AudioHandle handle) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    const Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr)
        return -1;
    // Bytes in the stream's sample format: 1000 frames of stereo 16-bit report 4000.
    return LengthFrames(layer, *stream) * stream->FrameBytes();
}

std::int64_t ChannelGetPosition(AudioHandle handle) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    const Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr)
        return -1;
    // Decode-only streams are where their reader is; playing ones where the
    // mixer is.
    const auto frames = (stream->flags & kDecode) != 0
                            ? stream->positionFrames
                            : static_cast<std::int64_t>(std::llround(stream->heardFrames));
    return frames * stream->FrameBytes();
}

bool ChannelGetInfo(AudioHandle handle, ChannelInfo* info) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    const Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr || info == nullptr)
        return false;
    info->Rate = stream->rate;
    info->Channels = stream->channels;
    info->Flags = stream->flags;
    info->BitsPerSample = stream->BytesPerSample() * 8;
    return true;
}

std::int64_t ChannelGetData(AudioHandle handle, void* buffer, std::size_t bytes) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr || stream->kind != Kind::Decoder || (stream->flags & kDecode) == 0)
        return Fail(Error::Handle), -1;
    if (buffer == nullptr)
        return Fail(Error::Parameter), -1;
    // The request is rounded down to whole frames; Ended is reported only when nothing was read
    // and the source is exhausted.
    const auto frames = static_cast<std::int64_t>(bytes) / stream->FrameBytes();
    std::vector<float> samples(static_cast<std::size_t>(frames * stream->channels));
    const std::int64_t got = ReadSource(*stream, samples.data(), frames);
    if (got == 0 && SourceExhausted(*stream))
        return Fail(Error::Ended), -1;
    const auto count = static_cast<std::size_t>(got * stream->channels);
    if ((stream->flags & kFloat) != 0) {
        std::copy_n(samples.begin(), count, static_cast<float*>(buffer));
    } else {
        auto* pcm = static_cast<std::int16_t*>(buffer);
        for (std::size_t i = 0; i < count; ++i) {
            // Scaled samples are clamped to the 16-bit range: 1.0 gives 32768, clamped to 32767,
            // and -1.0 gives -32768.
            const float scaled =
                std::clamp(samples[i] * kPcm16Scale, -kPcm16Scale, kPcm16Scale - 1);
            pcm[i] = static_cast<std::int16_t>(std::lrint(scaled));
        }
    }
    lastError = Error::None;
    return got * stream->FrameBytes();
}

SyncHandle ChannelSetEndSync(AudioHandle handle, EndProc proc) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr || !proc)
        return 0;
    // Sync ids come from one counter shared by all streams, so ChannelRemoveSync matches them by
    // id within the given stream.
    const SyncHandle sync = layer.nextSync++;
    stream->syncs.emplace_back(sync, std::move(proc));
    return sync;
}

bool ChannelRemoveSync(AudioHandle handle, SyncHandle sync) {
    State& layer = Layer();
    std::lock_guard lock(layer.mutex);
    Stream* stream = FindOrFail(layer, handle);
    if (stream == nullptr)
        return false;
    auto& syncs = stream->syncs;
    const auto it = std::find_if(syncs.begin(), syncs.end(),
                                 [sync](const auto& entry) { return entry.first == sync; });
    if (it == syncs.end())
        return Fail(Error::Handle);
    syncs.erase(it);
    return true;
}

// --- System sound player ---

bool PlaySystemSound(const void* image, std::size_t length, bool noStop) {
    // The first system sound opens the default device at kMinOutputRate when nothing is open yet.
    if (!IsInitialised())
        Init(kDefaultDevice, kMinOutputRate);
    if (noStop && SystemSoundBusy())
        return false;
    StopSystemSound();
    // The image is copied, so the caller's buffer need not outlive the call, and the stream keeps
    // the copy; kAutoFree erases it once it has ended.
    auto copy = std::make_unique<std::string>(static_cast<const char*>(image),
                                              image != nullptr ? length : 0);
    auto source = OpenSoundMemory(copy->data(), copy->size());
    State& layer = Layer();
    AudioHandle handle = 0;
    {
        std::lock_guard lock(layer.mutex);
        if (!source || !layer.device)
            return Fail(Error::Format);
        handle = AddDecoderStream(layer, std::move(source), kAutoFree, std::move(copy));
        layer.systemSound = handle;
    }
    // ChannelPlay is called after the lock is released because it takes the same mutex.
    return ChannelPlay(handle, false);
}

void StopSystemSound() {
    AudioHandle handle = 0;
    {
        std::lock_guard lock(Layer().mutex);
        // The handle is read under the lock and freed after it is released, as StreamFree takes
        // the mutex itself.
        handle = Layer().systemSound;
    }
    if (handle != 0)
        StreamFree(handle);
}

bool SystemSoundBusy() {
    AudioHandle handle = 0;
    {
        std::lock_guard lock(Layer().mutex);
        handle = Layer().systemSound;
    }
    // A stalled system sound still counts as busy.
    return handle != 0 && ChannelIsActive(handle) != ChannelState::Stopped;
}

} // namespace audio
