#include "TTS.h"

#include "Contour.h"
#include "ECIPlayer.h"
#include "HTSGenLab.h"
#include "HTSPlayer.h"
#include "Ini.h"
#include "KeyState.h"
#include "MBRPlayer.h"
#include "SpeechStream.h"
#include "SystemUtils.h"
#include "TextBits.h"
#include "TextPrep.h"
#include "WordAnalysis.h"

#include <QtCore/qnamespace.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

using namespace textprep;

namespace {

constexpr std::uint8_t kSyllables = 0, kWords = 1, kDiphone = 2, kPhonetic = 3, kParametric = 4;
constexpr int kMaxBackEnd = 4;
// Pieces of Farsi letters without a blank are cut after this many characters.
constexpr int kPieceLimit = 100;
constexpr float kTempoStep = 0.5F;
constexpr int kLatinKeyStep = 1;
constexpr int kDefaultLatinSpeed = 70;
constexpr int kDefaultLatinVoice = 4;
// Diphone voice settings (section of LoadVoiceSettings) and their steps.
constexpr double kDefaultDiphoneVolume = 3.0;
constexpr double kDiphoneSpeedStep = 0.02;
constexpr double kDiphoneKeyStep = 0.1;
// Parametric voice settings (section "Speech"); its volume is kept x 10.
constexpr double kDefaultParametricVolume = 7.0;
constexpr double kParametricVolumeScale = 10.0;
constexpr int kParametricSpeedStep = 5;
// The two parametric voices: file, settings number, spoken name.
constexpr const char* kFirstParametricFile = "Tags.dat";
constexpr const char* kSecondParametricFile = "Tags1.dat";
constexpr int kFirstParametricVoice = 3;
constexpr int kSecondParametricVoice = 4;
// The syllables of one word that the phrase contour looks at, at most.
constexpr std::size_t kMaxWordSyllables = 61;

// Unit-list markers: three times the kind's byte, then a digit or a tag text.
const AnsiString kPauseMark(3, '\x01');
const AnsiString kPhraseMark(3, '\x02');
const AnsiString kTagMark(3, '\x03');
// The phonetic voice's input: a back-quote and "[.1" open one word's phonemes.
const AnsiString kPhoneticOpen = "`[.1";
const AnsiString kSyllableStress = ".0";
// What a Latin sentence starts with: the first English voice.
const AnsiString kLatinVoice = " `v1 ";
const char* const kVoiceMissing = "This voice is not available. Eloquence speaks instead.";
const AnsiString kCrLf = "\r\n";
// The end of every diphone text: the end tag between two silent glottal
// stops, so that the tag is heard only once the last phoneme has sounded.
const AnsiString kDiphoneEnd = kCrLf + "? 0" + kCrLf + ";TAG 170" + kCrLf + "? 0" + kCrLf;
// A pause line of the diphone text: "_ <ms> 500 500".
const AnsiString kPauseLineTail = " 500 500";
// What a sentence of only a comma says with the parametric voices.
const AnsiString kSpokenComma = " kAmA ";
constexpr char kEscapedComma = '\x15';
constexpr char kEscapedQuestion = '\x16';

std::string SettingsFile() {
    return ProgramFolder() + "Zozevar.ini";
}

bool Switch(const std::string& section, const char* key) {
    return ReadIniInteger(SettingsFile(), section, key, 0) != 0;
}

bool IsDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// "symbol=name" lines of Symbols.dat, in file order (sorted by the builder).
bool LoadSymbols(const std::string& file, std::vector<std::pair<AnsiString, AnsiString>>& symbols) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t equals = line.find('=', 1);
        if (equals != std::string::npos)
            symbols.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    std::sort(symbols.begin(), symbols.end());
    return true;
}

bool IsMarker(const AnsiString& unit) {
    return unit.starts_with(kPauseMark) || unit.starts_with(kPhraseMark) ||
           unit.starts_with(kTagMark);
}

// Texts spoken as a whole by name or by the Latin voice when characters are
// spoken with the voice: ASCII without letters.
bool IsAsciiWithoutLetters(const AnsiString& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 32 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126);
    });
}

bool IsVoiceKeyDown(int digitKey, int shiftedKey) {
    // With Shift held, a US keyboard reports the digit row's symbols.
    return KeyState::IsDown(digitKey) || KeyState::IsDown(shiftedKey);
}

