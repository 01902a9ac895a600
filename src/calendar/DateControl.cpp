#include "DateControl.h"

#include "Calendar.h"

#include <algorithm>
#include <utility>

namespace {

// Places in the template.
constexpr size_t kYearDigits = 4;
constexpr size_t kMonthFirst = 5;
constexpr size_t kMonthSecond = 6;
constexpr size_t kDayFirst = 8;
constexpr size_t kDaySecond = 9;
constexpr int kBeforeFirstSlash = 3;
constexpr int kFirstSlash = 4;
constexpr int kAfterFirstSlash = 5;
constexpr int kBeforeSecondSlash = 6;
constexpr int kSecondSlash = 7;
constexpr int kAfterSecondSlash = 8;

constexpr char kBlank = '_';
constexpr int kLastLongMonth = 6;
constexpr int kMonths = 12;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsDigitKey(int key) {
    return (key >= DateKey::Digit0 && key <= DateKey::Digit9) ||
           (key >= DateKey::Numpad0 && key <= DateKey::Numpad9);
}
bool IsAtSlash(int caret) {
    return caret == kFirstSlash || caret == kSecondSlash;
}

AnsiString TodayText() {
    return PersianDateString(0, Today());
}

int TodayDayOfMonth() {
    int y = 0, m = 0, d = 0;
    DateTimeToPersian(Today(), y, m, d);
    return d;
}

// Copies the places [From, To) of today's date text into Text (both of the
// template's length; today's text of another length changes nothing).
void CopyFromToday(AnsiString& text, size_t from, size_t to) {
    const AnsiString today = TodayText();
    if (today.size() != text.size())
        return;
    std::copy(today.begin() + static_cast<std::ptrdiff_t>(from),
              today.begin() + static_cast<std::ptrdiff_t>(to),
              text.begin() + static_cast<std::ptrdiff_t>(from));
}

// Month 1..12 of the template's month places, 0 when they are not two digits.
int MonthOf(const AnsiString& text) {
    if (!IsDigit(text[kMonthFirst]) || !IsDigit(text[kMonthSecond]))
        return 0;
    const int month = (text[kMonthFirst] - '0') * 10 + (text[kMonthSecond] - '0');
    return month >= 1 && month <= kMonths ? month : 0;
}

// Year of the template's year places, -1 when they are not four digits.
int YearOf(const AnsiString& text) {
    int year = 0;
    for (size_t i = 0; i < kYearDigits; ++i) {
        if (!IsDigit(text[i]))
            return -1;
        year = year * 10 + (text[i] - '0');
    }
    return year;
}

// False when the day places hold a day the month does not have (the 31st of
// Mehr, the 30th of Esfand in a common year); true while either is incomplete.
bool DayFitsMonth(const AnsiString& text) {
    const int month = MonthOf(text);
    if (month == 0 || !IsDigit(text[kDayFirst]) || !IsDigit(text[kDaySecond]))
        return true;
    const int day = (text[kDayFirst] - '0') * 10 + (text[kDaySecond] - '0');
    const int year = YearOf(text);
    // Until the year is whole, Esfand may have its leap day.
    return day <= PersianMonthDays(month, year < 0 || IsPersianLeapYear(year));
}

// The part a digit typed at Caret completes. A first digit completes none:
// the second place may still hold the digit the user is about to type over
// (1 typed over the month 09 gives 19 on the way to 12), which the
// corrections mend.
TDatePart PartCompletedAt(int caret) {
    if (caret == static_cast<int>(kMonthSecond))
        return TDatePart::Month;
    if (caret == static_cast<int>(kDaySecond))
        return TDatePart::Day;
    return TDatePart::None;
}

// The month and day corrections, in their order; Caret moves with them.
// Each returns true when it replaced a typed value by another one (a month of
// 13 becoming 12), not merely completed it (a month typed as 5 becoming 05).
bool CorrectMonth(AnsiString& t, int& caret) {
    bool replaced = false;
    if (t[kMonthFirst] >= '2' && t[kMonthFirst] <= '9') {
        t[kMonthSecond] = t[kMonthFirst];
        t[kMonthFirst] = '0';
        caret += 2;
    }
    if (t[kMonthFirst] == kBlank && IsDigit(t[kMonthSecond])) {
        t[kMonthFirst] = '0';
        caret += 1;
    }
    if (t[kMonthFirst] == '1' && !(t[kMonthSecond] >= '0' && t[kMonthSecond] <= '2') &&
        t[kMonthSecond] != kBlank) {
        t[kMonthSecond] = '2';
        replaced = true;
    }
    if ((t[kMonthFirst] == '0' || t[kMonthFirst] == kBlank) && t[kMonthSecond] == '0') {
        t[kMonthFirst] = '0';
        t[kMonthSecond] = '1';
        caret += 1;
        replaced = true;
    }
    return replaced;
}

bool CorrectDay(AnsiString& t, int& caret) {
    bool replaced = false;
    if (t[kDayFirst] >= '4' && t[kDayFirst] <= '9') {
        t[kDaySecond] = t[kDayFirst];
        t[kDayFirst] = '0';
        caret += 2;
    }
    if (t[kDayFirst] == kBlank && IsDigit(t[kDaySecond])) {
        t[kDayFirst] = '0';
        caret += 2;
    }
    if ((t[kDayFirst] == '0' || t[kDayFirst] == kBlank) && t[kDaySecond] == '0') {
        t[kDayFirst] = '0';
        t[kDaySecond] = '1';
        caret += 1;
        replaced = true;
    }
    if (t[kDayFirst] == '3' && t[kDaySecond] != '0' && t[kDaySecond] != '1' &&
        t[kDaySecond] != kBlank) {
        const int month = MonthOf(t);
        if (month == 0) {
            t[kDayFirst] = '0';
            t[kDaySecond] = '0';
        } else {
            t[kDaySecond] = month <= kLastLongMonth ? '1' : '0';
        }
        replaced = true;
    }
    return replaced;
}

} // namespace

