#include "ECIPlayer.h"

#include "StringUtils.h"
#include "WaveUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <unistd.h>

AnsiString VoiceAnnotation;

namespace {

constexpr char kLatinMark = '\x01';
constexpr std::string_view kVoiceAnnotation = "`v";
constexpr std::string_view kSpeedAnnotation = "`vs";
constexpr std::string_view kPitchAnnotation = "`vb";
constexpr std::string_view kSpellWithBlank = "`l ";
constexpr std::string_view kSpell = "`l";
// A spelled capital letter is said on a raised pitch baseline.
constexpr std::string_view kCapitalPitch = " `vb80 ";
// The phoneme the engine reports at the end of the text it was given.
constexpr unsigned char kEndOfTextPhoneme = 0xA4;

struct TPunctuationWord {
    char Character;
    std::string_view Words;
};
constexpr TPunctuationWord kPunctuationWords[] = {
    {'-', " dash "},
    {'.', " dot "},
    {':', " kolon "},
    {'!', " exclaime "},
};

struct TKeyName {
    std::string_view Written;
    std::string_view Spoken;
};
constexpr TKeyName kKeyNames[] = {
    {"Pg Up", "Page Up"},   {"pg up", "Page Up"},   {"Pg up", "Page Up"},   {"pg Up", "Page Up"},
    {"PG UP", "Page Up"},   {"Pg Dn", "Page Down"}, {"pg dn", "Page Down"}, {"Pg dn", "Page Down"},
    {"pg Dn", "Page Down"}, {"PG DN", "Page Down"},
};

AnsiString PunctuationWord(char c) {
    for (const TPunctuationWord& word : kPunctuationWords)
        if (word.Character == c)
            return AnsiString(word.Words);
    return AnsiString(1, c);
}

bool IsPunctuationRun(const AnsiString& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c == kLatinMark ||
               std::any_of(std::begin(kPunctuationWords), std::end(kPunctuationWords),
                           [c](const auto& w) { return w.Character == c; });
    });
}

// A lone punctuation character, or a run of them, is said by its name.
AnsiString SayPunctuation(const AnsiString& text) {
    if (text.size() == 1 || IsPunctuationRun(text))
        return PunctuationWord(text[0]);
    return text;
}

AnsiString SayKeyNames(AnsiString text) {
    for (const TKeyName& key : kKeyNames)
        text = ReplaceText(text, key.Written, key.Spoken, kReplaceAll);
    return text;
}

