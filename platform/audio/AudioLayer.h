#pragma once
// The audio layer: every sound of the program is decoded, reshaped and played
// through these operations.
//
// Model
// - One output device per process (Init/Free). Every playing channel is mixed
//   into one stereo float stream at the device's rate, with a period of about
//   10 ms. Rate conversion downwards is the layer's own polyphase filter
//   (PolyphaseResampler.h), upwards libsamplerate's.
// - A stream is identified by a non-zero `AudioHandle`; 0 means "none" and
//   every operation on 0 or on a released handle fails harmlessly.
// - Streams decode anything libsndfile reads (WAV, FLAC, Ogg Vorbis, MP3),
//   from a file or from a memory image. A memory stream reads the caller's
//   bytes in place: the caller keeps them unchanged until the stream is freed.
// - A decode-only stream is never played: the caller pulls its samples with
//   GetData. Decode-only streams need no device.
// - A tempo stream wraps a decode-only source and plays it with a tempo change
//   (percent), a playback sample rate and a pitch shift (SoundTouch).
// - A push stream plays samples that a producer hands over from any thread.
// - Positions and lengths are in bytes of the stream's own decoded format
//   (its source rate and channel count; 2 bytes per sample, 4 with kFloat).
//   For a playing stream the position is the part that has left the mixer; for
//   a tempo stream it is counted in the source's bytes, so a position near the
//   length means near the end of the sound whatever the tempo.
// - End notifications run on the audio thread (the card's callback, or the
//   loop turn that drives the null device) after the mixer has released its
//   lock: they may stop and free streams, but must not block.
//
// Devices are chosen by the environment variable SEVRA_AUDIO:
//   auto      (default) the sound card through PortAudio, or the null device
//             when no card opens;
//   null      consumes sound in real time on EventLoop::Main() and plays
//             nothing; on a VirtualEventLoop the sound advances with Advance(ms);
//   wav:PATH  as auto, and everything played is also written to the WAV file
//             PATH (16-bit stereo at the device's rate), finished on Free.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace audio {

using AudioHandle = std::uint32_t;
using SyncHandle = std::uint32_t;

// Device numbers of Init.
inline constexpr int kDefaultDevice = -1; // the output chosen by SEVRA_AUDIO
inline constexpr int kNoSoundDevice = 0;  // decoding only: nothing is opened
inline constexpr int kFirstDevice = 1;    // the same output as kDefaultDevice
// The null device at exactly the rate asked for, whatever SEVRA_AUDIO says:
// for rendering into a file at the rate of the voices, whose sounds are then
// mixed without rate conversion. What it renders reaches the output tap.
inline constexpr int kRenderDevice = 2;

// Stream flags (combine with |).
inline constexpr std::uint32_t kFloat = 0x1;    // 32-bit float samples (else 16-bit)
inline constexpr std::uint32_t kMono = 0x2;     // mix the source down to one channel
inline constexpr std::uint32_t kDecode = 0x4;   // decode only: read with GetData, never played
inline constexpr std::uint32_t kAutoFree = 0x8; // released by the layer when it has ended

// Tempo-stream flags.
inline constexpr std::uint32_t kFreeSource = 0x1; // the tempo stream frees its source

// SetTempo: the pitch that leaves the pitch alone, and the rate that keeps it.
inline constexpr float kPitchUnchanged = -100.0f;
inline constexpr float kRateUnchanged = 0.0f;

enum class ChannelState { Stopped = 0, Playing = 1, Stalled = 2, Paused = 3 };

enum class Error {
    None,
    Handle,    // not a stream (0, freed, or of the wrong kind)
    Already,   // the device is already initialised
    NoDevice,  // no device initialised for a playable stream
    Format,    // the data is not a sound libsndfile can decode
    FileOpen,  // the file cannot be opened
    Ended,     // a decode stream has no more data
    Parameter, // an argument is out of range
};