TDateControl::TDateControl(TDateEdit& edit, std::uint8_t flags) : FEdit(edit), FFlags(flags) {
    FEdit.SetMaxLength(kLength);
    FEdit.SetText(kTemplate);
    FOldChange = std::move(FEdit.OnChange);
    FOldKeyPress = std::move(FEdit.OnKeyPress);
    FOldKeyDown = std::move(FEdit.OnKeyDown);
    FOldKeyUp = std::move(FEdit.OnKeyUp);
    FOldEnter = std::move(FEdit.OnEnter);
    FEdit.OnChange = [this] { EditChange(); };
    FEdit.OnKeyPress = [this](char& key) { EditKeyPress(key); };
    FEdit.OnKeyDown = [this](int& key, TShiftState shift) { EditKeyDown(key, shift); };
    FEdit.OnKeyUp = [this](int& key, TShiftState shift) { EditKeyUp(key, shift); };
    FEdit.OnEnter = [this] { EditEnter(); };
    ShowText(DefaultText());
}

TDateControl::~TDateControl() {
    FEdit.OnChange = std::move(FOldChange);
    FEdit.OnKeyPress = std::move(FOldKeyPress);
    FEdit.OnKeyDown = std::move(FOldKeyDown);
    FEdit.OnKeyUp = std::move(FOldKeyUp);
    FEdit.OnEnter = std::move(FOldEnter);
}

AnsiString TDateControl::DefaultText() {
    AnsiString text = kTemplate;
    if (FFlags & DateFlags::WholeDate) {
        CopyFromToday(text, 0, kLength);
    } else {
        if (FFlags & DateFlags::YearFirstTwo)
            CopyFromToday(text, 0, 2);
        if (FFlags & DateFlags::YearFirstThree)
            CopyFromToday(text, 0, 3);
        if (FFlags & DateFlags::Year)
            CopyFromToday(text, 0, kYearDigits);
        if (FFlags & DateFlags::Month)
            CopyFromToday(text, kMonthFirst, kMonthSecond + 1);
        if (FFlags & DateFlags::Day)
            CopyFromToday(text, kDayFirst, kDaySecond + 1);
    }
    FDefaultText = text;
    return text;
}

void TDateControl::ShowText(const AnsiString& text) {
    FEdit.SetText(text);
    MoveCaretToFirstBlank();
}

void TDateControl::MoveCaretToFirstBlank() {
    const size_t blank = FEdit.Text().find(kBlank);
    if (blank != AnsiString::npos)
        FEdit.SetSelStart(static_cast<int>(blank));
}

void TDateControl::FillFromToday(int from, int to, int caret) {
    AnsiString text = FEdit.Text();
    if (text.size() != static_cast<size_t>(kLength))
        text = kTemplate;
    CopyFromToday(text, static_cast<size_t>(from), static_cast<size_t>(to));
    FEdit.SetText(text);
    FEdit.SetSelStart(caret);
}

