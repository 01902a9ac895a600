#include "EciTTS.h"

#include "TextBits.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr char kTab = '\t';
// The engine's annotation for a text that ends without a sentence's pause.
constexpr const char* kNoEndPause = "`p0";
// The edit reader's report of a deleted character: the character, a blank and
// "Deleted".
constexpr std::size_t kDeletedReportLength = 9;
constexpr std::size_t kDeletedWordPosition = 2;
constexpr std::string_view kDeletedWord = "DELETED";

using textbits::IsLatinLetter;
using textbits::TrimBlanks;

// A lone sign the engine would drop or misread is sent in brackets, so that it
// is named; digits, letters and Farsi bytes are sent as they are.
bool IsLoneSign(const AnsiString& trimmed) {
    if (trimmed.size() != 1)
        return false;
    const auto c = static_cast<unsigned char>(trimmed[0]);
    return !std::isdigit(c) && !IsLatinLetter(c) && !(c >= 0x81);
}

bool IsDeletedReport(const AnsiString& line) {
    if (TrimBlanks(line).size() != kDeletedReportLength ||
        line.size() < kDeletedWordPosition + kDeletedWord.size())
        return false;
    AnsiString word = line.substr(kDeletedWordPosition, kDeletedWord.size());
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    return word == kDeletedWord;
}

// The character in brackets, followed by rest.
AnsiString Bracketed(char c, std::string_view rest) {
    AnsiString out{'[', c, ']'};
    out.append(rest);
    return out;
}

AnsiString PrepareLine(const AnsiString& line) {
    const AnsiString trimmed = TrimBlanks(line);
    if (IsLoneSign(trimmed))
        return Bracketed(trimmed[0], {});
    if (IsDeletedReport(line))
        return Bracketed(line[0], std::string_view(line).substr(1));
    return line;
}

} // namespace

void TEciTTS::AddText(const AnsiString& Text) {
    eciAddText(FHandle, Text.c_str());
}

void TEciTTS::SetParam(ECIParam Param, int Value) {
    eciSetParam(FHandle, Param, Value);
}

void TEciTTS::Stop() {
    eciStop(FHandle);
}

bool TEciTTS::Synthesize() {
    return eciSynthesize(FHandle);
}

void TEciTTS::RegisterCallback(ECICallback Callback, void* Data) {
    eciRegisterCallback(FHandle, Callback, Data);
}

void TEciTTS::InsertIndex(int Index) {
    eciInsertIndex(FHandle, Index);
}

bool SpeakLatinRun(TEciTTS& Eci, const AnsiString& Text, bool ContinuesLine) {
    if (Text.empty())
        return false;
    int line = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = Text.find(kTab, start);
        const AnsiString piece =
            Text.substr(start, tab == AnsiString::npos ? AnsiString::npos : tab - start);
        const bool last = tab == AnsiString::npos;
        Eci.AddText(PrepareLine(piece) + (last && ContinuesLine ? kNoEndPause : ""));
        if (last)
            break;
        Eci.InsertIndex(kEciLineIndexBase + line++);
        start = tab + 1;
    }
    Eci.InsertIndex(kEciRunEndIndex);
    return Eci.Synthesize();
}

TEciReport DecodeEciMessage(ECIMessage Msg, long Param) {
    if (Msg != eciIndexReply)
        return TEciReport::None;
    if (Param == kEciRunEndIndex)
        return TEciReport::RunEnd;
    if (Param >= kEciLineIndexBase && Param < kEciRunEndIndex)
        return TEciReport::Progress;
    return TEciReport::None;
}
