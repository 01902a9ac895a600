#include "HTSPlayer.h"

#include "HTSGenLab.h"
#include "Ini.h"
#include "SystemUtils.h"
#include "WaveUtils.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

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

double NormalizeWave(std::string& image, double volume, double maxFactor) {
    if (image.size() <= kWaveHeaderSize)
        return maxFactor;
    std::vector<std::int16_t> samples =
        BytesToSamples(std::string_view(image).substr(kWaveHeaderSize));
    int peak = 0;
    for (std::int16_t sample : samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    if (peak == 0)
        return maxFactor;
    const double factor = std::min(volume * kNormalPeak / peak, maxFactor);
    for (std::int16_t& sample : samples)
        sample = static_cast<std::int16_t>(std::lround(sample * factor));
    const std::string bytes = SamplesToBytes(samples);
    image.replace(kWaveHeaderSize, bytes.size(), bytes);
    return factor;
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

// The decimal number at from (0 when there is none).
int ReadNumber(std::string_view line, std::size_t from) {
    int number = 0;
    for (std::size_t i = from; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        number = number * 10 + (line[i] - '0');
    return number;
}

// The word number of a phone label (the "@" number of its word field), or 0
// for a pause or break line.
int WordNumber(std::string_view line) {
    const std::size_t field = line.find(kWordField);
    const std::size_t at = field == std::string_view::npos ? field : line.find('@', field);
    if (at == std::string_view::npos)
        return 0;
    return ReadNumber(line, at + 1);
}

// True for the label of a phone that ends its syllable: its position in the
// syllable counted from the end (the number after the first "@" and "_") is 1.
bool ClosesSyllable(std::string_view line) {
    const std::size_t at = line.find('@');
    const std::size_t mark = at == std::string_view::npos ? at : line.find('_', at);
    return mark != std::string_view::npos && ReadNumber(line, mark + 1) == 1;
}

} // namespace

std::vector<AnsiString> SplitIntoChunks(const AnsiString& labels) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < labels.size();) {
        const std::size_t end = std::min(labels.find('\n', start), labels.size() - 1) + 1;
        lines.push_back(std::string_view(labels).substr(start, end - start));
        start = end;
    }
    const auto firstWord = std::find_if(lines.begin(), lines.end(),
                                        [](std::string_view line) { return WordNumber(line) > 0; });
    if (firstWord == lines.end())
        return labels.empty() ? std::vector<AnsiString>{} : std::vector<AnsiString>{labels};
    std::vector<AnsiString> chunks;
    AnsiString chunk;
    int phones = 0;     // in chunk
    int phonesMade = 0; // in the chunks before it
    int lastWord = -1;  // the word of the line before, 0 for a pause or break
    bool firstSyllableCut = false;
    const auto cut = [&] {
        chunks.push_back(std::move(chunk));
        chunk.clear();
        phonesMade += phones;
        phones = 0;
    };
    for (auto line = firstWord; line != lines.end(); ++line) {
        const int word = WordNumber(*line);
        const bool wordStarts = word > 0 && word != lastWord && lastWord >= 0;
        if (wordStarts && firstSyllableCut && phones >= phonesMade)
            cut();
        lastWord = word;
        chunk += *line;
        phones += word > 0;
        if (!firstSyllableCut && word > 0 && ClosesSyllable(*line)) {
            cut();
            firstSyllableCut = true;
        }
    }
    if (!chunk.empty())
        cut();
    return chunks;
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

// One piece of an utterance for the player's thread to make.
struct TChunkJob {
    std::uint64_t Utterance = 0;
    AnsiString Labels;
    std::array<std::uint8_t, qortts::kParamBlockSize> Params{};
    bool Normalize = true;
    double Volume = THTSPlayer::kDefaultVolume;
    double MaxFactor = 1; // the first piece's scale: the utterance keeps its loudness
    bool Report = true;   // false: only loads the voice for this thread
};

// Makes the pieces of utterances, in order, on a thread of its own, and posts
// each image to the loop. Pieces of a dropped utterance are not made.
class THTSPlayer::TWorker {
public:
    TWorker(EventLoop& loop, std::weak_ptr<THTSPlayer*> player)
        : FLoop(loop), FPlayer(std::move(player)), FThread([this] { Run(); }) {}
    ~TWorker() {
        {
            const std::lock_guard lock(FMutex);
            FQuit = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;

    void Add(TChunkJob job) {
        {
            const std::lock_guard lock(FMutex);
            FJobs.push_back(std::move(job));
        }
        FWake.notify_all();
    }
    void Drop() {
        const std::lock_guard lock(FMutex);
        FJobs.clear();
    }
    void WaitUntilIdle() {
        std::unique_lock lock(FMutex);
        FIdle.wait(lock, [this] { return FJobs.empty() && !FBusy; });
    }

private:
    void Run() {
        std::unique_lock lock(FMutex);
        for (;;) {
            FWake.wait(lock, [this] { return FQuit || !FJobs.empty(); });
            if (FQuit)
                return;
            TChunkJob job = std::move(FJobs.front());
            FJobs.pop_front();
            FBusy = true;
            lock.unlock();
            std::string image = Make(job);
            if (job.Report)
                FLoop.Post([player = FPlayer, utterance = job.Utterance,
                            image = std::move(image)]() mutable {
                    if (const auto alive = player.lock())
                        (*alive)->ChunkReady(utterance, std::move(image));
                });
            lock.lock();
            FBusy = false;
            FIdle.notify_all();
        }
    }

    static std::string Make(const TChunkJob& job) {
        try {
            std::string image = qortts::SynthesiseImage(job.Params.data(), job.Labels.c_str());
            if (job.Normalize)
                NormalizeWave(image, job.Volume, job.MaxFactor);
            return image;
        } catch (...) {
            return {}; // this piece is left out
        }
    }

    EventLoop& FLoop;
    std::weak_ptr<THTSPlayer*> FPlayer;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<TChunkJob> FJobs;
    bool FBusy = false;
    bool FQuit = false;
    std::thread FThread; // last: starts once everything above is made
};

THTSPlayer::THTSPlayer(const AnsiString& VoiceFile)
    : FLoop(EventLoop::Main()), FSelf(std::make_shared<THTSPlayer*>(this)),
      FWorker(std::make_unique<TWorker>(FLoop, FSelf)) {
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
    FWorker.reset(); // no piece is made or reported from here on
    FSelf.reset();
    DropUtterance();
    FLoop.StopTimer(FStartSoon);
    FeedTimer.SetEnabled(false);
    EndTimer.SetEnabled(false);
    Bass.OnJoin = nullptr;
    Bass.FreeSound();
}

// Opens the voice and takes its parameter block and phone table; on failure
// nothing of the current voice changes. The player's thread loads the voice
// for itself at once, before it is needed.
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
    TChunkJob load;
    load.Params = Params;
    load.Report = false;
    FWorker->Add(std::move(load));
    return true;
}

void THTSPlayer::WaitForSynthesis() {
    FWorker->WaitUntilIdle();
}

void THTSPlayer::Speak(const AnsiString& Labels, const AnsiString& OutFile) {
    Text = Labels;
    Pending = Labels;
    if (!OutFile.empty()) {
        SaveToFile(OutFile);
        return;
    }
    if (StartsAtOnce() && FStartSoon == EventLoop::kNoTimer)
        FStartSoon = FLoop.CallLater(0, [this] {
            FStartSoon = EventLoop::kNoTimer;
            FeedTick(); // texts given in the same turn come here once: the last starts
        });
}

// Quiet (no utterance sounding or waiting for a piece), or the current
// utterance started less than a feed period ago.
bool THTSPlayer::StartsAtOnce() const {
    const bool quiet = !Bass.IsPlaying() && !FWaitingAtJoin && FReady.empty();
    return quiet || FLoop.NowMs() - FStartedAt < kFeedIntervalMs;
}

std::string THTSPlayer::Synthesise(const AnsiString& labels, double* factor) {
    if (!FHasVoice)
        return {};
    std::int32_t size = 0;
    const std::uint8_t* data = qortts::PlayGetData(Params.data(), 1, labels.c_str(), &size);
    if (data == nullptr || size <= 0)
        return {};
    // A copy: the library's image is overwritten by its next call, possibly
    // while this one still plays.
    std::string image(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    const double used = Normalize ? NormalizeWave(image, Volume) : 1;
    if (factor != nullptr)
        *factor = used;
    return image;
}

bool THTSPlayer::PlayImage(const std::string& image) {
    if (image.empty() || !Bass.LoadSound(image, true))
        return false;
    Bass.Play();
    return true;
}

// Takes the pending text out in place of what sounds: its first piece is made
// and played at once, the others are handed to the player's thread.
void THTSPlayer::PlayPending() {
    DropUtterance();
    Bass.Stop();
    FStartedAt = FLoop.NowMs();
    const AnsiString labels = std::move(Pending);
    Pending.clear();
    const std::vector<AnsiString> chunks =
        FHasVoice ? SplitIntoChunks(labels) : std::vector<AnsiString>{};
    if (chunks.empty()) {
        EndTimer.SetEnabled(true);
        return;
    }
    double factor = 1;
    std::string first = Synthesise(chunks.front(), &factor);
    TrimLeadingSilence(first, kLeadMarginMs);
    for (std::size_t k = 1; k < chunks.size(); ++k)
        FWorker->Add({FUtterance, chunks[k], Params, Normalize, Volume, factor, true});
    FOutstanding = chunks.size() - 1;
    FReady.push_back(std::move(first));
    PlayNextChunk();
}

// Plays the next piece made; waits for one still being made; or ends.
void THTSPlayer::PlayNextChunk() {
    FWaitingAtJoin = false;
    while (!FReady.empty()) {
        const std::string image = std::move(FReady.front());
        FReady.pop_front();
        if (PlayImage(image))
            return;
    }
    FWaitingAtJoin = FOutstanding > 0;
    if (!FWaitingAtJoin)
        EndTimer.SetEnabled(true);
}

void THTSPlayer::ChunkReady(std::uint64_t utterance, std::string image) {
    if (utterance != FUtterance || FOutstanding == 0)
        return; // a piece of an utterance dropped since
    --FOutstanding;
    FReady.push_back(std::move(image));
    if (FWaitingAtJoin)
        PlayNextChunk();
}

void THTSPlayer::DropUtterance() {
    ++FUtterance;
    if (FWorker)
        FWorker->Drop();
    FReady.clear();
    FOutstanding = 0;
    FWaitingAtJoin = false;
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

// A new text replaces the rest of the current one; otherwise the next piece follows.
void THTSPlayer::JoinHandler() {
    if (!Pending.empty()) {
        FeedTick();
        return;
    }
    PlayNextChunk();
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
    FLoop.StopTimer(FStartSoon);
    FStartSoon = EventLoop::kNoTimer;
    DropUtterance();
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