void TDateControl::EditKeyPress(char& key) {
    if (IsDigit(key)) {
        const int caret = FEdit.SelStart();
        FDigitTyped = true;
        FTextBeforeDigit = FEdit.Text();
        FDigitCaret = caret;
        FEdit.SetSelStart(caret);
        FEdit.SetSelLength(1);
    } else if (key == DateChar::Backspace) {
        AnsiString text = FEdit.Text();
        int caret = std::min(FEdit.SelStart(), static_cast<int>(text.size()));
        if (caret > 0 && text[static_cast<size_t>(caret - 1)] == '/')
            --caret;
        if (caret > 0) {
            text[static_cast<size_t>(caret - 1)] = kBlank;
            FEdit.SetText(text);
            FEdit.SetSelStart(caret - 1);
        }
        key = 0;
    } else if (key != DateChar::Enter && key != DateChar::Escape) {
        key = 0;
    }
    if (FOldKeyPress)
        FOldKeyPress(key);
}

void TDateControl::EditKeyDown(int& key, TShiftState shift) {
    FDigitTyped = false; // a change of this key is typed only if its key press says so
    const int caret = FEdit.SelStart();
    const int todayCaret = std::min(TodayDayOfMonth(), kLength);
    bool filled = true;
    if (shift & ssCtrl) {
        switch (key) {
        case '2':
            FillFromToday(0, 2, 2);
            break;
        case '3':
            FillFromToday(0, 3, 3);
            break;
        case 'Y':
            FillFromToday(0, kYearDigits, kAfterFirstSlash);
            break;
        case 'M':
            FillFromToday(kMonthFirst, kMonthSecond + 1, kAfterSecondSlash);
            break;
        case 'D':
            FillFromToday(kDayFirst, kDaySecond + 1, kLength);
            break;
        case 'T':
            FillFromToday(0, kLength, todayCaret);
            break;
        case 'C':
            FEdit.SetText(kTemplate);
            FEdit.SetSelStart(todayCaret);
            break;
        default:
            filled = false;
            break;
        }
    } else {
        filled = false;
    }
    if (!filled) {
        const bool right = key == DateKey::Right || key == DateKey::Down;
        const bool left = key == DateKey::Left || key == DateKey::Up;
        if ((caret == kBeforeFirstSlash || caret == kBeforeSecondSlash) && right)
            FEdit.SetSelStart(caret + 1);
        else if (IsAtSlash(caret) && left)
            FEdit.SetSelStart(caret - 1);
        else if (IsAtSlash(caret) && IsDigitKey(key))
            FEdit.SetSelStart(caret + 1);
        else if ((caret == kAfterFirstSlash || caret == kAfterSecondSlash) &&
                 key == DateKey::Backspace)
            FEdit.SetSelStart(caret - 1);
    }
    if (key == DateKey::Delete)
        key = 0;
    if (FOldKeyDown)
        FOldKeyDown(key, shift);
}

void TDateControl::EditKeyUp(int& key, TShiftState shift) {
    if (key == DateKey::Delete)
        key = 0;
    if (FOldKeyUp)
        FOldKeyUp(key, shift);
}

void TDateControl::EditEnter() {
    MoveCaretToFirstBlank();
    if (FOldEnter)
        FOldEnter();
}

void TDateControl::EditChange() {
    // The corrections write the text back, which raises this event again:
    // those inner events only show the corrected text and are not handed on.
    if (FCorrecting)
        return;
    FCorrecting = true;
    CorrectText();
    FCorrecting = false;
    if (FOldChange)
        FOldChange();
}

void TDateControl::CorrectText() {
    AnsiString text = FEdit.Text();
    int caret = FEdit.SelStart();
    const bool typed = std::exchange(FDigitTyped, false);
    FValueReplaced = false;
    FRefusedPart = TDatePart::None;
    if (text.empty())
        text = kTemplate;
    else if (text.size() == static_cast<size_t>(kLength)) {
        const bool month = CorrectMonth(text, caret);
        const bool day = CorrectDay(text, caret);
        // A typed first digit mends only the stale second one it will
        // overtype; a typed second digit is refused below instead.
        FValueReplaced = !typed && (month || day);
        // A typed digit that makes its part impossible is refused, not
        // mended into another value the user did not type.
        const TDatePart part = typed ? PartCompletedAt(FDigitCaret) : TDatePart::None;
        if (part != TDatePart::None && (month || day || !DayFitsMonth(text))) {
            FRefusedPart = part;
            text = FTextBeforeDigit;
            caret = FDigitCaret;
        }
    }
    if (text == FEdit.Text())
        return;
    FEdit.SetText(text);
    FEdit.SetSelStart(std::clamp(caret, 0, static_cast<int>(text.size())));
}