bool SameFileName(const AnsiString& a, const AnsiString& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Trims bytes up to the blank at both ends, but keeps an escaped break
// character whole: its second byte is a control code.
AnsiString TrimKeepingEscapes(std::string_view text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]) &&
           !(end - begin >= 2 && IsEscapePair(text.substr(end - 2, 2))))
        --end;
    return AnsiString(text.substr(begin, end - begin));
}

} // namespace

// Loaded once per process for each data folder.
struct TTTSSharedData {
    TLexicons Lexicons;
    std::vector<std::pair<AnsiString, AnsiString>> Symbols;
};

namespace {

std::shared_ptr<TTTSSharedData> SharedData(const std::string& dataPath) {
    static std::map<std::string, std::shared_ptr<TTTSSharedData>> loaded;
    const std::string userDictionary = ProgramFolder() + "User.DIC";
    const std::string key = dataPath + '\n' + userDictionary;
    if (const auto found = loaded.find(key); found != loaded.end())
        return found->second;
    auto data = std::make_shared<TTTSSharedData>();
    if (!LoadSymbols(dataPath + "Symbols.dat", data->Symbols))
        throw TTTSError("cannot open " + dataPath + "Symbols.dat");
    data->Lexicons.UserDictionaryPath = userDictionary;
    std::string error;
    if (!data->Lexicons.LoadLexicons(dataPath, error))
        throw TTTSError(error);
    loaded.emplace(key, data);
    return data;
}

} // namespace

TTTSPaths DefaultTTSPaths() {
    const std::string file = SettingsFile();
    TTTSPaths paths;
    paths.DataPath = IncludeBackslash(
        AnsiToUtf8(ReadIniString(file, "Speech", "NewData", ProgramFolder() + "Data/")));
    if (!IsDirectory(paths.DataPath))
        paths.DataPath = ProgramFolder() + "Data/";
    paths.StreamFile =
        AnsiToUtf8(ReadIniString(file, "Speech", "Data", ProgramFolder() + "Data/Data.stm"));
    return paths;
}

TTTS::TTTS(const TTTSPaths& paths, EventLoop& loop)
    : FLoop(loop), FDataPath(IncludeBackslash(paths.DataPath)), FData(SharedData(FDataPath)),
      FPlayer(), FKeyTimer(loop) {
    FDiphone = std::make_unique<TMBRPlayer>(loop);
    FDiphone->OnFinish = [this](TMBRPlayer*) { NextSentence(); };
    FHts = std::make_unique<THTSPlayer>(FDataPath + "Tags.Dat");
    FHts->OnFinish = [this](THTSPlayer*) { NextSentence(); };
    ReadSettings("Setting");
    FSavedAnalyseKasre = FSettings.Analyse_Kasre;
    FMaxWords = ReadIniInteger(SettingsFile(), "Speech", "maxWordsOfASen", FMaxWords);
    FStream = std::make_unique<TSpeechStream>(paths.StreamFile);
    if (!FStream->IsOpen())
        throw TTTSError(FStream->Error());
    FPlayer.JoinSound = kJoinBytes;
    FPlayer.OnJoin = [this](TBassPlay*) { NextUnit(); };
    NewEciPlayer();
    LoadVoiceSettings("Default");
    SetLatinRate(FEci->Speed());
    FDiphoneSpeed = static_cast<float>(FDiphone->Speed);
    FKeyTimer.SetInterval(kKeyIntervalMs);
    FKeyTimer.OnTimer = [this] { KeyTimerTimer(); };
    FKeyTimer.SetEnabled(true);
}

TTTS::~TTTS() {
    FKeyTimer.SetEnabled(false);
    FLoop.StopTimer(FNotice);
    CancelWaits();
    FPlayer.OnJoin = nullptr;
    FPlayer.FreeSound();
}

const TLexicons& TTTS::Lexicons() const {
    return FData->Lexicons;
}

AnsiString TTTS::SymbolName(const AnsiString& symbol) const {
    const auto& symbols = FData->Symbols;
    const auto found =
        std::lower_bound(symbols.begin(), symbols.end(), symbol,
                         [](const std::pair<AnsiString, AnsiString>& entry,
                            const AnsiString& wanted) { return entry.first < wanted; });
    return found != symbols.end() && found->first == symbol ? found->second : AnsiString();
}