// After the voice annotation, the text is one capital letter "A".."Z".
bool IsSpelledCapital(const AnsiString& text) {
    const AnsiString trimmed = TrimText(text);
    const std::size_t blank = trimmed.find(' ');
    const AnsiString rest =
        TrimText(blank == AnsiString::npos ? std::string_view(trimmed)
                                           : std::string_view(trimmed).substr(blank + 1));
    return rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The speed annotation at the start of at: back-quote, "vs", its digits and a
// blank.
AnsiString SpeedAnnotationAt(std::string_view at) {
    std::size_t end = kSpeedAnnotation.size();
    while (end < at.size() && IsDigit(at[end]))
        ++end;
    return AnsiString(at.substr(0, end)) + " ";
}

// Where added annotations go (0-based): after the first tab; else after a
// pitch annotation; else after the voice annotation; else at the start.
std::size_t AnnotationPoint(const AnsiString& text) {
    constexpr std::size_t kAfterPitchTwoDigits = 6; // "`vb80 "
    constexpr std::size_t kAfterVoice = 4;          // "`v4 "
    constexpr std::size_t kBeforeVoiceOneBlank = 3; // "`v1" before its blank
    if (const std::size_t tab = text.find('\t'); tab != AnsiString::npos)
        return tab + 1;
    if (const std::size_t pitch = text.find(kPitchAnnotation); pitch != AnsiString::npos) {
        const std::size_t at = pitch + kAfterPitchTwoDigits;
        return at < text.size() && text[at] == ' ' ? at + 1 : at;
    }
    if (const std::size_t voice = text.find("`v1"); voice != AnsiString::npos) {
        const std::size_t blank = voice + kBeforeVoiceOneBlank;
        return blank < text.size() && text[blank] == ' ' ? blank : blank + 1;
    }
    for (char digit = '2'; digit <= '9'; ++digit)
        if (const std::size_t voice = text.find(AnsiString(kVoiceAnnotation) + digit);
            voice != AnsiString::npos)
            return voice + kAfterVoice;
    return 0;
}

void InsertAtAnnotationPoint(AnsiString& text, std::string_view annotation) {
    text.insert(std::min(AnnotationPoint(text), text.size()), annotation);
}

AnsiString SpeedAnnotation(int speed) {
    AnsiString annotation = " ";
    annotation += kSpeedAnnotation;
    annotation += std::to_string(speed);
    annotation += ' ';
    return annotation;
}

AnsiString VoiceAnnotationOf(int voice, int speed) {
    AnsiString annotation = AnsiString(kVoiceAnnotation) + std::to_string(voice) + " ";
    if (speed > 0)
        annotation += AnsiString(kSpeedAnnotation) + std::to_string(speed) + " ";
    return annotation;
}

bool ReadFile(const AnsiString& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return true;
}

// The engine writes its files at 11025 Hz; stretched by half, they are the
// 16000 Hz sound of the other voices. False when the file holds no WAV image.
bool ReadStretched(const AnsiString& path, std::string& image) {
    std::string made;
    if (!ReadFile(path, made) || made.size() < kWaveHeaderSize)
        return false;
    StretchWave(made, image);
    return true;
}

// A new empty file in the folder of path, named after it; empty when none
// can be made.
AnsiString TemporaryFileBeside(const AnsiString& path) {
    AnsiString name = path + ".XXXXXX";
    const int file = mkstemp(name.data());
    if (file < 0)
        return {};
    close(file);
    return name;
}

// Adds the samples of image after those of the WAV file at path and brings
// its sizes up to date. A file that holds no sound of image's shape yet
// becomes image.
void AppendWave(const AnsiString& path, const std::string& image) {
    TWaveHeader added;
    ReadWaveHeader(image, added);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    std::string head(kWaveHeaderSize, '\0');
    TWaveHeader header;
    const bool sameShape = file.read(head.data(), static_cast<std::streamsize>(head.size())) &&
                           ReadWaveHeader(head, header) && header.Channels == added.Channels &&
                           header.SampleRate == added.SampleRate &&
                           header.BitsPerSample == added.BitsPerSample;
    if (!sameShape) {
        file.close();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << image;
        return;
    }
    file.seekp(0, std::ios::end);
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(file.tellp()) - kWaveHeaderSize +
                                    (image.size() - kWaveHeaderSize);
    file.write(image.data() + kWaveHeaderSize,
               static_cast<std::streamsize>(image.size() - kWaveHeaderSize));
    header = PcmWaveHeader(header.Channels, static_cast<int>(header.SampleRate),
                           header.BitsPerSample, static_cast<std::uint32_t>(dataBytes));
    const std::string bytes = WaveHeaderBytes(header);
    file.seekp(0);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEciPreparedText PrepareEciText(const AnsiString& Text, bool ToFile, int Speed) {
    TEciPreparedText prepared;
    AnsiString text = SayKeyNames(SayPunctuation(Text));
    const bool capital = IsSpelledCapital(text);
    text = ReplaceText(text, kSpellWithBlank, kSpell, kReplaceAll);
    if (!ToFile) {
        if (const std::size_t speed = text.find(kSpeedAnnotation); speed != AnsiString::npos)
            prepared.CapturedSpeedPrefix = SpeedAnnotationAt(std::string_view(text).substr(speed));
        else
            text += ' ';
    }
    if (Speed >= 0)
        InsertAtAnnotationPoint(text, SpeedAnnotation(Speed));
    if (capital)
        InsertAtAnnotationPoint(text, kCapitalPitch);
    prepared.Text = std::move(text);
    return prepared;
}

TECIPlayer::TECIPlayer() {
    Engine = eciNew();
    eciRegisterCallback(Engine, &TECIPlayer::Callback, this);
    eciSetParam(Engine, eciWantPhonemeIndices, 1);
    eciSetParam(Engine, eciInputType, 1);
    SetSpeed(kNoSpeed);
    SetVoice(kDefaultVoice);
    EndTimer.SetEnabled(false);
    EndTimer.SetInterval(kEndDelayMs);
    EndTimer.OnTimer = [this] { EndTimerTick(); };
}

TECIPlayer::~TECIPlayer() {
    EndTimer.SetEnabled(false);
    eciDelete(Engine);
}

void TECIPlayer::Speak(const AnsiString& Text, const AnsiString& OutFile, bool AppendToFile) {
    TEciPreparedText prepared = PrepareEciText(Text, !OutFile.empty(), FSpeed);
    if (!prepared.CapturedSpeedPrefix.empty())
        FSpeedPrefix = prepared.CapturedSpeedPrefix;
    if (!FSpeedPrefix.empty())
        Synthesize(FSpeedPrefix);
    if (OutFile.empty()) {
        eciSetOutputFilename(Engine, nullptr);
        Synthesize(prepared.Text);
        return;
    }
    // A sentence that follows others is made in a file of its own beside
    // theirs, then added to it.
    const AnsiString made = AppendToFile ? TemporaryFileBeside(OutFile) : OutFile;
    const bool toOutput = !made.empty() && eciSetOutputFilename(Engine, made.c_str());
    // A file that cannot be made gets nothing, but the end is still reported.
    Synthesize(toOutput ? prepared.Text : AnsiString());
    eciSynchronize(Engine);
    // Closes the file, so that it can be read back.
    eciSetOutputFilename(Engine, nullptr);
    std::string image;
    const bool made16000 = toOutput && ReadStretched(made, image);
    if (made != OutFile)
        std::remove(made.c_str());
    if (!made16000)
        return;
    if (made == OutFile)
        std::ofstream(OutFile, std::ios::binary | std::ios::trunc) << image;
    else
        AppendWave(OutFile, image);
}

void TECIPlayer::Synthesize(const AnsiString& Text) {
    // Without an engine the text is not said, but its end is reported, so that
    // the owner moves on.
    if (!Started()) {
        EndTimer.SetEnabled(true);
        return;
    }
    ++FPendingEnds;
    eciAddText(Engine, Text.c_str());
    if (!eciSynthesize(Engine))
        --FPendingEnds;
}

void TECIPlayer::Stop() {
    eciStop(Engine);
    FPendingEnds = 0;
    EndTimer.SetEnabled(false);
}

void TECIPlayer::SetSpeed(int Value) {
    FSpeed = Value;
    VoiceAnnotation = VoiceAnnotationOf(FVoice, Value);
}

void TECIPlayer::SetVoice(std::uint8_t Value) {
    constexpr int kVoices = 9;
    if (Value < 1 || Value > kVoices)
        return;
    FVoice = Value;
    VoiceAnnotation = VoiceAnnotationOf(Value, 0);
}

// The engine calls back on the user-interface thread.
ECICallbackReturn TECIPlayer::Callback(ECIHand, ECIMessage Msg, long lParam, void* pData) {
    auto* player = static_cast<TECIPlayer*>(pData);
    const auto* phoneme = reinterpret_cast<const unsigned char*>(lParam);
    if (player == nullptr || Msg != eciPhonemeIndexReply || phoneme == nullptr ||
        *phoneme != kEndOfTextPhoneme)
        return eciDataProcessed;
    if (--player->FPendingEnds <= 0) {
        player->FPendingEnds = 0;
        player->EndTimer.SetEnabled(true);
    }
    return eciDataProcessed;
}

void TECIPlayer::EndTimerTick() {
    EndTimer.SetEnabled(false);
    if (OnFinish)
        OnFinish(*this);
}
