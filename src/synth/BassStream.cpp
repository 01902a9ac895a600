#include "BassStream.h"

#include "BassPlay.h"
#include "Ini.h"
#include "SystemUtils.h"

#include <charconv>
#include <map>
#include <mutex>

namespace {

constexpr int kDeviceRate = 11025;
constexpr int kTempoAttempts = 100;
// A piece that has stopped playing ends after this many still ticks.
constexpr std::uint8_t kStallTicks = 3;
// A piece whose position has not moved for this long ends whatever its channel
// reports, so that a stalled device cannot hold the reader.
constexpr std::int64_t kStalledPieceMs = 1000;
// The pieces' positions are checked once per period of the output device, so
// that the next piece starts within a period of its mark.
// 0 would switch the timer off and no piece would ever end.
constexpr TIntSetting kTimerJoinSoundSetting{"Speech", "TimerJoinSound", 10, 1, 1000};
// Overlaps in bytes (up to about a second of sound), or, below zero, gaps in
// milliseconds (up to two seconds).
constexpr TIntSetting kJoinSoundSetting{"Speech", "JoinSound", 500, -2000, 200000};
constexpr TIntSetting kJoinKasreSoundSetting{"Speech", "JoinKasreSound", 500, -2000, 200000};
constexpr TIntSetting kKasreSleepSetting{"Speech", "KasreSleep", 100, 0, 2000};
constexpr char kKasreMark = 7;

float ReadIniFloat(const std::string& file, const char* key, float defaultValue) {
    const AnsiString text = ReadIniString(file, "Speech", key, "");
    float value = defaultValue;
    const char* begin = text.data();
    while (begin != text.data() + text.size() && *begin == ' ')
        ++begin;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    return error == std::errc() ? value : defaultValue;
}

TBassStreamSettings ReadSettings() {
    const std::string file = ProgramFolder() + "Zozevar.ini";
    TBassStreamSettings settings;
    settings.JoinOffset = -ReadIniSetting(file, kJoinSoundSetting);
    settings.KasreJoinOffset = -ReadIniSetting(file, kJoinKasreSoundSetting);
    settings.TimerJoinSound = ReadIniSetting(file, kTimerJoinSoundSetting);
    settings.SampleRate = ReadIniFloat(file, "SampleRate", 0);
    settings.Pitch = ReadIniFloat(file, "Pitch", -100);
    settings.Normalize = ReadIniInteger(file, "Speech", "Normalize", 1) != 0;
    settings.KasreSleep = ReadIniSetting(file, kKasreSleepSetting);
    return settings;
}

std::unique_ptr<TBassStreamSettings>& SettingsSlot() {
    static std::unique_ptr<TBassStreamSettings> settings;
    return settings;
}

// What the end notifications share with the players: the retry list and the
// images that live streams read in place. An image stays until its stream is
// released, even when the player has moved on to the next piece.
struct Shared {
    std::mutex mutex;
    std::vector<std::string> pendingFree;
    std::map<audio::AudioHandle, std::shared_ptr<const AnsiString>> images;
};

Shared& Module() {
    static Shared* shared = new Shared; // the audio thread may outlive static destruction
    return *shared;
}

void ForgetImage(audio::AudioHandle handle) {
    std::lock_guard lock(Module().mutex);
    Module().images.erase(handle);
}

// Runs on the audio thread when a piece has played to its end.
void EndNotification(audio::AudioHandle handle, audio::SyncHandle sync) {
    audio::ChannelStop(handle);
    if (!audio::ChannelRemoveSync(handle, sync))
        return;
    if (audio::StreamFree(handle)) {
        ForgetImage(handle);
        return;
    }
    std::lock_guard lock(Module().mutex);
    Module().pendingFree.push_back(std::to_string(handle));
}

void RetryPendingFree() {
    std::vector<std::string> entries;
    {
        std::lock_guard lock(Module().mutex);
        entries.swap(Module().pendingFree);
    }
    std::vector<std::string> kept;
    for (const std::string& entry : entries) {
        audio::AudioHandle handle = 0;
        std::from_chars(entry.data(), entry.data() + entry.size(), handle);
        if (audio::StreamFree(handle))
            ForgetImage(handle);
        else
            kept.push_back(entry);
    }
    std::lock_guard lock(Module().mutex);
    auto& pending = Module().pendingFree;
    pending.insert(pending.begin(), kept.begin(), kept.end());
}

} // namespace

const TBassStreamSettings& BassStreamSettings() {
    auto& slot = SettingsSlot();
    if (!slot)
        slot = std::make_unique<TBassStreamSettings>(ReadSettings());
    return *slot;
}

void ReloadBassStreamSettings() {
    SettingsSlot() = std::make_unique<TBassStreamSettings>(ReadSettings());
}