// The analysis switches of section, and the voice choice of section "Speech".
void TTTS::ReadSettings(const std::string& section) {
    const std::string file = SettingsFile();
    FSettings.Erab_NotSylab = ReadIniString(file, section, "Erab_NotSylab", "");
    FSettings.Erab_NotFound = ReadIniString(file, section, "Erab_NotFound", "");
    FSettings.Read_Symbol = Switch(section, "Read_Symbol");
    FSettings.AddKasreVowel = Switch(section, "AddKasreVowel");
    FSettings.Tabdil_Hamze = Switch(section, "Tabdil_Hamze");
    FSettings.Analyse_Kasre = Switch(section, "Analyse_Kasre");
    FSettings.Tabdil_Abbreviation = Switch(section, "Tabdil_Abbreviation");
    FSettings.Tabdil_Ebarat = Switch(section, "Tabdil_Ebarat");
    FSettings.Tabdil_Va_O = Switch(section, "Tabdil_Va_O");
    FSettings.Delay1 = std::max(0, ReadIniInteger(file, section, "Delay1", 0));
    FSettings.Delay2 = std::max(0, ReadIniInteger(file, section, "Delay2", 0));
    FSettings.Delay3 = std::max(0, ReadIniInteger(file, section, "Delay3", 0));
    // The book-reading mode speaks nothing at all; it is read as off.
    FSettings.Read_Book = false;
    FBackEnd = AvailableBackEnd(static_cast<std::uint8_t>(
        std::clamp(ReadIniInteger(file, "Speech", "SpeechFlag", kDiphone), 0, kMaxBackEnd)));
    FSpeakCharWithVoice = ReadIniInteger(file, "Speech", "SpeakCharWithVoice", 0) == 1;
    FData->Lexicons.Settings = {FSettings.Tabdil_Hamze, FSettings.Tabdil_Abbreviation,
                                FSettings.Tabdil_Ebarat};
}

void TTTS::ReloadSettings(const std::string& Section) {
    ReadSettings(Section);
    LoadVoiceSettings(Section);
}

// The diphone voice's keys are read from Section ("Default" is "Speech"),
// the others from "Speech".
void TTTS::LoadVoiceSettings(const std::string& Section) {
    const std::string file = SettingsFile();
    const std::string diphone = Section == "Default" ? std::string("Speech") : Section;
    FDiphone->SetVolume(ReadIniFloat(file, diphone, "V1Volume", kDefaultDiphoneVolume));
    FDiphone->SetSpeed(ReadIniFloat(file, diphone, "V1Speed", 1.0));
    FDiphone->SetFrequency(ReadIniFloat(file, diphone, "V1Frequency", 1.0));
    FHts->SetPitch(ReadIniFloat(file, "Speech", "V3Pitch", qortts::kNeutralPitch));
    FHts->SetSpeed(ReadIniInteger(file, "Speech", "V3Speed", qortts::kNeutralSpeed));
    FHts->SetFrequency(
        ReadIniInteger(file, "Speech", "V3Frequency", THTSPlayer::kDefaultFrequency));
    FHts->SetVolume(ReadIniFloat(file, "Speech", "V3Volume", kDefaultParametricVolume) /
                    kParametricVolumeScale);
    FEci->SetSpeed(ReadIniInteger(file, "Speech", "V2Speed", kDefaultLatinSpeed));
    FEci->SetVoice(
        static_cast<std::uint8_t>(ReadIniInteger(file, "Speech", "V2Voice", kDefaultLatinVoice)));
}

void TTTS::NewEciPlayer() {
    FEci = std::make_unique<TECIPlayer>();
    FEci->OnFinish = [this](TECIPlayer&) { NextSentence(); };
}

