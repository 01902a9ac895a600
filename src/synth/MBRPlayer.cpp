#include "MBRPlayer.h"

#include "Ini.h"
#include "SystemUtils.h"

#include <cstdio>
#include <filesystem>

namespace {

// Waits of the PlayWithBass mode, and how often Stop insists.
constexpr int kLoadDelayMs = 100;
constexpr int kExtraStops = 51;
constexpr const char* kEndTag = "170";
constexpr const char* kBassTail = "_ 400 100 100";
constexpr const char* kLineBreak = "\r\n";
constexpr int kCallbackHandled = -1;
constexpr int kCallbackIgnored = 0;

// The player the synthesiser's tag reports go to.
TMBRPlayer* CurrentPlayer = nullptr;

std::string SettingsFile() {
    return ProgramFolder() + "Zozevar.ini";
}

// A ratio in its shortest general form: 1, 0.9, 1.12.
AnsiString Ratio(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// The voice database: the program folder's own copy (or the one its Data
// folder links to) when there is one, else the bare name, which the
// synthesiser looks for in the installed data.
std::string VoiceDatabasePath() {
    for (const char* relative : {TMBRPlayer::kVoiceDatabase, "Data/ir1"}) {
        const std::string path = FindPathIgnoringCase(ProgramFolder(), relative);
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    return TMBRPlayer::kVoiceDatabase;
}

// Cancels a continuation still waiting; the id is then none.
void CancelCall(EventLoop& loop, EventLoop::TimerId& id) {
    if (id != EventLoop::kNoTimer)
        loop.StopTimer(id);
    id = EventLoop::kNoTimer;
}

bool LoadVoice() {
    if (diphone::MBR_SetDatabase(VoiceDatabasePath().c_str()) == diphone::MBR_OK)
        return true;
    static bool reported = false; // one message a process, however many players
    if (!reported)
        std::fprintf(stderr, "Voice1 Engine File Not Load: %s\n", diphone::MBR_LastError().c_str());
    reported = true;
    return false;
}

} // namespace

TMBRPlayer::TMBRPlayer(EventLoop& loop) : FeedTimer(loop), EndTimer(loop), FLoop(loop) {
    CurrentPlayer = this;
    FAvailable = LoadVoice();
    FPorSynFile = ProgramFolder() + "Temp/Por.SYN";
    Pending.clear();
    EndDelay = ReadIniString(SettingsFile(), "Speech", "V1EndDelay", kDefaultEndDelay);
    PlayWithBass = ReadIniString(SettingsFile(), "Speech", "PlayWithBass", "1") == "1";
    Bass.SetUseTempo(false);
    Bass.OnJoin = [this](TBassPlay*) { JoinHandler(); };
    EndTimer.SetInterval(kEndInterval);
    EndTimer.SetEnabled(false);
    EndTimer.OnTimer = [this] { EndTick(); };
    FeedTimer.SetInterval(kFeedInterval);
    FeedTimer.OnTimer = [this] { FeedTick(); };
    FeedTimer.SetEnabled(true);
}

TMBRPlayer::~TMBRPlayer() {
    FeedTimer.SetEnabled(false);
    FeedTimer.OnTimer = nullptr;
    EndTimer.SetEnabled(false);
    EndTimer.OnTimer = nullptr;
    CancelPendingLoad();
    CancelCall(FLoop, FStartSoon);
    if (CurrentPlayer == this)
        CurrentPlayer = nullptr;
}

AnsiString TMBRPlayer::PhoText(const AnsiString& Pho) const {
    return ";; T=" + Ratio(Speed) + kLineBreak + ";; F=" + Ratio(Frequency) + kLineBreak + Pho;
}

void TMBRPlayer::Speak(const AnsiString& Pho, const AnsiString& OutFile) {
    const AnsiString text = PhoText(Pho);
    if (!OutFile.empty()) {
        if (FAvailable && diphone::MBR_Play(text.c_str(), diphone::MBR_OUT_WAVE, OutFile.c_str(),
                                            nullptr) == diphone::MBR_OK)
            diphone::MBR_WaitForEnd();
        EndTimer.SetEnabled(true);
        return;
    }
    Pending = text + kLineBreak + (PlayWithBass ? AnsiString(kBassTail) : EndDelay) + kLineBreak;
    if (StartsAtOnce() && FStartSoon == EventLoop::kNoTimer)
        FStartSoon = FLoop.CallLater(0, [this] {
            FStartSoon = EventLoop::kNoTimer;
            StartPendingNow();
        });
}

// A quiet player, or one whose text started less than a feed period ago.
bool TMBRPlayer::StartsAtOnce() const {
    return !IsBusy() || FLoop.NowMs() - FStartedAt < kFeedInterval;
}

// Texts given in the same turn of the loop come here once: only the last is
// started. What sounds (a text started a moment ago) is stopped first.
void TMBRPlayer::StartPendingNow() {
    if (Pending.empty())
        return;
    if (IsBusy() || FPendingLoad != EventLoop::kNoTimer)
        StopSynthesis();
    FeedTick();
}

AnsiString TMBRPlayer::TakePending() {
    AnsiString text = std::move(Pending);
    Pending.clear();
    FStartedAt = FLoop.NowMs();
    return text;
}

void TMBRPlayer::FeedTick() {
    if (PlayWithBass)
        FeedThroughBass();
    else
        FeedDirect();
}

// A new utterance waits until the synthesiser is free, and makes it free by
// stopping what it says: so a new text interrupts the one being spoken.
void TMBRPlayer::FeedDirect() {
    if (!Pending.empty() && !IsBusy()) {
        const AnsiString text = TakePending();
        if (FAvailable)
            diphone::MBR_Play(text.c_str(), diphone::MBR_TAGS | diphone::MBR_OUT_DEVICE, nullptr,
                              &TMBRPlayer::Callback);
    }
    if (!Pending.empty())
        StopSynthesis();
}

void TMBRPlayer::FeedThroughBass() {
    if (Pending.empty())
        return;
    const AnsiString text = TakePending();
    if (!FAvailable)
        return;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(FPorSynFile).parent_path(), error);
    diphone::MBR_Play(text.c_str(), diphone::MBR_TAGS | diphone::MBR_OUT_WAVE | diphone::MBR_WAIT,
                      FPorSynFile.c_str(), nullptr);
    CancelPendingLoad();
    FPendingLoad = FLoop.CallLater(kLoadDelayMs, [this] {
        FPendingLoad = EventLoop::kNoTimer;
        Bass.Stop();
        PlaySoundFile();
        std::error_code ignored; // still open, or already gone: either is fine
        std::filesystem::remove(FPorSynFile, ignored);
    });
}

void TMBRPlayer::PlaySoundFile() {
    if (Bass.LoadSound(FPorSynFile, false))
        Bass.Play();
}

// The sound file has played to its end: the next text, or the end report.
void TMBRPlayer::JoinHandler() {
    if (Pending.empty()) {
        EndTimer.SetEnabled(true);
        return;
    }
    const std::uint32_t flags = static_cast<std::uint32_t>(diphone::MBR_WaitForEnd()) |
                                diphone::MBR_OUT_WAVE | diphone::MBR_WAIT;
    const AnsiString text = TakePending();
    if (FAvailable)
        diphone::MBR_Play(text.c_str(), flags, FPorSynFile.c_str(), nullptr);
    Bass.FreeSound();
    PlaySoundFile();
}

void TMBRPlayer::EndTick() {
    EndTimer.SetEnabled(false);
    if (OnFinish)
        OnFinish(this);
}

int TMBRPlayer::Callback(std::uint32_t message, std::uintptr_t,
                         const diphone::MbrMessageRecord* record) {
    TMBRPlayer* player = CurrentPlayer;
    if (player == nullptr)
        return kCallbackIgnored;
    player->LastMessage = static_cast<std::int32_t>(message);
    if (message != diphone::MBR_MSG_TAG || record == nullptr || record->Text == nullptr ||
        AnsiString(record->Text) != kEndTag)
        return kCallbackIgnored;
    diphone::MBR_Stop();
    player->EndTimer.SetEnabled(true);
    return kCallbackHandled;
}

void TMBRPlayer::StopSynthesis() {
    diphone::MBR_Stop();
    if (PlayWithBass) {
        CancelPendingLoad();
        Bass.Stop();
        return;
    }
    for (int k = 0; k < kExtraStops && IsBusy(); ++k)
        diphone::MBR_Stop();
}

void TMBRPlayer::Stop() {
    CancelCall(FLoop, FStartSoon);
    Pending.clear();
    EndTimer.SetEnabled(false);
    StopSynthesis();
}

bool TMBRPlayer::IsBusy() const {
    return PlayWithBass ? Bass.IsPlaying() : diphone::MBR_IsPlaying() != 0;
}

void TMBRPlayer::SetSpeed(double Value) {
    if (Value > 0 && Value < 3)
        Speed = Value;
}

void TMBRPlayer::SetFrequency(double Value) {
    if (Value > 0 && Value <= 2)
        Frequency = Value;
}

void TMBRPlayer::SetVolume(double Value) {
    Volume = Value;
    diphone::MBR_SetVolumeRatio(static_cast<float>(Value));
}

void TMBRPlayer::CancelPendingLoad() {
    CancelCall(FLoop, FPendingLoad);
}