std::vector<std::string> PendingFreeSnapshot() {
    std::lock_guard lock(Module().mutex);
    return Module().pendingFree;
}

TBassStream::TBassStream() {
    audio::Init(audio::kDefaultDevice, kDeviceRate);
    BassStreamSettings();
    FTimer.SetInterval(0);
    FTimer.OnTimer = [this] { TimerTick(); };
}

TBassStream::~TBassStream() {
    CancelWaits();
    FTimer.SetInterval(0);
    audio::Free();
    std::lock_guard lock(Module().mutex);
    Module().images.clear(); // every stream went with the device
}

int TBassStream::JoinOffset() const {
    return Kasre ? BassStreamSettings().KasreJoinOffset : BassStreamSettings().JoinOffset;
}

void TBassStream::Load(const AnsiString& data) {
    if (data.empty()) {
        FireEnd();
        return;
    }
    ReleaseStopped();
    Kasre = data.front() == kKasreMark;
    Data = Kasre ? data.substr(1) : data;
    auto image = std::make_shared<const AnsiString>(Data);
    const audio::AudioHandle decoder =
        audio::StreamCreateMemory(image->data(), image->size(), audio::kDecode);
    LastPosition = 0;
    StallCount = 0;
    FMovedPosition = 0;
    FMovedAtMs = FLoop.NowMs();
    Handle = 0;
    for (int attempt = 0; decoder != 0 && attempt < kTempoAttempts && Handle == 0; ++attempt) {
        try {
            Handle = audio::TempoCreate(decoder, audio::kFreeSource);
        } catch (...) {
            Handle = 0;
        }
    }
    if (Handle == 0) {
        audio::StreamFree(decoder);
        return;
    }
    std::lock_guard lock(Module().mutex);
    Module().images[Handle] = std::move(image);
}

void TBassStream::Play(double Tempo) {
    RetryPendingFree();
    const TBassStreamSettings& settings = BassStreamSettings();
    const std::int64_t length = audio::ChannelGetLength(Handle);
    const std::int64_t joined = length + JoinOffset();
    Threshold = static_cast<std::uint32_t>(joined > 0 ? joined : length - length / 3);

    float tempo = 0;
    float rate = 0;
    float pitch = 0;
    if (audio::TempoGet(Handle, &tempo, &rate, &pitch))
        rate += settings.SampleRate;
    else
        rate = audio::kRateUnchanged;
    audio::TempoSet(Handle, TempoPercent(Tempo), rate, settings.Pitch);

    auto sync = std::make_shared<audio::SyncHandle>(0);
    *sync = audio::ChannelSetEndSync(
        Handle, [sync](audio::AudioHandle handle) { EndNotification(handle, *sync); });
    FTimer.SetInterval(settings.TimerJoinSound);
    audio::ChannelPlay(Handle, false);
}

// A stopped piece reports no end.
void TBassStream::Stop() {
    CancelWaits();
    FTimer.SetInterval(0);
    audio::ChannelStop(Handle);
}

void TBassStream::TimerTick() {
    const std::int64_t position = audio::ChannelGetPosition(Handle);
    if (position <= LastPosition && StallCount < kStallTicks)
        ++StallCount;
    if (position != FMovedPosition) {
        FMovedPosition = position;
        FMovedAtMs = FLoop.NowMs();
    }
    const bool playing = audio::ChannelIsActive(Handle) == audio::ChannelState::Playing;
    const bool stalled = FLoop.NowMs() - FMovedAtMs >= kStalledPieceMs;
    const bool finished = (playing && position >= static_cast<std::int64_t>(Threshold)) ||
                          (!playing && StallCount >= kStallTicks) || stalled;
    if (!finished)
        return;
    LastPosition = position;
    FTimer.SetInterval(0);
    const int offset = JoinOffset();
    if (offset > 0)
        After(offset, [this] { FireEnd(); });
    else
        FireEnd();
}

void TBassStream::FireEnd() {
    auto fire = [this] {
        if (OnEnd)
            OnEnd(this);
    };
    if (Kasre)
        After(BassStreamSettings().KasreSleep, fire);
    else
        fire();
}

void TBassStream::After(int delayMs, std::function<void()> step) {
    CancelWaits();
    FWait = FLoop.CallLater(delayMs, [this, step = std::move(step)] {
        FWait = EventLoop::kNoTimer;
        step();
    });
}

void TBassStream::CancelWaits() {
    if (FWait != EventLoop::kNoTimer)
        FLoop.StopTimer(FWait);
    FWait = EventLoop::kNoTimer;
}

// A piece that was stopped before its end gets no end notification: release
// it here, before its handle is forgotten.
void TBassStream::ReleaseStopped() {
    if (Handle == 0 || audio::ChannelIsActive(Handle) != audio::ChannelState::Stopped)
        return;
    if (audio::StreamFree(Handle))
        ForgetImage(Handle);
}
