#include "HTSPlayer.h"

#include "HTSGenLab.h"
#include "Ini.h"
#include "SystemUtils.h"
#include "WaveUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr int kFeedIntervalMs = 200;
constexpr int kEndIntervalMs = 10;
constexpr int kMaxSpeed = 150;
constexpr double kPitchLimit = 3.0;
constexpr double kMinVolume = 0.1;
constexpr double kMaxVolume = 1.0;
constexpr double kNormalPeak = 32512.0;
constexpr int kSecondVoice = 4;
constexpr int kSecondVoiceSpeed = 80;
constexpr int kOtherVoiceSpeed = 70;
constexpr double kVolumeSettingScale = 10.0; // the settings hold volume x 10
constexpr double kDefaultVolumeSetting = 7.0;
constexpr char kNotLoaded[] = "Voice2 HT Engine File Not Load";
constexpr char kNotFound[] = "DB File Not Find!!!";
constexpr char kFarsiQuestionMark = '\xBF';
constexpr char kFarsiComma = '\xA1';
constexpr unsigned char kLastRemovedCode = 32;
constexpr int kAudibleLevel = 328; // 1 % of full scale
constexpr int kLeadMarginMs = 10;
// The rest is made once the device has taken the first word's opening
// periods (two of 10 ms): a device that runs on the loop (no sound card, the
// WAV capture) would otherwise stay silent until the rest is made.
constexpr int kRestDelayMs = 20;
constexpr int kMsPerSecond = 1000;
constexpr char kWordField[] = "/E:";

std::string SettingsFile() {
    return ProgramFolder() + "Zozevar.ini";
}

double ReadSpeechFloat(const std::string& key, double defaultValue) {
    return ReadIniFloat(SettingsFile(), "Speech", key, defaultValue);
}

// The path as it exists on disk, its name matched without regard to case
// (the settings and the engine spell the voices "Tags.Dat" and "Tags.dat").
std::string ExistingPath(const AnsiString& path) {
    const std::filesystem::path given(path);
    const std::string folder = given.has_parent_path() ? given.parent_path().string() + "/" : "";
    return FindPathIgnoringCase(folder, given.filename().string());
}

} // namespace

std::function<void(const std::string&)> THTSPlayer::ShowMessage = [](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
};

