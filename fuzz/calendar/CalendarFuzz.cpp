// Random bytes through every reader of numbers, dates and times, the string
// utilities, and a date control driven by random keys. Besides the
// sanitizers' checks it aborts when an invariant breaks: a date field longer
// than its template, or a valid date that does not survive a day forward and
// back.

#include "Calendar.h"
#include "DateControl.h"
#include "FakeEdit.h"
#include "NumberWords.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const std::string& CalendarFile() {
    static const std::string file = [] {
        const std::string path = "/tmp/sevra-fuzz-Taghvim.INI";
        std::ofstream(path) << "[1403]\n01/01=1,x\n02/02=0\n";
        return path;
    }();
    return file;
}

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void Readers(const std::string& text) {
    const AnsiString& joiner = PersianWords().And;
    NumberToWords(text, joiner);
    PhoneNumberWords(text, " ", joiner);
    PhoneNumberWords(text, " ", "");
    DigitsToWords(text, joiner);
    DateToWords(text, 1, true, joiner);
    DateDigitsToWords(text, joiner, true);
    ReplaceDatesInText(text, true);
    ReplaceDatesInText(text, false);
    TimeToWords(text, joiner);
    WeekdayName(text, "");
    TStateDay state;
    GetDayState(text, CalendarFile(), state);
    const double t = PersianDateToDateTime(text);
    if (t != 0)
        Check(PersianDateToDateTime(DecDate(IncDate(text))) == t);
}

void Utilities(const std::string& text) {
    const size_t half = text.size() / 2;
    const std::string a = text.substr(0, half), b = text.substr(half);
    SplitText(b, a.substr(0, 3), true, false);
    ReplaceText(b, a.substr(0, 2), a, kReplaceAll | kIgnoreCase);
    ReplaceList(b, {a.substr(0, 1), a.substr(std::min<size_t>(1, a.size()), 1)}, {a, b});
    CountOccurrences(a.substr(0, 2), b);
    HexToBytes(text);
    DecrementBytes(text);
    const int from = text.empty() ? 0 : static_cast<signed char>(text[0]);
    CopyRange(text, from, from + 5);
    PadText(b, from, '_', from & 3, from);
    InsertCharAt(b, '/', {from, 3, -from});
}

// Each byte is one key: digits, Backspace, arrows, Delete, Enter, Ctrl keys,
// letters, caret jumps and text replaced wholesale.
void DateControl(const std::string& keys) {
    FakeEdit edit;
    TDateControl control(edit, keys.empty() ? 0 : static_cast<std::uint8_t>(keys[0]));
    for (unsigned char k : keys) {
        switch (k % 16) {
        case 0:
            edit.Key(DateKey::Backspace, DateChar::Backspace);
            break;
        case 1:
            edit.Key(DateKey::Left);
            break;
        case 2:
            edit.Key(DateKey::Right);
            break;
        case 3:
            edit.Key(DateKey::Delete);
            break;
        case 4:
            edit.Ctrl("23YMDTC"[(k / 16) % 7]);
            break;
        case 5:
            edit.SetSelStart(k / 16);
            break;
        case 6:
            edit.SetText(std::string((k / 16) % 11, static_cast<char>('0' + k % 10)));
            break;
        case 7:
            edit.Key('A' + k / 16, static_cast<char>(k));
            break;
        case 8:
            edit.Focus();
            break;
        default:
            edit.Digit(static_cast<char>('0' + k % 10));
            break;
        }
        Check(edit.Text().size() <= static_cast<size_t>(TDateControl::kLength));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Readers(text);
    Utilities(text);
    DateControl(text);
    return 0;
}
