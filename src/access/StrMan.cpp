#include "StrMan.h"

#include "FarsiLatinTTS.h"
#include "Ini.h"
#include "KeyState.h"
#include "ReadString.h"
#include "ReaderLink.h"
#include "SystemUtils.h"
#include "TTS.h"

#include <QtCore/qnamespace.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>

namespace {

constexpr int kSpeechTypeMixedReader = 0;
constexpr int kSpeechTypeFullEngine = 1;
// Said through the mixed reader when the full engine cannot start.
const char* const kEngineMissing = "Farsi speech engine data not found. Recorded speech is used.";
// The mixed reader's English rate is 60 plus its Latin speed setting.
constexpr int kLatinRateBase = 60;
// Seconds allowed for cutting unknown words; 0 or less means the long wait.
constexpr TIntSetting kAnalyseTimeoutSetting{"QorJaws", "FarsiAnalizeTimeout", 1, 0, 60};
constexpr int kLongAnalyseTimeout = 15;

std::string SettingsFile() {
    return ProgramFolder() + "Zozevar.ini";
}

// SpeechFlag values other than 0, 2, 3 and 4 choose back end 1.
int NormaliseSpeechFlag(int flag) {
    return flag == 0 || flag == 2 || flag == 3 || flag == 4 ? flag : 1;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The recorded voice when the settings name none: the instance folder's own
// copy, then the link to the installed voice that the first start makes.
const char* const kVoiceCandidates[] = {"DataBase/Data.STM", "Data/Data.stm"};

// The English rate chosen with the speed keys, by settings file: a rebuilt
// speech manager keeps it while the file still holds the speed it was chosen
// from.
struct TChosenLatinRate {
    int settingSpeed = 0;
    int rate = 0;
};

std::map<std::string, TChosenLatinRate>& ChosenLatinRates() {
    static std::map<std::string, TChosenLatinRate> rates;
    return rates;
}

bool IsNonNegativeInteger(const AnsiString& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

} // namespace

TTactileSettings LoadTactileSettings() {
    const std::string file = SettingsFile();
    TTactileSettings settings;
    settings.FarsiAnalizeTimeout = ReadIniSetting(file, kAnalyseTimeoutSetting);
    if (settings.FarsiAnalizeTimeout <= 0)
        settings.FarsiAnalizeTimeout = kLongAnalyseTimeout;
    settings.FarsiMute = ReadIniInteger(file, "QorJaws", "FarsiMute", 0) != 0;
    SetFarsiMute(settings.FarsiMute);
    const std::string configured = AnsiToUtf8(ReadIniString(file, "Speech", "Data", ""));
    settings.DataPath = configured;
    for (const char* candidate : kVoiceCandidates)
        if (!FileExists(settings.DataPath))
            settings.DataPath = FindPathIgnoringCase(ProgramFolder(), candidate);
    if (!FileExists(settings.DataPath))
        throw TTactileError("Data.STM Not Find!!!", configured.empty()
                                                        ? ProgramFolder() + kVoiceCandidates[1]
                                                        : configured);
    return settings;
}

TCharMap ReadCharMap(const std::string& iniFile, const std::string& section) {
    TCharMap map;
    for (int code = 0; code < 256; ++code) {
        const char from = static_cast<char>(code);
        int to = 0;
        if (IsNonNegativeInteger(ReadIniString(iniFile, section, std::to_string(code), ""), to))
            map.emplace_back(from, static_cast<char>(to));
        const AnsiString named = ReadIniString(iniFile, section, AnsiString(1, from), "");
        if (!named.empty())
            map.emplace_back(from, named.front());
    }
    return map;
}

void ApplyCharMap(const TCharMap& map, AnsiString& text) {
    for (const auto& [from, to] : map)
        std::replace(text.begin(), text.end(), from, to);
}

TStrMan::TStrMan(EventLoop& loop) : TStrMan(TFarsiLatinTTS::NewEciInstance(), loop) {}

TStrMan::TStrMan(ECIHand eciHandle, EventLoop& loop) : SpeedKeyTimer(loop) {
    ReadSettings();
    SpeedKeyTimer.SetInterval(kSpeedKeyIntervalMs);
    SpeedKeyTimer.OnTimer = [this] { SpeedKeyTimerTimer(); };
    SpeedKeyTimer.SetEnabled(true);
    ReaderLink().ReadReaderWindow();
    FReader = std::make_unique<TFarsiLatinTTS>(
        eciHandle,
        [this](TFarsiLatinTTS*, bool finished, const AnsiString&) {
            FReader->RunDone();
            if (OnSpeechEnd)
                OnSpeechEnd(this, finished);
        },
        [this](TFarsiLatinTTS*, int, const AnsiString&, const std::vector<AnsiString>&) {
            if (TextControl)
                TextControl(SpokenText);
            if (OnSpeechProgress)
                OnSpeechProgress(this, SpokenText, SpokenPos);
        },
        loop);
    const std::string file = SettingsFile();
    FReader->SetFarsiSpeed(ReadIniSetting(file, kFarSpeechSpeedSetting));
    latinSetting_ = ReadIniSetting(file, kEngSpeechSpeedSetting);
    latinRate_ = kLatinRateBase + latinSetting_;
    const auto chosen = ChosenLatinRates().find(file);
    if (chosen != ChosenLatinRates().end() && chosen->second.settingSpeed == latinSetting_)
        latinRate_ = chosen->second.rate;
    FReader->SetLatinSpeed(latinRate_ - kLatinRateBase);
    if (speechType_ == kSpeechTypeFullEngine)
        CreateEngine(loop);
}

// The full engine, with the speed keys left to this manager and the back end
// of SpeechFlag. Without its data the mixed reader speaks instead, and says
// so once per process.
void TStrMan::CreateEngine(EventLoop& loop) {
    try {
        FTts = std::make_unique<TTTS>(DefaultTTSPaths(), loop);
    } catch (const std::exception& error) {
        speechType_ = kSpeechTypeMixedReader;
        static bool said = false;
        if (!said) {
            said = true;
            std::fprintf(stderr,
                         "sevra: the Farsi speech engine cannot start (%s); recorded "
                         "speech is used\n",
                         error.what());
            Speak(kEngineMissing, false);
        }
        return;
    }
    FTts->FSpeedKeys = false;
    FTts->SetBackEnd(static_cast<std::uint8_t>(speechFlag_));
}

// A rebuilt speech manager (Ctrl+F9) must not leave the old one's run sounding.
TStrMan::~TStrMan() {
    FReader->Stop();
}

// The maps of the NT family's sections, the speech path and the back end.
void TStrMan::ReadSettings() {
    const std::string file = SettingsFile();
    if (OsKind() == 2) {
        speechMap_ = ReadCharMap(file, "XPSpeech");
        displayMap_ = ReadCharMap(file, "XPOutPut");
    }
    speechType_ = ReadIniInteger(file, "Speech", "SpeechType", kSpeechTypeMixedReader);
    speechFlag_ = NormaliseSpeechFlag(ReadIniInteger(file, "Speech", "SpeechFlag", 0));
}

void TStrMan::Speak(const AnsiString& text, bool flush) {
    AnsiString prepared = text;
    ApplyCharMap(speechMap_, prepared);
    std::replace(prepared.begin(), prepared.end(), '\r', '\t');
    if (!prepared.empty() && prepared.back() == '\t')
        prepared.pop_back();
    prepared.insert(prepared.begin(), '\t');
    SpokenText += prepared;
    if (speechType_ == kSpeechTypeMixedReader)
        FReader->Speak(prepared, flush);
    if (speechType_ == kSpeechTypeFullEngine) {
        if (flush)
            FTts->Stop();
        FTts->Speak(prepared, flush);
    }
}

void TStrMan::Stop() {
    if (speechType_ == kSpeechTypeFullEngine)
        FTts->Stop();
    if (speechType_ != kSpeechTypeMixedReader)
        return;
    FReader->Stop();
    SpokenText.clear();
    SpokenPos = 0;
}

void TStrMan::SendToDisplay(const AnsiString& text, int caretPos) {
    DisplayText = text;
    ApplyCharMap(displayMap_, DisplayText);
    DisplayCaret = caretPos - 1;
    ReaderLink().SendDisplayText(DisplayText, DisplayCaret);
}

bool TStrMan::ChangeLatinRate(int step, const AnsiString& confirmation) {
    const int rate = latinRate_ + step;
    if ((step > 0 && latinRate_ >= kMaxLatinRate) || (step < 0 && latinRate_ <= kMinLatinRate))
        return false;
    latinRate_ = rate;
    ChosenLatinRates()[SettingsFile()] = {latinSetting_, latinRate_};
    FReader->SetLatinSpeed(latinRate_ - kLatinRateBase);
    Speak(confirmation, true);
    return true;
}

bool TStrMan::ChangeEngineSpeed(bool faster) {
    const float factor = FTts->DiphoneSpeed();
    const float changed = faster ? factor - kDiphoneSpeedStep : factor + kDiphoneSpeedStep;
    if (faster ? changed <= kMinDiphoneSpeed : factor >= kMaxDiphoneSpeed)
        return false;
    FTts->SetDiphoneSpeed(changed);
    faster ? FTts->SpeedUp() : FTts->SpeedDown();
    Speak(Utf8ToAnsi(faster ? "بالا" : "پايين"), true);
    return true;
}

// Polled every 50 ms; an action repeats on every tick while its keys stay down.
// The PageDown row of a pair is tried only when the PageUp row does not act.
void TStrMan::SpeedKeyTimerTimer() {
    SpeedKeyTimer.SetEnabled(false);
    const bool ctrlAlt = KeyState::IsDown(Qt::Key_Control) && KeyState::IsDown(Qt::Key_Alt);
    const bool shift = KeyState::IsDown(Qt::Key_Shift);
    // With Shift the keys change the full engine's speed; without Shift the
    // English rate.
    if (ctrlAlt && shift && FTts) {
        const bool faster = KeyState::IsDown(Qt::Key_PageUp) && ChangeEngineSpeed(true);
        if (!faster && KeyState::IsDown(Qt::Key_PageDown))
            ChangeEngineSpeed(false);
    }
    if (ctrlAlt && !shift) {
        const bool faster =
            KeyState::IsDown(Qt::Key_PageUp) && ChangeLatinRate(kLatinRateStep, "Faster");
        if (!faster && KeyState::IsDown(Qt::Key_PageDown))
            ChangeLatinRate(-kLatinRateStep, "Slower");
    }
    SpeedKeyTimer.SetEnabled(true);
}