struct ChannelInfo {
    int Rate = 0;     // source sample rate in Hz
    int Channels = 0; // channels of the stream's decoded data
    std::uint32_t Flags = 0;
    int BitsPerSample = 16; // 16, or 32 with kFloat
};

// Called when a stream has played to its end; the argument is the stream.
using EndProc = std::function<void(AudioHandle)>;

// --- Device ---
// Opens the output device at rate Hz (kDefaultDevice/kFirstDevice) or accepts
// the no-sound device. False with Error::Already when the output is open
// already (the first caller's rate stays).
bool Init(int device, int rate);
// Closes the output device and releases every playable stream. The no-sound
// device has nothing to close.
void Free();
bool IsInitialised();
// The open device's mixing rate, its period in frames, and its kind
// ("pulse/alsa card name", "null", ...); 0 / "" when closed.
int DeviceRate();
int DevicePeriodFrames();
std::string DeviceName();
Error LastError();
// Diagnostics: tap receives every period the mixer renders while something
// plays (interleaved stereo float), on the audio thread. Empty removes it.
using OutputTap = std::function<void(const float* stereo, int frames)>;
void SetOutputTap(OutputTap tap);

// --- Streams ---
// From a file (path) or a memory image (data, length). Playable streams need an
// open device; kDecode streams do not.
AudioHandle StreamCreateFile(const std::string& path, std::uint32_t flags);
AudioHandle StreamCreateMemory(const void* data, std::size_t length, std::uint32_t flags);
// A stream of producer-supplied samples: 16-bit (or float with kFloat)
// interleaved frames of `channels` at `rate` Hz.
AudioHandle StreamCreatePush(int rate, int channels, std::uint32_t flags);
// Appends bytes of samples (whole frames) to a push stream; thread-safe. False
// for other streams or after PushEnd.
bool PushData(AudioHandle stream, const void* data, std::size_t bytes);
// No more data: the stream ends (end notification) once what was pushed has
// played. Until then a push stream that runs dry is Stalled, and Playing again
// as soon as new data is pushed.
bool PushEnd(AudioHandle stream);
// Releases a stream (stopping it); false when the handle is not a stream.
bool StreamFree(AudioHandle stream);

// Wraps a kDecode stream into a playable tempo stream.
AudioHandle TempoCreate(AudioHandle decoder, std::uint32_t flags);
// tempoPercent: change of speed in percent (0 unchanged, 100 twice as fast);
// rate: playback rate of the source in Hz (kRateUnchanged keeps it); pitch:
// semitones (0 and kPitchUnchanged leave it).
bool TempoSet(AudioHandle stream, float tempoPercent, float rate, float pitch);
bool TempoGet(AudioHandle stream, float* tempoPercent, float* rate, float* pitch);

// --- Channels ---
// Plays from the current position (restart: from the start).
bool ChannelPlay(AudioHandle stream, bool restart);
bool ChannelStop(AudioHandle stream);
ChannelState ChannelIsActive(AudioHandle stream);
// Bytes, see the model above; -1 on a bad handle.
std::int64_t ChannelGetLength(AudioHandle stream);
std::int64_t ChannelGetPosition(AudioHandle stream);
bool ChannelGetInfo(AudioHandle stream, ChannelInfo* info);
// Reads up to `bytes` of decoded data from a kDecode stream; returns the bytes
// read, or -1 at the end (Error::Ended) or on error.
std::int64_t ChannelGetData(AudioHandle stream, void* buffer, std::size_t bytes);
// An end notification; 0 on a bad handle.
SyncHandle ChannelSetEndSync(AudioHandle stream, EndProc proc);
bool ChannelRemoveSync(AudioHandle stream, SyncHandle sync);

// --- System sound player ---
// One channel that plays a WAV image asynchronously (copied, so the caller may
// drop it at once). With noStop, nothing happens and the result is false while
// the previous sound still plays; without it the previous sound is cut.
// False too when the image does not decode. Opens the device when needed.
bool PlaySystemSound(const void* image, std::size_t length, bool noStop);
void StopSystemSound();
bool SystemSoundBusy();

} // namespace audio