void TTTS::SetBackEnd(std::uint8_t Kind) {
    if (Kind == kSyllables) {
        FSavedAnalyseKasre = FSettings.Analyse_Kasre;
        FSettings.Analyse_Kasre = false;
    } else {
        FSettings.Analyse_Kasre = true;
    }
    const std::uint8_t available = AvailableBackEnd(Kind);
    static std::set<std::uint8_t> reported;
    if (available != Kind && reported.insert(Kind).second) {
        std::fprintf(stderr,
                     "sevra: the %s voice cannot be loaded; the phonetic voice speaks instead\n",
                     Kind == kDiphone ? "diphone" : "parametric");
        // Said after whatever the caller says about the choice, which may
        // flush the queue and cancel the waits.
        FLoop.StopTimer(FNotice);
        FNotice = FLoop.CallLater(0, [this] {
            FNotice = EventLoop::kNoTimer;
            Speak(kVoiceMissing, false);
        });
    }
    FBackEnd = available;
}

void TTTS::SetLatinRate(int Rate) {
    FLatinRate = Rate;
    FEci->SetSpeed(Rate);
}

void TTTS::SetDiphoneSpeed(float Factor) {
    FDiphoneSpeed = Factor;
    FDiphone->SetSpeed(Factor);
}

// The diphone speed is a time ratio and the parametric one a frame length:
// both go down to speak faster.
void TTTS::SpeedUp() {
    SetLatinRate(FLatinRate + TTTS::kLatinSpeedStep);
    FDiphone->SetSpeed(FDiphone->Speed - kDiphoneSpeedStep);
    FHts->SetSpeed(FHts->Speed - kParametricSpeedStep);
}

void TTTS::SpeedDown() {
    SetLatinRate(FLatinRate - TTTS::kLatinSpeedStep);
    FDiphone->SetSpeed(FDiphone->Speed + kDiphoneSpeedStep);
    FHts->SetSpeed(FHts->Speed + kParametricSpeedStep);
}

// Back ends whose voice is here; the others fall back to 3.
std::uint8_t TTTS::AvailableBackEnd(std::uint8_t kind) const {
    if (kind > kMaxBackEnd || (kind == kDiphone && !FDiphone->Available()) ||
        (kind == kParametric && !FHts->HasVoice()))
        return kPhonetic;
    return kind;
}

// ----- Speaking -----

void TTTS::Speak(const AnsiString& Text, bool Flush, const AnsiString& OutFile) {
    try {
        FText = NormaliseSpeechText(Text);
        AnsiString queued =
            FBackEnd == kParametric ? EscapeBreakChars(FText, FHts->BreakChars) : FText;
        if (FSpeakCharWithVoice && (FText.size() == 1 || IsAsciiWithoutLetters(FText)) &&
            SpeakSingleChar())
            return;
        if (Trim(queued).empty())
            return;
        // One character alone is a letter typed or read by itself, not the
        // abbreviation that letter stands for in running text.
        if (queued.size() > 1)
            FData->Lexicons.ReplaceAbbreviationsAndPhrases(queued);
        if (Flush) {
            FTexts.clear();
            Stop();
        }
        FSpeaking = true;
        FActive = true;
        FStartTime = FLoop.NowMs();
        // The texts queued for one file follow each other in it; a new file,
        // or one given again once the engine fell idle, starts anew.
        FOutFileBegun = FOutFileBegun && FBusy && OutFile == FOutFile;
        FOutFile = OutFile;
        FTexts.push_back(queued);
        FSingleChar = queued.size() < 2;
        if (!FBusy)
            ProcessNextText();
    } catch (...) {
        // Speech never breaks the caller: the engine keeps its state.
    }
}

// A character said by name: by the Latin voice, else from its recording. The
// recordings hold most letters under the letter itself rather than under the
// names "pe pe", "che che" and "te te". False when no recording says it; the
// engine then reads it like any text.
bool TTTS::SpeakSingleChar() {
    if (FText.size() != 1 || IsLatinChar(static_cast<unsigned char>(FText[0]))) {
        FEci->Speak(FText);
        return true;
    }
    FPlayer.Stop();
    std::string sound = FStream->GetSound(SpokenName(FText));
    if (sound.empty())
        sound = FStream->GetSound(FText);
    if (sound.empty() || !FPlayer.LoadSound(sound, true))
        return false;
    FPlayer.Play();
    return true;
}

