#pragma once
// A Persian date field on an ordinary single-line edit: the fixed template
// "____/__/__" (four year digits, "/", two month digits, "/", two day digits;
// "_" an empty place). Digits overtype, the caret skips the slashes,
// impossible month and day digits are corrected as they are typed, and
// Ctrl keys fill parts of today's date.
//
// The control knows the edit only through TDateEdit below, so the organizer
// adapts its widget to it and tests drive it without a window. It takes over
// the edit's five events and hands each one on, after its own part, to the
// handler the edit had before (with the same arguments; a key it cleared is
// passed on cleared).
//
// Caret positions count from 0 before the first character: 0-3 year,
// 4 the first "/", 5-6 month, 7 the second "/", 8-9 day, 10 the end.

#include "AnsiText.h"

#include <cstdint>
#include <functional>

// Key codes of key-down / key-up events. The values are the Windows virtual
// key codes, so a letter key is its capital ASCII letter ('C', 'D', 'M', 'T',
// 'Y') and a main-row digit key its ASCII digit; the host maps its own key
// codes onto these.
namespace DateKey {
inline constexpr int Backspace = 8;
inline constexpr int Enter = 13;
inline constexpr int Escape = 27;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Delete = 46;
inline constexpr int Digit0 = '0'; // '0'..'9' on the main row
inline constexpr int Digit9 = '9';
inline constexpr int Numpad0 = 96; // 96..105 on the numeric pad
inline constexpr int Numpad9 = 105;
} // namespace DateKey

// Characters of key-press events (besides digits).
namespace DateChar {
inline constexpr char Backspace = 8;
inline constexpr char Enter = 13;
inline constexpr char Escape = 27;
} // namespace DateChar

// Modifier keys held with a key-down / key-up event (bit set).
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;

// Event handlers of an edit. A handler that sets the key to 0 consumes it.
using TNotifyEvent = std::function<void()>;
using TKeyPressEvent = std::function<void(char& key)>;
using TKeyEvent = std::function<void(int& key, TShiftState shift)>;

// The single-line edit a date control works on. The host raises the events
// in the order of a native edit: OnKeyDown (before the edit moves its caret
// or deletes), then for a key that types a character OnKeyPress (before the
// character replaces the selection or is inserted at the caret; a cleared key
// types nothing), then OnChange after the text changed (also when SetText
// changes it), OnKeyUp when the key is released, OnEnter when the edit gets
// the focus.
class TDateEdit {
public:
    virtual ~TDateEdit() = default;

    virtual AnsiString Text() const = 0;
    // Replaces the text; raises OnChange when it differs.
    virtual void SetText(const AnsiString& text) = 0;
    // The caret (start of the selection) and the selection's length, in characters.
    virtual int SelStart() const = 0;
    virtual void SetSelStart(int position) = 0; // also empties the selection
    virtual int SelLength() const = 0;
    virtual void SetSelLength(int length) = 0;
    virtual void SetMaxLength(int length) = 0;

    TNotifyEvent OnChange;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnEnter;
};

// What the default text carries of today's date.
namespace DateFlags {
inline constexpr std::uint8_t YearFirstTwo = 1;
inline constexpr std::uint8_t YearFirstThree = 2;
inline constexpr std::uint8_t Year = 4;
inline constexpr std::uint8_t Month = 8;
inline constexpr std::uint8_t Day = 16;
inline constexpr std::uint8_t WholeDate = 32;
} // namespace DateFlags

// The part of a date a typed digit went into, when it was refused.
enum class TDatePart { None, Month, Day };

class TDateControl {
public:
    static constexpr const char* kTemplate = "____/__/__";
    static constexpr int kLength = 10;

    // Takes over Edit's events (the edit must outlive the control), sets its
    // maximum length and shows the default text of Flags.
    TDateControl(TDateEdit& edit, std::uint8_t flags);
    // Gives the edit its previous handlers back.
    ~TDateControl();
    TDateControl(const TDateControl&) = delete;
    TDateControl& operator=(const TDateControl&) = delete;

    // The default text of today's date by the flags; the edit is not touched.
    AnsiString DefaultText();

    std::uint8_t Flags() const { return FFlags; }
    // True when the last change's corrections replaced a month or day that was
    // not typed digit by digit (a paste: 13 by 12, 00 by 01, 35 by 31), so
    // that the user can be told.
    bool ValueReplaced() const { return FValueReplaced; }
    // The part whose typed digit the last change refused (a month of 13, a
    // day of 00 or 35, the 31st of a 30-day month): the text and caret are as
    // they were before the digit, so the user types it again in its place.
    TDatePart RefusedPart() const { return FRefusedPart; }
    TDateEdit& Edit() const { return FEdit; }

private:
    void EditChange();
    void EditKeyPress(char& key);
    void EditKeyDown(int& key, TShiftState shift);
    void EditKeyUp(int& key, TShiftState shift);
    void EditEnter();

    void ShowText(const AnsiString& text);
    void FillFromToday(int from, int to, int caret);
    void CorrectText();
    void MoveCaretToFirstBlank();

    TDateEdit& FEdit;
    std::uint8_t FFlags;
    AnsiString FDefaultText;
    bool FCorrecting = false; // the change rules are writing the text back
    bool FValueReplaced = false;
    TDatePart FRefusedPart = TDatePart::None;
    // The text and caret before the digit of the current key, while its
    // change is still to come.
    bool FDigitTyped = false;
    AnsiString FTextBeforeDigit;
    int FDigitCaret = 0;

    TNotifyEvent FOldChange;
    TKeyPressEvent FOldKeyPress;
    TKeyEvent FOldKeyDown;
    TKeyEvent FOldKeyUp;
    TNotifyEvent FOldEnter;
};
