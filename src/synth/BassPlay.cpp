#include "BassPlay.h"

#include "Ini.h"
#include "SystemUtils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPlayingInterval = 10;
constexpr int kTempoAttempts = 10;
constexpr float kTempoStepUp = 10.0f;
constexpr float kTempoStepDown = 5.0f;
// Bytes before the end at which OnJoin fires. A negative value belongs to the
// chained reader (a gap between pieces); for this player it would fire OnJoin
// at once, so it counts as 0.
constexpr TIntSetting kJoinSoundSetting{"Speech", "JoinSound", 0, 0, 200000};
constexpr std::uint32_t kTempoSourceFlags = audio::kDecode | audio::kAutoFree | audio::kFloat;

std::string SettingsFile() {
    return ProgramFolder() + "Zozevar.ini";
}

// Wraps a decoder in a tempo stream; the decoder is released when that fails.
audio::AudioHandle WrapInTempo(audio::AudioHandle decoder, int attempts) {
    if (decoder == 0)
        return 0;
    audio::AudioHandle tempo = 0;
    for (int attempt = 0; attempt < attempts && tempo == 0; ++attempt) {
        try {
            tempo = audio::TempoCreate(decoder, audio::kFreeSource);
        } catch (...) {
            tempo = 0;
        }
    }
    if (tempo == 0)
        audio::StreamFree(decoder);
    return tempo;
}

audio::AudioHandle CreateStream(const void* data, std::size_t size, bool fromMemory,
                                std::uint32_t flags) {
    if (fromMemory)
        return audio::StreamCreateMemory(data, size, flags);
    const auto* name = static_cast<const char*>(data);
    return audio::StreamCreateFile(std::string(name, strnlen(name, size)), flags);
}

} // namespace

float TempoPercent(double tempo) {
    return static_cast<float>(tempo >= 0 ? tempo * kTempoStepUp : tempo * kTempoStepDown);
}

TBassPlay::TBassPlay() {
    audio::Init(audio::kFirstDevice, kFreq); // shared with the other players: failure is fine
    FTimer.SetInterval(0);
    FTimer.OnTimer = [this] { TimerTick(); };
    JoinSound = static_cast<std::uint32_t>(ReadIniSetting(SettingsFile(), kJoinSoundSetting));
}

TBassPlay::~TBassPlay() {
    FreeSound();
}

bool TBassPlay::LoadSound(const AnsiString& Data, bool FromMemory) {
    FreeSound(); // the stream reading the old copy goes before the copy changes
    FImage = Data;
    return Load(FImage.data(), FImage.size(), FromMemory);
}

bool TBassPlay::LoadBuffer(const void* Buffer, int Size, bool FromMemory) {
    return Load(Buffer, Buffer != nullptr && Size > 0 ? static_cast<std::size_t>(Size) : 0,
                FromMemory);
}

bool TBassPlay::Load(const void* data, std::size_t size, bool fromMemory) {
    FreeSound();
    if (data == nullptr || size == 0)
        return false;
    if (FUseTempo)
        FHandle =
            WrapInTempo(CreateStream(data, size, fromMemory, kTempoSourceFlags), kTempoAttempts);
    else
        FHandle = CreateStream(data, size, fromMemory, audio::kAutoFree);
    return FHandle != 0;
}

void TBassPlay::Play() {
    if (FHandle == 0)
        return;
    FLength = audio::ChannelGetLength(FHandle);
    if (FUseTempo) {
        float tempo = 0;
        float rate = 0;
        float pitch = 0;
        if (!audio::TempoGet(FHandle, &tempo, &rate, &pitch))
            rate = audio::kRateUnchanged;
        audio::TempoSet(FHandle, TempoPercent(Tempo), rate, Pitch);
    }
    audio::ChannelPlay(FHandle, false);
    FTimer.SetInterval(kPlayingInterval);
}

void TBassPlay::StopAndPlay() {
    if (IsPlaying())
        Stop();
    CancelPendingPlay();
    FPendingPlay = FLoop.CallLater(0, [this] {
        FPendingPlay = EventLoop::kNoTimer;
        Play();
    });
}

void TBassPlay::Stop() {
    CancelPendingPlay();
    FTimer.SetInterval(0);
    audio::ChannelStop(FHandle);
}

void TBassPlay::FreeSound() {
    Stop();
    if (FHandle != 0)
        audio::StreamFree(FHandle);
    FHandle = 0;
}

bool TBassPlay::IsPlaying() const {
    return audio::ChannelIsActive(FHandle) == audio::ChannelState::Playing;
}

void TBassPlay::TimerTick() {
    FPosition = audio::ChannelGetPosition(FHandle);
    // A stream without tempo frees itself at its end; its position then reads
    // -1, and that is the end too (else OnJoin would never come).
    const bool gone = FPosition < 0;
    if (!gone && FPosition < FLength - static_cast<std::int64_t>(JoinSound))
        return;
    FTimer.SetInterval(0);
    if (OnJoin)
        OnJoin(this);
}

void TBassPlay::CancelPendingPlay() {
    if (FPendingPlay != EventLoop::kNoTimer)
        FLoop.StopTimer(FPendingPlay);
    FPendingPlay = EventLoop::kNoTimer;
}