void TTTS::ProcessNextText() {
    while (!FTexts.empty()) {
        FActive = true;
        AnsiString text = FTexts.front();
        FTexts.pop_front();
        if (FBackEnd == kWords)
            text = SpaceDigits(text);
        FStopped = false;
        FSentences.clear();
        FAhead.reset();
        FTextIsLatin = HasNoFarsi(text, FData->Lexicons);
        if (FTextIsLatin)
            FSentences.push_back(LatinMark + text);
        else
            CutSentences(RemoveControlChars(text));
        if (FSentences.empty())
            continue; // nothing to say in this text
        AnalyseHead();
        if (!FBusy)
            SpeakSentence();
        return;
    }
    FBusy = false;
    FWords.clear();
    FSentences.clear();
    FRecords.clear();
    Finish(true);
}

void TTTS::CutSentences(const AnsiString& text) {
    const int limit = FBackEnd == kParametric ? FMaxWords : kPieceLimit;
    std::string_view rest = text;
    while (!rest.empty() && !FStopped) {
        std::size_t end = SentenceEnd(rest);
        if (end == 0)
            end = rest.size();
        for (AnsiString& piece : CutPieces(rest.substr(0, end), limit, FBackEnd == kWords)) {
            const bool latin = piece.find(LatinMark) != AnsiString::npos;
            if (latin && !FSentences.empty() &&
                FSentences.back().find(LatinMark) != AnsiString::npos) {
                piece.erase(std::remove(piece.begin(), piece.end(), LatinMark), piece.end());
                FSentences.back() += Trim(piece);
            } else {
                FSentences.push_back(std::move(piece));
            }
        }
        rest.remove_prefix(end);
    }
}

TWordList TTTS::Analyse(const AnsiString& sentence) {
    FWords = Tokenise(sentence);
    TWordAnalyser analyser(FData->Lexicons);
    TWordList records = analyser.AnalyseWords(FWords);
    const TAnalysisSettings settings{FSettings.Analyse_Kasre, FSettings.AddKasreVowel,
                                     FSettings.Tabdil_Va_O};
    RunSentencePasses(FData->Lexicons, settings, records, FCues);
    return records;
}

// The records of the head sentence: analysed ahead when they were, else now.
void TTTS::AnalyseHead() {
    const AnsiString& head = FSentences.front();
    if (head.find(LatinMark) != AnsiString::npos) {
        FWords = {head};
        FRecords.clear();
    } else if (FAhead && FAhead->first == head) {
        FRecords = std::move(FAhead->second);
    } else {
        FRecords = Analyse(head);
    }
    FAhead.reset();
    if (!FStopped && OnWordsAnalysed)
        OnWordsAnalysed(this);
}

// One step on the loop while a sentence sounds: the next sentence's analysis.
void TTTS::AnalyseAhead() {
    if (FStopped || FSentences.empty() || FAhead)
        return;
    const AnsiString& head = FSentences.front();
    if (head.find(LatinMark) == AnsiString::npos)
        FAhead.emplace(head, Analyse(head));
}

void TTTS::SpeakSentence() {
    FBusy = true;
    FUnits.clear();
    if (FSentences.front().find(LatinMark) != AnsiString::npos) {
        SpeakLatinSentence();
    } else {
        FSentences.pop_front();
        BuildUnits();
        if (FBackEnd == kPhonetic)
            HandOverPhonetic();
        else if (FBackEnd == kDiphone)
            HandOverDiphone();
        else if (FBackEnd == kParametric)
            HandOverParametric();
        else
            HandOverRecorded();
    }
    if (!FStopped)
        Wait(0, [this] { AnalyseAhead(); });
}

void TTTS::SpeakLatinSentence() {
    AnsiString head = FSentences.front();
    FSentences.pop_front();
    textbits::ReplaceAll(head, AnsiString(1, kEscapedComma), " kAmA ");
    textbits::ReplaceAll(head, AnsiString(1, kEscapedQuestion), " question ");
    head = ReadSymbols(head, FSettings.Read_Symbol);
    head.erase(std::remove(head.begin(), head.end(), LatinMark), head.end());
    const AnsiString text = kLatinVoice + head;
    if (OnHandOver)
        OnHandOver(this, kPhonetic, {text});
    SpeakLatin(text);
}

