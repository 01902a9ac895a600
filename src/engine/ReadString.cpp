#include "ReadString.h"

#include "AudioLayer.h"
#include "Ini.h"
#include "SystemUtils.h"
#include "TextBits.h"
#include "WaveUtils.h"

#include <atomic>
#include <cstdlib>

namespace {

constexpr char kTab = '\t';
// A muted run still says a single letter: a run this short, a word of one character.
constexpr std::size_t kMutedRunMaxLength = 2;
// Lookup passes end when nothing changes; a pass never needs more than this.
constexpr int kMaxLookupPasses = 4;

std::unique_ptr<TReadString>& TheReader() {
    static std::unique_ptr<TReadString> reader;
    return reader;
}

std::atomic<int> kasreSetting{-1}; // -1: not read yet
std::atomic<bool> farsiMute{false};
// The speed set before the reader exists is handed to it when it is made.
int readerSpeed = 0;

// The spellings tried when a word is not in the database as written.
AnsiString LookupForm(const AnsiString& word) {
    static const std::vector<std::pair<AnsiString, AnsiString>> substitutions = {
        {Utf8ToAnsi("ى"), Utf8ToAnsi("ي")}, {Utf8ToAnsi("آ"), Utf8ToAnsi("ا")}, {"(", ")"},
        {Utf8ToAnsi("ؤ"), Utf8ToAnsi("و")}, {Utf8ToAnsi("ئ"), Utf8ToAnsi("ي")},
    };
    AnsiString form = word;
    for (const auto& [from, to] : substitutions)
        for (char& c : form)
            if (c == from[0])
                c = to[0];
    return form;
}

AnsiString FoldKeheh(AnsiString text) {
    static const char keheh = Utf8ToAnsi("ک")[0];
    static const char kaf = Utf8ToAnsi("ك")[0];
    for (char& c : text)
        if (c == keheh)
            c = kaf;
    return text;
}

AnsiString JoinWords(const std::vector<AnsiString>& words) {
    AnsiString text;
    for (const AnsiString& word : words)
        text += word + ' ';
    return text;
}

} // namespace

TReadString::TReadString(const std::string& dataPath, EventLoop& loop)
    : TTimerThread(true, loop), FStream(std::make_unique<TSpeechStream>(dataPath)),
      FPlayer(std::make_unique<TBassStream>()) {
    FPlayer->SetOnEnd([this](TBassStream*) { PieceEnded(); });
}

TReadString::~TReadString() {
    Loop().StopTimer(FSoon);
    DropHeldEvents();
    FPlayer->Stop();
}

void TReadString::Execute() {
    RunStepOnce([this] { Tick(); });
}

void TReadString::TickSoon() {
    if (FSoon != EventLoop::kNoTimer)
        return;
    FSoon = Loop().CallLater(0, [this] {
        FSoon = EventLoop::kNoTimer;
        Tick();
    });
}

void TReadString::PieceEnded() {
    FPlaying = false;
    TickSoon(); // the next piece starts from the end of this one
}

void TReadString::Speak(const AnsiString& Text) {
    AnsiString text = KasreSplitting() ? SplitKasre(Text) : Text;
    // Nothing of an earlier run may play in this one (its end marker would end it).
    FQueue.clear();
    DropHeldEvents();
    FWordIndex = 0;
    FReading = true;
    text = CleanReaderText(FoldKeheh(text));
    FSourceWords = TokenizeReaderText(text);
    FWords = FSourceWords;
    LookUpWords();
    FText = text;
    // The first word sounds at once, after the line starts before it; their
    // events wait for the next turn of the loop, so that none reaches the
    // owner while it is still speaking.
    FHoldEvents = true;
    while (!FText.empty() && !FInTick && !FPlaying && FWordIndex <= FWords.size())
        Tick();
    FHoldEvents = false;
    TickSoon();
}

// Every word stays when the database knows it (as written or in its lookup
// form) or it is one character long; any other word is cut into recorded
// pieces, until a pass changes nothing.
void TReadString::LookUpWords() {
    for (int pass = 0; pass < kMaxLookupPasses; ++pass) {
        bool changed = false;
        std::vector<AnsiString> next;
        for (const AnsiString& word : FWords) {
            if (word.size() == 1 || FStream->Exists(word)) {
                next.push_back(word);
                continue;
            }
            const AnsiString form = LookupForm(word);
            changed = true;
            if (FStream->Exists(form))
                next.push_back(form);
            else
                next.push_back(FStream->Segment(word));
        }
        if (!changed)
            return;
        FWords = textbits::SplitAtBlanks(JoinWords(next));
    }
}

void TReadString::StopReading() {
    Loop().StopTimer(FSoon);
    FSoon = EventLoop::kNoTimer;
    DropHeldEvents();
    FWordIndex = 0;
    FText.clear();
    audio::StopSystemSound();
    FPlayer->Stop();
    FPlaying = false;
    FReading = false;
    FWords.clear();
    FQueue.clear();
}

void TReadString::Tick() {
    if (FText.empty() || FInTick || FPlaying)
        return;
    FInTick = true;
    if (FWordIndex < FWords.size()) {
        const AnsiString& word = FWords[FWordIndex];
        if (word.size() == 1 && word[0] == kTab) {
            QueueEntry(kNewLineMarker);
        } else {
            const bool nextIsKasre = FWordIndex + 1 < FWords.size() &&
                                     FWords[FWordIndex + 1] == AnsiString(1, kKasreMark);
            QueueWord(word, nextIsKasre);
        }
        ++FWordIndex;
    }
    if (FWordIndex == FWords.size()) {
        QueueEntry(kEndLineMarker);
        ++FWordIndex;
    }
    if (!FQueue.empty())
        PlayHead();
    FInTick = false;
}