void NormalizeWave(std::string& image, double volume) {
    if (image.size() <= kWaveHeaderSize)
        return;
    std::vector<std::int16_t> samples =
        BytesToSamples(std::string_view(image).substr(kWaveHeaderSize));
    int peak = 0;
    for (std::int16_t sample : samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    if (peak == 0)
        return;
    const double factor = volume * kNormalPeak / peak;
    for (std::int16_t& sample : samples)
        sample = static_cast<std::int16_t>(std::lround(sample * factor));
    const std::string bytes = SamplesToBytes(samples);
    image.replace(kWaveHeaderSize, bytes.size(), bytes);
}

AnsiString BreakCharsFromSetting(const AnsiString& setting) {
    AnsiString chars;
    for (char c : setting) {
        if (c == kFarsiQuestionMark)
            chars += '?';
        else if (c == kFarsiComma)
            chars += ',';
        else if (static_cast<unsigned char>(c) > kLastRemovedCode)
            chars += c;
    }
    return chars;
}

namespace {

// The word number of a phone label (the "@" number of its word field), or 0
// for a pause or break line.
int WordNumber(std::string_view line) {
    const std::size_t field = line.find(kWordField);
    const std::size_t at = field == std::string_view::npos ? field : line.find('@', field);
    if (at == std::string_view::npos)
        return 0;
    int number = 0;
    for (std::size_t i = at + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        number = number * 10 + (line[i] - '0');
    return number;
}

} // namespace

std::pair<AnsiString, AnsiString> SplitAfterFirstWord(const AnsiString& labels) {
    for (std::size_t start = 0; start < labels.size();) {
        const std::size_t end = std::min(labels.find('\n', start), labels.size());
        if (WordNumber(std::string_view(labels).substr(start, end - start)) >= 2)
            return {labels.substr(0, start), labels.substr(start)};
        start = end + 1;
    }
    return {labels, AnsiString()};
}

void TrimLeadingSilence(std::string& image, int marginMs) {
    TWaveHeader header;
    if (!ReadWaveHeader(image, header) || header.BitsPerSample != 16 || header.Channels == 0)
        return;
    const std::vector<std::int16_t> samples =
        BytesToSamples(std::string_view(image).substr(kWaveHeaderSize));
    std::size_t first = 0;
    while (first < samples.size() && std::abs(static_cast<int>(samples[first])) < kAudibleLevel)
        ++first;
    const std::size_t margin =
        static_cast<std::size_t>(header.SampleRate) * header.Channels * marginMs / kMsPerSecond;
    first = first > margin ? (first - margin) / header.Channels * header.Channels : 0;
    image.erase(kWaveHeaderSize, first * 2);
    PatchWaveSizes(image);
}

THTSPlayer::THTSPlayer(const AnsiString& VoiceFile) {
    if (!OpenVoice(VoiceFile))
        ShowMessage(kNotLoaded);
    this->VoiceFile = VoiceFile;
    BreakChars = BreakCharsFromSetting(ReadIniString(SettingsFile(), "Speech", "HLChars", ""));
    SetPitch(qortts::kNeutralPitch);
    SetSpeed(qortts::kNeutralSpeed);
    SetFrequency(kDefaultFrequency);
    SetVolume(kDefaultVolume);
    Normalize = true;
    Bass.SetUseTempo(false);
    Bass.JoinSound = 0; // the join event marks the very end of the image
    Bass.OnJoin = [this](TBassPlay*) { JoinHandler(); };
    EndTimer.SetInterval(kEndIntervalMs);
    EndTimer.SetEnabled(false);
    EndTimer.OnTimer = [this] { EndTick(); };
    FeedTimer.SetInterval(kFeedIntervalMs);
    FeedTimer.OnTimer = [this] { FeedTick(); };
    FeedTimer.SetEnabled(true);
}

THTSPlayer::~THTSPlayer() {
    DropRest();
    FeedTimer.SetEnabled(false);
    EndTimer.SetEnabled(false);
    Bass.OnJoin = nullptr;
    Bass.FreeSound();
}

// Opens the voice and takes its parameter block and phone table; on failure
// nothing of the current voice changes.
bool THTSPlayer::OpenVoice(const AnsiString& path) {
    const std::string file = ExistingPath(path);
    const std::uint8_t* block = qortts::init(file.c_str(), static_cast<int>(file.size()));
    if (block == nullptr)
        return false;
    std::copy(block, block + Params.size(), Params.begin());
    // The block always carries the player's settings.
    qortts::SetParam(Params.data(), qortts::kFrequencyOffset, Frequency);
    qortts::SetParam(Params.data(), qortts::kSpeedOffset, Speed);
    qortts::SetParam(Params.data(), qortts::kPitchOffset, Pitch);
    LoadLabelPhoneTable(file + ".phones");
    FHasVoice = true;
    return true;
}

void THTSPlayer::Speak(const AnsiString& Labels, const AnsiString& OutFile) {
    Text = Labels;
    Pending = Labels;
    if (!OutFile.empty())
        SaveToFile(OutFile);
}

std::string THTSPlayer::Synthesise(const AnsiString& labels) {
    if (!FHasVoice)
        return {};
    std::int32_t size = 0;
    const std::uint8_t* data = qortts::PlayGetData(Params.data(), 1, labels.c_str(), &size);
    if (data == nullptr || size <= 0)
        return {};
    // A copy: the library's image is overwritten by its next call, possibly
    // while this one still plays.
    std::string image(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    if (Normalize)
        NormalizeWave(image, Volume);
    return image;
}

bool THTSPlayer::PlayImage(const std::string& image) {
    if (image.empty() || !Bass.LoadSound(image, true))
        return false;
    Bass.Play();
    return true;
}

// Takes the pending text out and plays its first word, the rest synthesised
// right after; an utterance that gives no sound ends at once.
void THTSPlayer::PlayPending() {
    DropRest();
    const AnsiString labels = std::move(Pending);
    Pending.clear();
    auto [first, rest] = SplitAfterFirstWord(labels);
    std::string image = Synthesise(first);
    TrimLeadingSilence(image, kLeadMarginMs);
    if (!PlayImage(image)) {
        EndTimer.SetEnabled(true);
        return;
    }
    FRest = std::move(rest);
    if (!FRest.empty())
        FPrepare = EventLoop::Main().CallLater(kRestDelayMs, [this] {
            FPrepare = EventLoop::kNoTimer;
            PrepareRest();
        });
}

void THTSPlayer::PrepareRest() {
    try {
        FRestImage = Synthesise(FRest);
    } catch (...) {
        FRestImage.clear(); // the rest of the utterance is dropped
    }
    FRest.clear();
}

void THTSPlayer::DropRest() {
    EventLoop::Main().StopTimer(FPrepare);
    FPrepare = EventLoop::kNoTimer;
    FRest.clear();
    FRestImage.clear();
}

void THTSPlayer::FeedTick() {
    if (Pending.empty())
        return;
    try {
        PlayPending();
    } catch (...) {
        // The speech code never raises to the user interface; the text is dropped.
        EndTimer.SetEnabled(true);
    }
}

// A new text replaces the rest of the current one; otherwise the rest follows.
void THTSPlayer::JoinHandler() {
    if (!Pending.empty()) {
        FeedTick();
        return;
    }
    const std::string rest = std::move(FRestImage);
    DropRest();
    if (!PlayImage(rest))
        EndTimer.SetEnabled(true);
}

void THTSPlayer::EndTick() {
    EndTimer.SetEnabled(false);
    if (OnFinish)
        OnFinish(this);
}

void THTSPlayer::SaveToFile(const AnsiString& OutFile) {
    if (Pending.empty())
        return;
    const std::string image = Synthesise(Text);
    std::ofstream(OutFile, std::ios::binary | std::ios::trunc)
        .write(image.data(), static_cast<std::streamsize>(image.size()));
    Pending.clear();
    EndTimer.SetEnabled(false);
    if (OnFinish)
        OnFinish(this);
}

void THTSPlayer::Stop() {
    DropRest();
    Bass.Stop();
}

void THTSPlayer::SetSpeed(int Value) {
    if (Value <= 0 || Value >= kMaxSpeed)
        return;
    Speed = Value;
    qortts::SetParam(Params.data(), qortts::kSpeedOffset, Speed);
}

void THTSPlayer::SetPitch(double Value) {
    if (!(Value > -kPitchLimit && Value < kPitchLimit))
        return;
    Pitch = Value;
    qortts::SetParam(Params.data(), qortts::kPitchOffset, Pitch);
}

void THTSPlayer::SetFrequency(int Value) {
    Frequency = Value;
    qortts::SetParam(Params.data(), qortts::kFrequencyOffset, Frequency);
}

void THTSPlayer::SetVolume(double Value) {
    Volume = std::clamp(Value, kMinVolume, kMaxVolume);
}

void THTSPlayer::ChangeVoice(const AnsiString& VoiceFile, int Voice) {
    if (!std::filesystem::is_regular_file(ExistingPath(VoiceFile))) {
        ShowMessage(kNotFound);
        return;
    }
    Stop();
    EndTimer.SetEnabled(false);
    FeedTimer.SetEnabled(false);
    if (OpenVoice(VoiceFile)) {
        this->VoiceFile = VoiceFile;
        Pending.clear();
        std::string prefix = std::to_string(Voice);
        prefix.insert(prefix.begin(), 'V');
        SetPitch(ReadSpeechFloat(prefix + "Pitch", qortts::kNeutralPitch));
        SetSpeed(ReadIniInteger(SettingsFile(), "Speech", prefix + "Speed",
                                Voice == kSecondVoice ? kSecondVoiceSpeed : kOtherVoiceSpeed));
        SetFrequency(
            ReadIniInteger(SettingsFile(), "Speech", prefix + "Frequency", kDefaultFrequency));
        SetVolume(ReadSpeechFloat(prefix + "Volume", kDefaultVolumeSetting) / kVolumeSettingScale);
    } else {
        ShowMessage(kNotLoaded);
    }
    FeedTimer.SetEnabled(true);
}