void TTTS::BuildUnits() {
    const TSyllableOptions options{FBackEnd, FSettings.Erab_NotSylab};
    for (std::size_t i = 0; i < FRecords.size() && !FStopped; ++i) {
        const TWordInfo& record = FRecords[i];
        const AnsiString phonemes = SpokenPhonemes(FRecords, i, FSettings.Read_Symbol, FSingleChar);
        // A silent symbol stays silent even where the recordings hold it.
        if (!phonemes.empty()) {
            if (FBackEnd == kParametric) {
                FUnits.push_back(phonemes);
            } else if ((FBackEnd == kSyllables || FBackEnd == kWords) && record.Ezafe == 0 &&
                       FStream->Exists(record.Word)) {
                FUnits.push_back(record.Word);
            } else {
                for (AnsiString& unit : Syllabify(phonemes, FData->Lexicons, options))
                    FUnits.push_back(std::move(unit));
            }
        }
        const int intonation = record.Intonation;
        if (intonation == 1)
            FUnits.push_back(kPhraseMark + "1");
        if (intonation >= 2 && intonation <= 4) {
            FUnits.push_back(kPhraseMark + std::to_string(intonation));
            FUnits.push_back(kTagMark + TagsToText(record.Tags));
        }
        if (FBackEnd != kPhonetic && record.Break <= 3)
            FUnits.push_back(kPauseMark + std::to_string(record.Break));
        if (!FUnits.empty())
            FUnits.emplace_back();
    }
}

// Back ends 0 and 1: the first unit with a sound starts; NextUnit continues.
void TTTS::HandOverRecorded() {
    static const AnsiString ba = Utf8ToAnsi("با"), bat = Utf8ToAnsi("بات");
    if (!FUnits.empty() && FUnits.front() == ba)
        FUnits.front() = bat;
    if (OnHandOver)
        OnHandOver(this, FBackEnd, {FUnits.begin(), FUnits.end()});
    if (!PlayHeadUnit())
        AfterSentence();
}

// Back end 3: each word's syllables as phonetic input of the Latin voice.
void TTTS::HandOverPhonetic() {
    AnsiString result;
    AnsiString word = VoiceAnnotation + kPhoneticOpen;
    bool spoken = false;
    for (const AnsiString& unit : FUnits) {
        if (IsMarker(unit))
            continue;
        if (!unit.empty()) {
            const AnsiString form = FData->Lexicons.SyllableEciForm(unit);
            if (!form.empty()) {
                word += form + kSyllableStress;
                spoken = true;
            }
            continue;
        }
        if (word.size() > 4 && word != kPhoneticOpen && word.ends_with(kSyllableStress))
            result += word.substr(0, word.size() - kSyllableStress.size()) + "] ";
        word = kPhoneticOpen;
    }
    FUnits.clear();
    if (!spoken) {
        AfterSentence();
        return;
    }
    if (OnHandOver)
        OnHandOver(this, kPhonetic, {result});
    SpeakLatin(result);
}

// A sentence written to the output file goes after the ones before it.
void TTTS::SpeakLatin(const AnsiString& text) {
    FEci->Speak(text, FOutFile, FOutFileBegun);
    FOutFileBegun = !FOutFile.empty();
}

// Back end 2: each word's syllables as diphone lines; the last word of a
// phrase takes its contour, a pause unit becomes a silence line, and the end
// tag closes the text.
void TTTS::HandOverDiphone() {
    AnsiString text;
    AnsiString word;
    std::vector<AnsiString> syllables;
    bool spoken = false;
    for (const AnsiString& unit : FUnits) {
        if (unit.empty()) {
            text += word + kCrLf;
            word.clear();
        } else if (!IsMarker(unit)) {
            const AnsiString lines = FData->Lexicons.SyllablePhoLines(unit);
            spoken = spoken || !lines.empty();
            word += lines;
            if (syllables.size() < kMaxWordSyllables)
                syllables.push_back(unit);
        } else {
            const char digit = unit.back();
            const int delay = PauseDelay(digit);
            if (unit.starts_with(kPauseMark) && digit >= '1' && digit <= '3' &&
                (digit != '1' || delay != 0))
                word += "_ " + std::to_string(delay) + kPauseLineTail + kCrLf;
            else if (unit.starts_with(kPhraseMark) && digit >= '2' && digit <= '4')
                word = ApplyContour(word, digit - '0', syllables);
            syllables.clear();
        }
    }
    FUnits.clear();
    if (!spoken) {
        AfterSentence();
        return;
    }
    text += kDiphoneEnd;
    if (OnHandOver)
        OnHandOver(this, kDiphone, {text});
    FDiphone->Speak(text, FOutFile);
}