void TReadString::QueueWord(const AnsiString& Word, bool NextIsKasre) {
    const bool queueSound =
        !FarsiMute() || (FText.size() <= kMutedRunMaxLength && Word.size() == 1);
    if (!queueSound)
        return;
    const AnsiString sound = PlayableSound(Word);
    if (!sound.empty()) {
        QueueEntry(NextIsKasre ? kKasreMark + sound : sound);
        return;
    }
    for (char c : Word) {
        const AnsiString letter = PlayableSound(AnsiString(1, c));
        if (!letter.empty())
            QueueEntry(letter);
    }
}

// The recording of a piece, normalised when the "Normalize" setting is on.
AnsiString TReadString::PlayableSound(const AnsiString& Piece) {
    AnsiString sound = FStream->GetSound(Piece);
    if (sound.empty() || !BassStreamSettings().Normalize)
        return sound;
    AnsiString image;
    SoundToWave(sound, false, image);
    return image;
}

void TReadString::QueueEntry(const AnsiString& Entry) {
    FQueue.push_back(Entry);
}

// Plays the head of the queue; it leaves the queue once it has been played
// (before the marker events fire, which may stop the reader).
void TReadString::PlayHead() {
    const AnsiString head = FQueue.front();
    if (head == kNewLineMarker || head == kEndLineMarker) {
        PlayMarker(head);
        return;
    }
    FQueue.erase(FQueue.begin());
    FPlaying = true;
    FReading = true;
    FPlayer->Load(head);
    const int tempo = FSpeed - 1;
    FPlayer->Play(tempo == 0 ? 1 : tempo);
}

namespace {

// Probes the system sound player with the silent sound: it answers only when
// nothing else is playing on it.
bool SystemPlayerFree() {
    static const AnsiString silent = [] {
        AnsiString image;
        SilentWave(image);
        return image;
    }();
    if (!audio::PlaySystemSound(silent.data(), silent.size(), true))
        return false;
    audio::StopSystemSound();
    return true;
}

} // namespace

void TReadString::PlayMarker(const AnsiString& Marker) {
    if (!SystemPlayerFree())
        return; // tried again on the next tick
    FQueue.erase(FQueue.begin());
    if (Marker == kNewLineMarker) {
        Report(Marker);
        TickSoon(); // the words after a line start follow at once, not on the next tick
    } else {
        FReading = false;
        Report(Marker);
    }
}

void TReadString::Report(const AnsiString& Marker) {
    if (!FHoldEvents) {
        Fire(Marker);
        return;
    }
    FHeldMarkers.push_back(Marker);
    if (FHeldTimer != EventLoop::kNoTimer)
        return;
    FHeldTimer = Loop().CallLater(0, [this] {
        FHeldTimer = EventLoop::kNoTimer;
        const std::vector<AnsiString> held = std::move(FHeldMarkers);
        FHeldMarkers.clear();
        for (const AnsiString& marker : held)
            Fire(marker);
    });
}

void TReadString::Fire(const AnsiString& Marker) {
    const TNotify& event = Marker == kNewLineMarker ? OnNewLine : OnEnd;
    if (event)
        event();
}

void TReadString::DropHeldEvents() {
    Loop().StopTimer(FHeldTimer);
    FHeldTimer = EventLoop::kNoTimer;
    FHeldMarkers.clear();
}

// --- Settings ---

bool KasreSplitting() {
    if (kasreSetting < 0) {
        const AnsiString value =
            ReadIniString(ProgramFolder() + "Zozevar.ini", "Speech", "Kasre", "0");
        kasreSetting = value != "0" && !value.empty() ? 1 : 0;
    }
    return kasreSetting == 1;
}

void SetKasreSplitting(bool on) {
    kasreSetting = on ? 1 : 0;
}

bool FarsiMute() {
    return farsiMute;
}

void SetFarsiMute(bool on) {
    farsiMute = on;
}

// --- Reader functions ---

int ReaderInit(const std::string& dataPath) {
    if (TheReader())
        return kReaderExists;
    TheReader() = std::make_unique<TReadString>(dataPath);
    TheReader()->FSpeed = readerSpeed;
    TheReader()->Resume();
    // A program that ends without unwinding (exit() called inside a library,
    // as when the display connection breaks) destroys its statics in the
    // reverse order of their making. The loop and the audio layer this reader
    // runs on exist by now, so registering here ends the reader before them;
    // after a ReaderDone it does nothing.
    std::atexit([] { ReaderDone(); });
    return kReaderOk;
}

int ReaderSpeak(const AnsiString& Text) {
    if (!TheReader())
        return kReaderMissing;
    TheReader()->Speak(Text);
    return kReaderOk;
}

int ReaderStop() {
    if (!TheReader())
        return kReaderNotReady;
    TheReader()->StopReading();
    return kReaderOk;
}

int ReaderSetEvents(TReadString::TNotify OnEnd, TReadString::TNotify OnNewLine) {
    if (!TheReader())
        return kReaderNotReady;
    TheReader()->OnEnd = std::move(OnEnd);
    TheReader()->OnNewLine = std::move(OnNewLine);
    return kReaderOk;
}

int ReaderSetSpeed(int Speed) {
    readerSpeed = Speed;
    if (TheReader())
        TheReader()->FSpeed = Speed;
    return Speed;
}

int ReaderDone() {
    if (!TheReader())
        return kReaderNotReady;
    TheReader().reset();
    return kReaderOk;
}

TReadString* Reader() {
    return TheReader().get();
}