// The label letters of the sentence for back end 4: its words' phonemes
// joined by blanks; a sentence of only an escaped break character says that
// character's name.
AnsiString TTTS::ParametricText() const {
    AnsiString joined;
    bool first = true;
    for (const AnsiString& unit : FUnits) {
        if (unit.find_first_of("\x01\x02\x03") != AnsiString::npos)
            continue;
        joined += (first ? "" : " ") + unit;
        first = false;
    }
    const AnsiString text = ToLabelLetters(TrimKeepingEscapes(joined));
    if (!IsEscapePair(text))
        return text;
    const std::size_t named = static_cast<unsigned char>(text[1]) - EscapeBase - 1;
    if (named == 0 && joined == text + " ")
        return kSpokenComma;
    TWordsREC record;
    const AnsiString& breakChars = FHts->BreakChars;
    if (named < breakChars.size() &&
        FData->Lexicons.FindWord(AnsiString(1, breakChars[named]), record))
        return ToLabelLetters(record.Phonemes);
    return {};
}

void TTTS::HandOverParametric() {
    const AnsiString text = ParametricText();
    FUnits.clear();
    if (Trim(text).empty()) {
        AfterSentence();
        return;
    }
    const AnsiString labels = MakeLabels(text, FHts->BreakChars);
    if (OnHandOver)
        OnHandOver(this, kParametric, {labels});
    FHts->Speak(labels, FOutFile);
}

std::string TTTS::UnitSound(const AnsiString& unit) {
    if (FStream->Exists(unit))
        return FStream->GetSound(unit);
    return FData->Lexicons.SyllableSound(unit);
}

// Starts the first unit of FUnits that has a sound, dropping those before it.
bool TTTS::PlayHeadUnit() {
    while (!FUnits.empty()) {
        const AnsiString& unit = FUnits.front();
        if (!unit.empty() && !IsMarker(unit)) {
            const std::string sound = UnitSound(unit);
            if (!sound.empty() && FPlayer.LoadSound(sound, true)) {
                FPlayer.Play();
                return true;
            }
        }
        FUnits.pop_front();
    }
    return false;
}

void TTTS::NextUnit() {
    if (!FBusy || FUnits.empty())
        return;
    FUnits.pop_front(); // the unit sounding now
    ContinueUnits();
}

// Pause units wait their delay; the next unit with a sound starts; when none
// is left the sentence has ended.
void TTTS::ContinueUnits() {
    while (!FUnits.empty() && FUnits.front().starts_with(kPauseMark)) {
        const int delay = PauseDelay(FUnits.front().back());
        FUnits.pop_front();
        if (delay > 0) {
            Wait(delay, [this] { ContinueUnits(); });
            return;
        }
    }
    if (!PlayHeadUnit())
        NextSentence();
}

// The wait of a pause unit's digit.
int TTTS::PauseDelay(char digit) const {
    switch (digit) {
    case '1':
        return FSettings.Delay1;
    case '2':
        return FSettings.Delay2;
    case '3':
        return FSettings.Delay3;
    default:
        return 0;
    }
}

void TTTS::NextSentence() {
    if (!FBusy)
        return;
    if (FBackEnd == kSyllables || FBackEnd == kWords)
        Wait(kSentenceGapMs, [this] { AfterSentence(); });
    else
        AfterSentence();
}

// The next sentence, or the next text when this one is used up.
void TTTS::AfterSentence() {
    if (FStopped)
        return;
    if (FSentences.empty()) {
        FActive = false;
        FBusy = false;
        Finish(false);
        ProcessNextText();
        return;
    }
    // A turn of the loop between sentences keeps a long silent text from
    // holding the loop.
    Wait(0, [this] {
        if (FStopped || FSentences.empty())
            return;
        AnalyseHead();
        SpeakSentence();
    });
}

void TTTS::Finish(bool Finished) {
    if (Finished)
        FSpeaking = false;
    FActive = false;
    if (OnDone)
        OnDone(this, Finished);
}

void TTTS::Stop() {
    FStopped = true;
    FBusy = false;
    FSpeaking = false;
    FSentences.clear();
    CancelWaits();
    FPlayer.Stop();
    FDiphone->Stop();
    FHts->Stop();
    FHts->Pending.clear(); // the parametric player would start it at its next tick
    FUnits.clear();
    FEci->Stop();
    FTexts.clear();
    FWords.clear();
    FRecords.clear();
    FAhead.reset();
    FActive = false;
}

void TTTS::Wait(int ms, std::function<void()> then) {
    auto id = std::make_shared<EventLoop::TimerId>(EventLoop::kNoTimer);
    *id = FLoop.CallLater(ms, [this, id, then = std::move(then)] {
        FWaits.erase(*id);
        then();
    });
    FWaits.insert(*id);
}

void TTTS::CancelWaits() {
    for (EventLoop::TimerId id : FWaits)
        FLoop.StopTimer(id);
    FWaits.clear();
}

// ----- Voice keys -----

void TTTS::VoiceKey(std::uint8_t kind, const char* spokenUtf8) {
    SetBackEnd(kind);
    Speak(Utf8ToAnsi(spokenUtf8), true);
}

// Up is faster for every voice: the diphone time ratio and the parametric
// frame length go down.
void TTTS::SpeedKey(bool up) {
    const int sign = up ? 1 : -1;
    if (FBackEnd == kSyllables || FBackEnd == kWords)
        FPlayer.Tempo += static_cast<float>(sign) * kTempoStep;
    else if (FBackEnd == kDiphone)
        FDiphone->SetSpeed(FDiphone->Speed - sign * kDiphoneKeyStep);
    else if (FBackEnd == kPhonetic)
        SetLatinRate(FLatinRate + sign * kLatinKeyStep);
    else if (FBackEnd == kParametric)
        FHts->SetSpeed(FHts->Speed - sign * kParametricSpeedStep);
    Speak(Utf8ToAnsi(up ? "بالا" : "پايين"), true);
}

// Chooses the parametric back end and, when another voice file is in use,
// that voice, saying its name.
void TTTS::ParametricVoiceKey(const char* file, int voice, const char* spokenUtf8) {
    SetBackEnd(kParametric);
    const AnsiString path = FDataPath + file;
    if (FBackEnd != kParametric || SameFileName(FHts->VoiceFile, path))
        return;
    FHts->ChangeVoice(path, voice);
    if (SameFileName(FHts->VoiceFile, path))
        Speak(Utf8ToAnsi(spokenUtf8), true);
}

// Ctrl+Alt+Shift with 1..7 choose the voice, with PageUp/PageDown its speed.
// Several keys may act in one tick; an action repeats while its keys stay down.
void TTTS::KeyTimerTimer() {
    if (!KeyState::IsDown(Qt::Key_Control) || !KeyState::IsDown(Qt::Key_Alt) ||
        !KeyState::IsDown(Qt::Key_Shift))
        return;
    if (IsVoiceKeyDown(Qt::Key_1, Qt::Key_Exclam))
        VoiceKey(kSyllables, "هجا");
    if (IsVoiceKeyDown(Qt::Key_2, Qt::Key_At))
        VoiceKey(kWords, "کلمه");
    if (IsVoiceKeyDown(Qt::Key_3, Qt::Key_NumberSign))
        VoiceKey(kDiphone, "تاروك");
    if (IsVoiceKeyDown(Qt::Key_4, Qt::Key_Dollar))
        VoiceKey(kPhonetic, "Eloquence");
    // The parametric voices' names are said only when the voice changes.
    if (IsVoiceKeyDown(Qt::Key_5, Qt::Key_Percent))
        ParametricVoiceKey(kFirstParametricFile, kFirstParametricVoice, "ميلاس");
    if (IsVoiceKeyDown(Qt::Key_6, Qt::Key_AsciiCircum))
        ParametricVoiceKey(kSecondParametricFile, kSecondParametricVoice, "پرنو");
    if (IsVoiceKeyDown(Qt::Key_7, Qt::Key_Ampersand)) {
        // The player that goes would never report the end of what it says.
        Stop();
        NewEciPlayer();
        SetLatinRate(FEci->Speed());
    }
    if (FSpeedKeys && KeyState::IsDown(Qt::Key_PageUp))
        SpeedKey(true);
    if (FSpeedKeys && KeyState::IsDown(Qt::Key_PageDown))
        SpeedKey(false);
}
